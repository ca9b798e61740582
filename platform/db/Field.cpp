// TField and its classes: a column's value read from and written to the data set's current row.
#include "platform/db/Field.h"
#include "platform/db/DataSet.h"
#include "platform/db/FIBError.h"
#include "platform/rtl/SysUtils.h"
#include <cmath>

namespace vel {

// Gives typed access to one column of a data set without storing the value itself: reads and
// writes are passed on to the data set the field is attached to. A write goes through SetValue,
// which turns empty input into Null and hands the rest to the virtual Convert, so the field
// classes differ mainly in their data type and Convert. Attach keeps a field's FDataSet pointer
// and the data set's TFields list in step. TFields then finds fields by position or by name.
VEL_PUBLISHED(TField)
{
    p.Property("FieldName", &TField::FieldName, &TField::SetFieldName);
    p.Property("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel);
    p.Property("Origin", &TField::Origin, &TField::SetOrigin);
    p.Property("Size", &TField::Size, &TField::SetSize).Default(0);
    p.Property("Visible", &TField::Visible, &TField::SetVisible).Default(true);
    p.Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false);
    p.Property("Required", &TField::Required, &TField::SetRequired).Default(false);
    p.Event<TFieldNotifyEvent>("OnChange", &TField::FOnChange);
    p.Event<TFieldNotifyEvent>("OnValidate", &TField::FOnValidate);
}

TField::TField(TComponent *AOwner) : TComponent(AOwner) {}

// Attach is used rather than SetDataSet because the latter throws while the data set is open,
// which a destructor must not do.
TField::~TField() { Attach(nullptr); }

void TField::SetDataSet(TDataSet *Value)
{
    if (Value == FDataSet)
        return;
    // An open data set's rows are laid out for the fields it has.
    for (TDataSet *ds : {FDataSet, Value})
        if (ds && ds->Active())
            throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(ds->Name()));
    Attach(Value);
}

void TField::Attach(TDataSet *Value)
{
    if (Value == FDataSet)
        return;
    // The list entry and FDataSet must change together; otherwise the old data set would keep a
    // pointer to a field it no longer has.
    if (FDataSet)
        FDataSet->Fields()->FList.removeAll(this);
    FDataSet = Value;
    // A column number belongs to the rows of one data set, so it is reset to unbound on each move.
    FFieldNo = -1;
    // The field goes to the end of the list, so Index follows the order of attachment.
    if (Value)
        Value->Fields()->FList.append(this);
}

TComponent *TField::GetParentComponent() const { return FDataSet; }

void TField::SetParentComponent(TComponent *Value)
{
    // The cast gives null both for a null parent and for one of the wrong type. Only the second is
    // an error; a null parent detaches the field.
    auto *ds = dynamic_cast<TDataSet *>(Value);
    if (Value && !ds)
        throw EDatabaseError(QStringLiteral("Field '%1' can only belong to a dataset, not to %2").arg(Name(), Value->Name()));
    SetDataSet(ds);
}

// The position is searched for on each call, not stored, so it shifts when an earlier field leaves
// the list.
int TField::Index() const { return FDataSet ? int(FDataSet->Fields()->List().indexOf(const_cast<TField *>(this))) : -1; }

bool TField::CanModify() const { return !FReadOnly && FDataSet && FDataSet->CanModify(); }

// A field without a data set reads as Null, whereas SetValue throws in that case.
Variant TField::Value() const { return FDataSet ? FDataSet->GetFieldValue(this) : Variant::Null(); }

void TField::SetValue(const Variant &V)
{
    if (!FDataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(FFieldName));
    const Variant plain = V.Value();
    Variant stored;
    // Null and Empty are both stored as Null and bypass Convert, so the conversions need not deal
    // with a missing value.
    if (plain.IsNull() || plain.IsEmpty())
        stored = Variant::Null();
    else {
        try {
            stored = Convert(plain);
        } catch (const EVariantError &e) {
            // Only a failed Variant conversion is reworded to name the field. The range error of
            // TSmallintField is an EDatabaseError that names the field already.
            throw EDatabaseError(
                QStringLiteral("'%1' is not a valid value for field '%2'").arg(VarToStr(plain), FFieldName));
        }
    }
    FDataSet->SetFieldValue(this, stored);
}

Variant TField::OldValue() const { return FDataSet ? FDataSet->GetOldFieldValue(this) : Variant::Null(); }

QString TField::AsString() const { return VarToStr(Value()); }

QString TField::DisplayTextOf(const Variant &Value) const
{
    return VarToStr(Value);
}

