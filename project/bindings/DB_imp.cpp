// DB: TDataSet and TField (the published properties and events come from the class records).
#include "project/bindings/ClassLibraryImp.h"
#include "platform/db/DBRegistration.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetsContainer.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

namespace vel {

namespace {

// Locate(KeyFields, KeyValues, Options): Options an array of option numbers, a set's
// integer, or left out.
void LocateMethod(TObject *Instance, int ArgCount, Variant *Args, Variant &Result)
{
    // Checked before any argument is touched, since the offsets used below are valid only for two
    // or three arguments.
    if (ArgCount < 2 || ArgCount > 3)
        throw EInvalidArgument(QStringLiteral("Locate takes 2 or 3 arguments, not %1").arg(ArgCount));
    auto *ds = thunk::SelfAs<TDataSet>(Instance);
    // Arguments are stored last first, so counting back from the end gives the script's order.
    // With three arguments, a[-1] is Args[2], the key fields, and a[-3] is Args[0], the options;
    // with two, a[-1] is Args[1].
    Variant *a = Args + ArgCount;  // a[-1] is the first argument
    TLocateOptions options;
    if (ArgCount == 3) {
        const Variant &o = GetRefVariant(a[-3]);
        // Both forms of Options end in this lambda, which refuses numbers that are no option, so a
        // wrong element in a script's array raises an error and no search is made.
        auto add = [&options](qint64 n) {
            if (n != loCaseInsensitive && n != loPartialKey)
                throw EInvalidArgument(QStringLiteral("Locate: %1 is no option").arg(n));
            options.Include(TLocateOption(n));
        };
        if (o.IsArray()) {
            // Runs over the array's own bounds, so it need not start at 0.
            for (int i = o.ArrayLowBound(1); i <= o.ArrayHighBound(1); ++i)
                add(o.ArrayGet({i}).AsInteger());
        } else if (!o.IsNull() && !o.IsEmpty()) {
            // In a set's integer the option with ordinal n is bit 1 << n, so ordinal 1 counts as 2
            // and ordinal 3 would count as 8. Only the bits of known options are looked at. Null
            // or Empty skips this and leaves the set empty, as does leaving the argument out.
            const int bits = o.AsInteger();
            for (int n = loCaseInsensitive; n <= loPartialKey; ++n)
                if (bits & (1 << n))
                    add(n);
        }
    }
    // The key values stay a variant, unlike the field names, so that one value or an array of them
    // can be passed on unchanged.
    Result = Variant(ds->Locate(GetRefVariant(a[-1]).AsString(), GetRefVariant(a[-2]), options));
}

TField *DataSetField(TDataSet *Ds, int Index) { return Ds->Fields()->Fields(Index); }
int StateOf(TDataSet *Ds) { return int(Ds->State()); }
// Clearing a field means assigning Null through the ordinary setter.
void ClearField(TField *F) { F->SetValue(Variant::Null()); }
// A null field gives Null, so a script can tell a missing date from a real one. Otherwise the
// value is marked as a date and does not reach the script as a bare number.
Variant FieldAsDateTime(TField *F) { return F->IsNull() ? Variant::Null() : Variant::FromDate(F->AsDateTime()); }

void Body(TBindingUnit &u)
{
    // Runs before the classes are listed and bound; keep it first.
    RegisterDataAccessClasses();
    const TClass ds = TDataSet::StaticClass();
    const TClass field = TField::StaticClass();
    u.Classes({ds, field, TDataSource::StaticClass()});
    u.Method<&TDataSet::Open>(ds, "Open");
    u.Method<&TDataSet::Close>(ds, "Close");
    u.Method<&TDataSet::First>(ds, "First");
    u.Method<&TDataSet::Last>(ds, "Last");
    u.Method<&TDataSet::Next>(ds, "Next");
    u.Method<&TDataSet::Prior>(ds, "Prior");
    u.Method<&TDataSet::MoveBy>(ds, "MoveBy");
    u.Method<&TDataSet::Edit>(ds, "Edit");
    u.Method<&TDataSet::Insert>(ds, "Insert");
    u.Method<&TDataSet::Append>(ds, "Append");
    u.Method<&TDataSet::Post>(ds, "Post");
    u.Method<&TDataSet::Cancel>(ds, "Cancel");
    u.Method<&TDataSet::Delete>(ds, "Delete");
    u.Method<&TDataSet::Refresh>(ds, "Refresh", bfVirtual);
    u.Method<&TDataSet::DisableControls>(ds, "DisableControls");
    u.Method<&TDataSet::EnableControls>(ds, "EnableControls");
    u.Method<&TDataSet::FieldByName>(ds, "FieldByName");
    u.Method<&TDataSet::FindField>(ds, "FindField");
    u.Method<&TDataSet::Lookup>(ds, "Lookup");
    u.Method<&TDataSet::ApplyUpdates>(ds, "ApplyUpdates");
    u.Method<&TDataSet::CancelUpdates>(ds, "CancelUpdates");
    // Bound with the raw signature because the number of arguments varies and Options comes in
    // several forms, which a typed binding would not express.
    u.ScriptMethod(ds, "Locate", &LocateMethod);
    u.Property<&TDataSet::Eof>(ds, "Eof");
    u.Property<&TDataSet::Bof>(ds, "Bof");
    u.Property<&TDataSet::IsEmpty>(ds, "IsEmpty");
    u.Property<&TDataSet::RecordCount>(ds, "RecordCount");
    u.Property<&TDataSet::RecNo, &TDataSet::SetRecNo>(ds, "RecNo");
    u.Property<&TDataSet::FieldCount>(ds, "FieldCount");
    u.Property<&TDataSet::Modified>(ds, "Modified");
    u.IndexedProperty<&TDataSet::FieldValues, &TDataSet::SetFieldValues>(ds, "FieldValues");
    // Takes one index and has no setter: Fields[0] returns the field object, and values are
    // changed through that field or through FieldValues.
    u.PropertyFn(ds, "Fields", 1, false, [](TObject *o, TArgs a) {
        return VarFromObject(DataSetField(thunk::SelfAs<TDataSet>(o), thunk::FromVariant<int>(a[0])));
    });
    // The state goes out as its ordinal; the state names registered further down come from the
    // same enumeration, so scripts can compare the two.
    u.PropertyFn(ds, "State", 0, false, [](TObject *o, TArgs) { return Variant(StateOf(thunk::SelfAs<TDataSet>(o))); });

    u.Property<&TField::Value, &TField::SetValue>(field, "Value");
    u.Property<&TField::AsVariant, &TField::SetAsVariant>(field, "AsVariant");
    u.Property<&TField::AsString, &TField::SetAsString>(field, "AsString");
    u.Property<&TField::AsInteger, &TField::SetAsInteger>(field, "AsInteger");
    u.Property<&TField::AsFloat, &TField::SetAsFloat>(field, "AsFloat");
    u.Property<&TField::AsCurrency, &TField::SetAsCurrency>(field, "AsCurrency");
    u.Property<&TField::AsBoolean, &TField::SetAsBoolean>(field, "AsBoolean");
    // Reading goes through FieldAsDateTime and may give Null, but assignment converts to a double
    // first; Clear is the direct way to make the field null.
    u.PropertyFn(field, "AsDateTime", 0, false,
                 [](TObject *o, TArgs) { return FieldAsDateTime(thunk::SelfAs<TField>(o)); },
                 [](TObject *o, TArgs a) { thunk::SelfAs<TField>(o)->SetAsDateTime(thunk::FromVariant<double>(a[0])); });
    u.Property<&TField::OldValue>(field, "OldValue");
    u.Property<&TField::IsNull>(field, "IsNull");
    u.Property<&TField::DataSet>(field, "DataSet");
    u.Property<&TField::Index>(field, "Index");
    u.MethodFn<&ClearField>(field, "Clear");

    u.TypeConsts(TypeInfoOf<TDataSetState>());
    u.TypeConsts(TypeInfoOf<TFieldType>());
    u.TypeConsts(TypeInfoOf<TLocateOption>());
    // Registers the event types with the unit; the events themselves are published and are not
    // bound here.
    u.Event<TDataSetNotifyEvent>();
    u.Event<TFieldNotifyEvent>();
    u.Event<TOnDataSetEvent>();
    u.Event<TDataChangeEvent>();
}

} // namespace

TBindingUnit &DB_imp()
{
    // Constructed once, on the first call, and shared by every later caller.
    static TBindingUnit unit(QStringLiteral("DB_imp"), Body);
    return unit;
}

} // namespace vel
