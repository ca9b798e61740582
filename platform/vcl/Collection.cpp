// TCollection, TCollectionItem and TOwnedCollection.
#include "platform/vcl/Collection.h"

namespace vel {

// Keeps ordered lists of items that a collection owns, and reports changes to them. Joining and
// leaving both go through the item's SetCollection, which calls the collection's InsertItem or
// RemoveItem, so the list and the item's back pointer change together. Changes are reported
// through the virtual Update, which is held back while the update count is above zero, so a
// BeginUpdate needs its EndUpdate.
VEL_PUBLISHED(TCollectionItem)
{
}

VEL_PUBLISHED(TCollection)
{
}

VEL_PUBLISHED(TOwnedCollection)
{
}

TCollectionItem::TCollectionItem(TCollection *Collection)
{
    SetCollection(Collection);
}

TCollectionItem::~TCollectionItem()
{
    // This takes the item off its list. The loops in Clear and in the collection's destructor end
    // only because deleting an item shortens the list.
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection *Value)
{
    if (FCollection == Value)
        return;
    // The old collection lets go before the new one takes the item. InsertItem then gives it a
    // fresh ID, so an ID does not survive a move between collections.
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value)
        Value->InsertItem(this);
}

int TCollectionItem::Index() const
{
    return FCollection ? int(FCollection->FItems.indexOf(this)) : -1;
}

void TCollectionItem::SetIndex(int Value)
{
    const int current = Index();
    if (current < 0 || Value == current)
        return;
    QList<TCollectionItem *> &items = FCollection->FItems;
    // Out of range values are clamped: among 3 items, 7 becomes 2 and -4 becomes 0.
    Value = qBound(0, Value, int(items.size()) - 1);
    items.move(current, Value);
    Changed(true);
}

QString TCollectionItem::DisplayName() const
{
    return ClassName();
}

void TCollectionItem::SetDisplayName(const QString &)
{
    Changed(false);
}

QString TCollectionItem::GetNamePath() const
{
    if (!FCollection)
        return ClassName();
    return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(Index());
}

TPersistent *TCollectionItem::GetOwner() const
{
    return FCollection;
}

void TCollectionItem::Changed(bool AllItems)
{
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass)
{
}

TCollection::~TCollection()
{
    FUpdateCount = 1; // no Update calls while dying
    while (!FItems.isEmpty())
        delete FItems.last();
}

TCollectionItem *TCollection::Items(int Index) const
{
    if (Index < 0 || Index >= FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[Index];
}

TCollectionItem *TCollection::Add()
{
    TCollectionItem *item = FItemClass->CreateItem(this);
    if (item->FCollection != this) // a constructor that did not join
        item->SetCollection(this);
    // InsertItem calls only Notify, so the Update for a new item comes from here.
    Changed();
    return item;
}

TCollectionItem *TCollection::Insert(int Index)
{
    // Holding updates merges the reports of Add and SetIndex into one.
    BeginUpdate();
    TCollectionItem *item = nullptr;
    try {
        item = Add();
        item->SetIndex(Index);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return item;
}

void TCollection::Delete(int Index)
{
    delete Items(Index);
}

void TCollection::Clear()
{
    if (FItems.isEmpty())
        return;
    BeginUpdate();
    while (!FItems.isEmpty())
        delete FItems.last();
    EndUpdate();
}

TCollectionItem *TCollection::FindItemID(int ID) const
{
    for (TCollectionItem *i : FItems)
        if (i->FID == ID)
            return i;
    return nullptr;
}

void TCollection::Assign(TPersistent *Source)
{
    auto *source = dynamic_cast<TCollection *>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem *i : source->FItems)
            Add()->Assign(i);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::EndUpdate()
{
    // Nested holds report once, at the outermost end. A surplus call is ignored, so the count
    // stays at zero or above.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

QString TCollection::PropName() const
{
    TPersistent *owner = GetOwner();
    if (!owner)
        return {};
    // The name is found by value: the class property whose getter returns this very collection.
    for (const TPropInfo *p : GetPropList(owner))
        if (p->Kind() == tkClass && p->GetObject && p->GetObject(owner) == this)
            return p->Name;
    return {};
}

QString TCollection::GetNamePath() const
{
    TPersistent *owner = GetOwner();
    if (!owner)
        return ClassName();
    const QString ownerPath = owner->GetNamePath();
    if (ownerPath.isEmpty())
        return ClassName();
    const QString prop = PropName();
    // Owner path "Grid1" and property "Columns" give "Grid1.Columns"; the item at index 2 then
    // reads "Grid1.Columns[2]".
    return prop.isEmpty() ? ClassName() : ownerPath + QLatin1Char('.') + prop;
}

void TCollection::InsertItem(TCollectionItem *Item)
{
    FItems.append(Item);
    Item->FCollection = this;
    Item->FID = FNextID++;
    Notify(Item, true);
}

void TCollection::RemoveItem(TCollectionItem *Item)
{
    // Notify runs while the item is still listed, so an override can read its Index.
    Notify(Item, false);
    FItems.removeOne(Item);
    Item->FCollection = nullptr;
    Changed();
}

} // namespace vel