// Without the first branch, clearing the text of a number field would send "" to Convert, where
// text that is no number is a conversion error.
void TField::SetAsString(const QString &V)
{
    // An empty text empties a field that holds no text.
    if (V.isEmpty() && DataType() != ftString && DataType() != ftMemo)
        SetValue(Variant::Null());
    else
        SetValue(Variant(V));
}

namespace {
// T has to be given explicitly because it appears only as the return type; T{} then supplies 0,
// false or a zero Currency. Null alone is replaced this way, so a value that does not convert
// still throws.
template <typename T, typename F> T OrZero(const Variant &v, F f) { return v.IsNull() ? T{} : f(v); }
} // namespace

qint32 TField::AsInteger() const { return OrZero<qint32>(Value(), [](const Variant &v) { return v.AsInteger(); }); }
qint64 TField::AsLargeInt() const { return OrZero<qint64>(Value(), [](const Variant &v) { return v.AsInt64(); }); }
double TField::AsFloat() const { return OrZero<double>(Value(), [](const Variant &v) { return v.AsDouble(); }); }
Currency TField::AsCurrency() const { return OrZero<Currency>(Value(), [](const Variant &v) { return v.AsCurrency(); }); }
bool TField::AsBoolean() const { return OrZero<bool>(Value(), [](const Variant &v) { return v.AsBoolean(); }); }
double TField::AsDateTime() const { return OrZero<double>(Value(), [](const Variant &v) { return v.AsDate(); }); }

// ---- field classes ----

#define VEL_FIELD_CLASS(Class, Type, ConvertBody)                              \
    VEL_PUBLISHED(Class) {}                                                    \
    Class::Class(TComponent *AOwner) : inherited(AOwner) { SetDataType(Type); } \
    Variant Class::Convert(const Variant &Value) const { ConvertBody }

