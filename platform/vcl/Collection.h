#pragma once
// TCollection / TCollectionItem: an owned, ordered list of items of one class,
// each with published properties; streamed as "Name = <item ... end ...>".
#include "platform/vcl/Events.h"

namespace vel {

class TCollection;

class TCollectionItem : public TPersistent {
    VEL_CLASS(TCollectionItem, TPersistent)

public:
    explicit TCollectionItem(TCollection *Collection);
    ~TCollectionItem() override;

    TCollection *Collection() const { return FCollection; }
    void SetCollection(TCollection *Value);
    int ID() const { return FID; }
    int Index() const;
    virtual void SetIndex(int Value);
    virtual QString DisplayName() const;
    virtual void SetDisplayName(const QString &Value);
    QString GetNamePath() const override;
    TPersistent *GetOwner() const override;

protected:
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection *FCollection = nullptr;
    int FID = 0;
};

class TCollection : public TPersistent {
    VEL_CLASS(TCollection, TPersistent)

public:
    explicit TCollection(TClass ItemClass);
    ~TCollection() override;

    TClass ItemClass() const { return FItemClass; }
    int Count() const { return int(FItems.size()); }
    TCollectionItem *Items(int Index) const;
    TCollectionItem *Add();
    TCollectionItem *Insert(int Index);
    void Delete(int Index);
    void Clear();
    TCollectionItem *FindItemID(int ID) const;
    // Copies the items of another collection (each item through Assign).
    void Assign(TPersistent *Source) override;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    QString GetNamePath() const override;
    // The owner's property name of this collection in the name path ("Columns").
    QString PropName() const;

    // Called when an item (nullptr: all of them) changed.
    virtual void Update(TCollectionItem *Item) {}

protected:
    virtual void Notify(TCollectionItem *Item, bool Added) {}
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem *Item);
    void RemoveItem(TCollectionItem *Item);

    TClass FItemClass;
    QList<TCollectionItem *> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
};

// A collection that names its owner in the name path (most collections of components).
class TOwnedCollection : public TCollection {
    VEL_CLASS(TOwnedCollection, TCollection)

public:
    TOwnedCollection(TPersistent *AOwner, TClass ItemClass) : TCollection(ItemClass), FOwner(AOwner) {}
    TPersistent *GetOwner() const override { return FOwner; }

private:
    TPersistent *FOwner;
};

} // namespace vel
