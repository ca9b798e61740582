// Classes: TComponent, the string lists and collections.
#include "project/bindings/ClassLibraryImp.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Collection.h"
#include "platform/vcl/Component.h"

namespace vel {

namespace {

// A line's object: an object a script holds comes back as that object; an integer
// a script stored comes back as the integer (never taken for an object).
Variant StringsObject(TStrings *S, int Index)
{
    return PointerToVariant(S->Objects(Index));
}
void *ObjectOfValue(const Variant &V)
{
    if (VarToInterface(V))
        return VarToObject(V);
    const Variant &v = GetRefVariant(V);
    return v.IsNull() || v.IsEmpty() ? nullptr : reinterpret_cast<void *>(static_cast<intptr_t>(v.AsInt64()));
}
int StringsAddObject(TStrings *S, const QString &Text, Variant Obj) { return S->AddObject(Text, ObjectOfValue(Obj)); }
void StringsLoadFromFile(TStrings *S, const QString &FileName) { S->LoadFromFile(FileName); }
void StringsSaveToFile(TStrings *S, const QString &FileName) { S->SaveToFile(FileName); }
void StringsAssign(TStrings *S, TPersistent *Source) { S->Assign(Source); }
int StringsIndexOfObject(TStrings *S, Variant Obj) { return S->IndexOfObject(ObjectOfValue(Obj)); }

TObject *NewStringList()
{
    auto *list = new TStringList;
    NoteScriptMadeObject(list);
    return list;
}

// Free: a component goes with its owner's notification; another object only when a script made it.
void FreeObject(TObject *Instance, int, Variant *, Variant &Result)
{
    Result.Clear();
    if (auto *c = dynamic_cast<TComponent *>(Instance)) {
        c->Free();
        return;
    }
    if (Instance && !FreeScriptMadeObject(Instance))
        throw EInvalidOperation(QStringLiteral("%1 belongs to its owner and is freed with it").arg(Instance->ClassName()));
}

Variant CollectionItem(TCollection *C, int Index) { return VarFromObject(C->Items(Index)); }

void Body(TBindingUnit &u)
{
    const TClass component = TComponent::StaticClass();
    const TClass strings = StringsClass();
    const TClass list = StringListClass();
    const TClass collection = TCollection::StaticClass();
    u.Classes({PersistentClass(), component, strings, list, collection, TCollectionItem::StaticClass()});

    u.ScriptMethod(PersistentClass(), "Free", &FreeObject);
    u.ComponentConstructor(component);
    u.Method<&TComponent::FindComponent>(component, "FindComponent");
    u.IndexedProperty<&TComponent::Components>(component, "Components");
    u.Property<&TComponent::ComponentCount>(component, "ComponentCount");
    u.Property<&TComponent::Owner>(component, "Owner");

    u.ConstructorFn<&NewStringList>(list);
    u.Method<&TStrings::Add>(strings, "Add");
    u.MethodFn<&StringsAddObject>(strings, "AddObject");
    u.Method<&TStrings::Insert>(strings, "Insert");
    u.Method<&TStrings::Delete>(strings, "Delete");
    u.Method<&TStrings::Clear>(strings, "Clear");
    u.Method<&TStrings::IndexOf>(strings, "IndexOf");
    u.Method<&TStrings::IndexOfName>(strings, "IndexOfName");
    u.MethodFn<&StringsIndexOfObject>(strings, "IndexOfObject");
    u.Method<&TStrings::Exchange>(strings, "Exchange");
    u.Method<&TStrings::Move>(strings, "Move");
    u.MethodFn<&StringsLoadFromFile>(strings, "LoadFromFile");
    u.MethodFn<&StringsSaveToFile>(strings, "SaveToFile");
    u.MethodFn<&StringsAssign>(strings, "Assign");
    u.Property<&TStrings::Count>(strings, "Count");
    u.IndexedProperty<&TStrings::Strings, &TStrings::SetStrings>(strings, "Strings", true);
    u.PropertyFn(strings, "Objects", 1, false,
                 [](TObject *o, TArgs a) { return StringsObject(thunk::SelfAs<TStrings>(o), thunk::FromVariant<int>(a[0])); },
                 [](TObject *o, TArgs a) {
                     thunk::SelfAs<TStrings>(o)->SetObjects(thunk::FromVariant<int>(a[1]), ObjectOfValue(a[0]));
                 });
    u.IndexedProperty<&TStrings::Names>(strings, "Names");
    u.IndexedProperty<&TStrings::Values, &TStrings::SetValues>(strings, "Values");
    u.IndexedProperty<&TStrings::ValueFromIndex, &TStrings::SetValueFromIndex>(strings, "ValueFromIndex");
    u.Property<&TStrings::Text, &TStrings::SetText>(strings, "Text");
    u.Property<&TStrings::CommaText, &TStrings::SetCommaText>(strings, "CommaText");
    u.Property<&TStrings::DelimitedText, &TStrings::SetDelimitedText>(strings, "DelimitedText");
    u.Property<&TStrings::Delimiter, &TStrings::SetDelimiter>(strings, "Delimiter");
    u.Method<&TStringList::Sort>(list, "Sort");
    u.Property<&TStringList::Sorted, &TStringList::SetSorted>(list, "Sorted");

    u.Method<&TCollection::Add>(collection, "Add");
    u.Method<&TCollection::Clear>(collection, "Clear");
    u.Method<&TCollection::BeginUpdate>(collection, "BeginUpdate");
    u.Method<&TCollection::EndUpdate>(collection, "EndUpdate");
    u.Property<&TCollection::Count>(collection, "Count");
    u.PropertyFn(collection, "Items", 1, true, [](TObject *o, TArgs a) {
        return CollectionItem(thunk::SelfAs<TCollection>(o), thunk::FromVariant<int>(a[0]));
    });
    u.Property<&TCollectionItem::Index, &TCollectionItem::SetIndex>(TCollectionItem::StaticClass(), "Index");
    u.Property<&TCollectionItem::Collection>(TCollectionItem::StaticClass(), "Collection");

    u.Consts({{"dupIgnore", Variant(int(dupIgnore))}, {"dupAccept", Variant(int(dupAccept))},
              {"dupError", Variant(int(dupError))}});
}

} // namespace

TBindingUnit &Classes_imp()
{
    static TBindingUnit unit(QStringLiteral("Classes_imp"), Body);
    return unit;
}

} // namespace vel