// In each generated class the constructor sets its data type after the base constructors have set
// theirs, so the most derived class wins: a TSmallintField passes through ftUnknown and ftInteger
// and ends as ftSmallint. Convert replaces the base version and does not call it.
VEL_FIELD_CLASS(TStringField, ftString, return Variant(Value.AsString());)
VEL_FIELD_CLASS(TWideStringField, ftWideString, return Variant(Value.AsString());)
VEL_FIELD_CLASS(TGuidField, ftGuid, return Variant(Value.AsString());)
VEL_FIELD_CLASS(TFIBStringField, ftString, return Variant(Value.AsString());)
VEL_PUBLISHED(TNumericField)
{
    p.Property("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
}
TNumericField::TNumericField(TComponent *AOwner) : inherited(AOwner)
{
    // This is a placeholder that the derived number classes overwrite in their own constructors.
    SetDataType(ftUnknown);
}
Variant TNumericField::Convert(const Variant &Value) const
{
    return Value;
}

void TNumericField::SetDisplayFormat(const QString &Value)
{
    FDisplayFormat = Value;
}

QString TNumericField::DisplayTextOf(const Variant &Value) const
{
    // Null takes the plain path even when a format is set, so an empty field is not shown as a
    // formatted zero.
    if (FDisplayFormat.isEmpty() || Value.IsNull())
        return TField::DisplayTextOf(Value);
    // The format changes only what is displayed; the stored value keeps its digits. With "0.00",
    // 2.5 is shown with two decimals.
    return FormatFloat(FDisplayFormat, Value.AsDouble());
}
// TSmallintField reads 32 bits before it narrows, so 40000 is rejected instead of wrapping to
// -25536. TCurrencyField stores a double, while TBCDField stores an exact Currency unless it is
// given a floating-point value. TDateField and TTimeField split a TDateTime at the decimal point:
// 45000.75 gives the date 45000 and the time 0.75, which is 18:00. Before 1899-12-30 the day part
// is negative but the time still counts forward, hence the fabs: -1.25 gives 0.25, or 06:00.
VEL_FIELD_CLASS(TIntegerField, ftInteger, return Variant(int(Value.AsInteger()));)
VEL_FIELD_CLASS(TSmallintField, ftSmallint, {
    const qint32 v = Value.AsInteger();
    if (v < -32768 || v > 32767)
        throw EDatabaseError(
            QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is -32768 to 32767")
                .arg(v)
                .arg(FieldName()));
    return Variant::FromSmallint(qint16(v));
})
VEL_FIELD_CLASS(TWordField, ftWord, return Variant::FromWord(quint16(Value.AsInteger()));)
VEL_FIELD_CLASS(TAutoIncField, ftAutoInc, return Variant(int(Value.AsInteger()));)
VEL_FIELD_CLASS(TLargeintField, ftLargeint, return Variant::FromInt64(Value.AsInt64());)
VEL_FIELD_CLASS(TFloatField, ftFloat, return Variant(Value.AsDouble());)
VEL_FIELD_CLASS(TCurrencyField, ftCurrency, return Variant(Value.AsDouble());)
VEL_FIELD_CLASS(TBCDField, ftBCD, {
    // Up to four decimals the value stays exact; more decimals travel as doubles.
    if (Value.BaseType() == varDouble || Value.BaseType() == varSingle)
        return Variant(Value.AsDouble());
    return Variant(Value.AsCurrency());
})
VEL_FIELD_CLASS(TBooleanField, ftBoolean, return Variant(Value.AsBoolean());)
VEL_FIELD_CLASS(TDateTimeField, ftDateTime, return Variant::FromDate(Value.AsDate());)
VEL_FIELD_CLASS(TDateField, ftDate, return Variant::FromDate(std::trunc(Value.AsDate()));)
VEL_FIELD_CLASS(TTimeField, ftTime, {
    const double d = Value.AsDate();
    return Variant::FromDate(std::fabs(d - std::trunc(d)));
})
VEL_FIELD_CLASS(TBinaryField, ftBytes, return Value;)
VEL_FIELD_CLASS(TBytesField, ftBytes, return Value;)
VEL_FIELD_CLASS(TVarBytesField, ftVarBytes, return Value;)
VEL_FIELD_CLASS(TBlobField, ftBlob, return Value;)
VEL_FIELD_CLASS(TMemoField, ftMemo, return Variant(Value.AsString());)
VEL_FIELD_CLASS(TGraphicField, ftGraphic, return Value;)
VEL_FIELD_CLASS(TFIBMemoField, ftMemo, return Variant(Value.AsString());)
VEL_FIELD_CLASS(TObjectField, ftUnknown, return Value;)
VEL_FIELD_CLASS(TADTField, ftADT, return Value;)
VEL_FIELD_CLASS(TArrayField, ftArray, return Value;)
VEL_FIELD_CLASS(TDataSetField, ftDataSet, return Value;)
VEL_FIELD_CLASS(TReferenceField, ftReference, return Value;)
VEL_FIELD_CLASS(TAggregateField, ftUnknown, return Value;)
VEL_FIELD_CLASS(TVariantField, ftVariant, return Value;)
VEL_FIELD_CLASS(TInterfaceField, ftInterface, return Value;)
VEL_FIELD_CLASS(TIDispatchField, ftIDispatch, return Value;)

QList<TClass> FieldClasses()
{
    // A field class declared with the macro does not appear here by itself; it has to be added by
    // hand. The shared bases TNumericField, TBinaryField and TObjectField are left out.
    return {TStringField::StaticClass(),   TIntegerField::StaticClass(),    TSmallintField::StaticClass(),
            TWordField::StaticClass(),     TFloatField::StaticClass(),      TCurrencyField::StaticClass(),
            TBCDField::StaticClass(),      TBooleanField::StaticClass(),    TDateField::StaticClass(),
            TVarBytesField::StaticClass(), TBytesField::StaticClass(),      TTimeField::StaticClass(),
            TDateTimeField::StaticClass(), TBlobField::StaticClass(),       TMemoField::StaticClass(),
            TGraphicField::StaticClass(),  TAutoIncField::StaticClass(),    TADTField::StaticClass(),
            TArrayField::StaticClass(),    TLargeintField::StaticClass(),   TDataSetField::StaticClass(),
            TReferenceField::StaticClass(), TAggregateField::StaticClass(), TWideStringField::StaticClass(),
            TGuidField::StaticClass(),     TVariantField::StaticClass(),    TInterfaceField::StaticClass(),
            TIDispatchField::StaticClass(), TFIBMemoField::StaticClass(),   TFIBStringField::StaticClass()};
}

// ---- TFields ----

TField *TFields::Fields(int Index) const
{
    // QList's own operator[] checks the index only by assertion in debug builds, so the range is
    // tested here to get an exception the caller can catch.
    if (Index < 0 || Index >= FList.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FList[Index];
}

TField *TFields::FindField(const QString &FieldName) const
{
    // The search is linear and returns the first match in list order, so a later field whose name
    // differs only in case is reachable by index alone.
    for (TField *f : FList)
        if (f->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField *TFields::FieldByName(const QString &FieldName) const
{
    if (TField *f = FindField(FieldName))
        return f;
    // The owner's name is put in front when it is known: an owner "Orders" gives "Orders: Field
    // 'X' not found". Callers that can do without the field use FindField, which returns null.
    throw EDatabaseError(FOwnerName.isEmpty() ? QStringLiteral("Field '%1' not found").arg(FieldName)
                                              : QStringLiteral("%1: Field '%2' not found").arg(FOwnerName, FieldName));
}

} // namespace vel
