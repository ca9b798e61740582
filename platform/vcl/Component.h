#pragma once
// TComponent: a named object with an owner that frees it, the ordered list of
// the components it owns, its state, free notification, and the hooks the
// stream reader and writer call. The owner is also the QObject parent, so Qt
// tools and guarded pointers see the same tree. The name is not Qt's object name:
// that would take a block of Qt's extra data for every component.
#include "platform/vcl/Events.h"
#include <QHash>
#include <QObject>
#include <vector>

namespace vel {

class TFiler;
class TReader;
class TWriter;

VEL_ENUM(TComponentStateFlag, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
         csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance)
VEL_SET(TComponentState, TComponentStateFlag)
VEL_ENUM(TComponentStyleFlag, csInheritable, csCheckPropAvail, csSubComponent, csTransient)
VEL_SET(TComponentStyle, TComponentStyleFlag)
VEL_ENUM(TOperation, opInsert, opRemove)

// Receives the children GetChildren lists.
using TGetChildProc = std::function<void(TComponent *Child)>;

class TComponent : public QObject, public TPersistent {
    VEL_CLASS(TComponent, TPersistent)

public:
    explicit TComponent(TComponent *AOwner);
    ~TComponent() override;

    // Frees the component the way the class library does: marks it destroying
    // while the whole object still exists, then deletes it. Prefer this to delete.
    void Free();
    // csDestroying on this component and everything it owns; called by Free.
    virtual void BeforeDestruction();
    void Destroying();
    void DestroyComponents();

    const QString &Name() const { return FName; }
    virtual void SetName(const QString &NewName);
    TComponent *Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent *Components(int Index) const;
    const QList<TComponent *> &ComponentList() const { return FComponents; }
    int ComponentIndex() const;
    void SetComponentIndex(int Value);
    // Case-insensitive; nullptr when no owned component has that name.
    TComponent *FindComponent(const QString &AName) const;

    TComponentState ComponentState() const { return FComponentState; }
    TComponentStyle ComponentStyle() const { return FComponentStyle; }
    void SetSubComponent(bool Value);
    qint32 Tag() const { return FTag; }
    void SetTag(qint32 Value) { FTag = Value; }
    // Where the form designer shows a non-visual component: left in the low word,
    // top in the high word; stored as the defined properties Left and Top.
    qint32 DesignInfo() const { return FDesignInfo; }
    void SetDesignInfo(qint32 Value) { FDesignInfo = Value; }
    void DefineProperties(TFiler *Filer) override;

    void InsertComponent(TComponent *AComponent);
    void RemoveComponent(TComponent *AComponent);

    // AComponent is told (Notification opRemove) when this component is freed,
    // and this one when AComponent is freed, whoever owns either. Only the two of
    // them and the owner of the one freed are told: nothing walks the owner's list.
    void FreeNotification(TComponent *AComponent);
    void RemoveFreeNotification(TComponent *AComponent);

    QString GetNamePath() const override { return FName; }
    TPersistent *GetOwner() const override { return FOwner; }

    // Streaming hooks (the visual layer gives controls their parents).
    virtual void GetChildren(const TGetChildProc &Proc, TComponent *Root);
    virtual TComponent *GetChildOwner() { return nullptr; }
    virtual TComponent *GetChildParent() { return this; }
    virtual bool HasParent() const { return false; }
    virtual TComponent *GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent *Value) {}
    virtual void SetChildOrder(TComponent *Child, int Order) {}
    virtual void ReadState(TReader *Reader);
    virtual void WriteState(TWriter *Writer);
    virtual void Loaded();
    virtual void Updating() { FComponentState.Include(csUpdating); }
    virtual void Updated() { FComponentState.Exclude(csUpdating); }

    void SetDesigning(bool Value, bool SetChildren = true);
    void SetAncestor(bool Value);
    void SetInline(bool Value);
    void SetDesignInstance(bool Value);

    // Raised by SetName and by readers; names use the class library's texts.
    virtual void ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName);
    virtual void ValidateInsert(TComponent *AComponent) {}
    virtual void ValidateContainer(TComponent *AComponent);

    // The run-time class this component was made from, if any (run-time form classes).
    const std::shared_ptr<const TMetaClass> &RunTimeClass() const { return FRunTimeClass; }

protected:
    virtual void Notification(TComponent *AComponent, TOperation Operation);
    virtual void Loading() {}
    void ChangeName(const QString &NewName);
    void SetComponentState(TComponentState Value) { FComponentState = Value; }
    void IncludeState(TComponentStateFlag f) { FComponentState.Include(f); }
    void ExcludeState(TComponentStateFlag f) { FComponentState.Exclude(f); }
    void SetComponentStyle(TComponentStyle Value) { FComponentStyle = Value; }

private:
    // The components to tell when this one goes, in the order they asked. Adding,
    // finding and taking one out cost the same however many there are (a data source
    // watched by every control of a large form).
    class TNotifySet {
    public:
        bool Insert(TComponent *c); // false when it is there already
        void Remove(TComponent *c);
        TComponent *TakeLast(); // nullptr when empty
        bool IsEmpty() const { return FLive == 0; }

    private:
        void Reindex();
        std::vector<TComponent *> FItems; // a removed one stays as null until compacted
        QHash<TComponent *, qsizetype> FIndex; // kept once there are more than a few
        qsizetype FLive = 0;
    };

    // Owned components by name, whatever its case. It keeps no copy of the names: a slot
    // holds a name's hash and its component, whose own name a look-up compares. Letting the
    // whole index go frees one block, touching no name (a form of many components).
    class TNameIndex {
    public:
        TComponent *Find(const QString &Name) const;
        void Insert(TComponent *c);                            // by its name, which is not empty
        void Remove(const TComponent *c, const QString &Name); // c was put in under Name
        void Clear();
        bool IsEmpty() const { return FCount == 0; }

    private:
        struct Slot {
            size_t Hash;
            TComponent *Item; // nullptr: empty
        };
        static size_t HashOf(const QString &Name);
        void Grow();
        void Place(const Slot &S); // in the first free slot from its hash's home
        std::vector<Slot> FSlots; // a power of two in size, open addressing
        size_t FCount = 0;
    };

    friend class TReader;
    friend class TWriter;
    friend class TMetaClass;
    friend void NotifyComponent(TComponent *Target, TComponent *AComponent, TOperation Operation);

    void Insert(TComponent *AComponent);
    void Remove(TComponent *AComponent);
    void RemoveNotification(TComponent *AComponent);
    void RemoveFreeNotifications();

    QString FName;
    TComponent *FOwner = nullptr;
    QList<TComponent *> FComponents;
    TNameIndex FNameIndex;
    TNotifySet FFreeNotifies;
    TComponentState FComponentState;
    TComponentStyle FComponentStyle{csInheritable};
    qint32 FTag = 0;
    qint32 FDesignInfo = 0;
    std::shared_ptr<const TMetaClass> FRunTimeClass;
};

// Calls AComponent's owner-side Notification from outside the class (readers).
void NotifyComponent(TComponent *Target, TComponent *AComponent, TOperation Operation);

// True for a name the class library accepts as an identifier.
bool IsValidIdent(const QString &Ident);

} // namespace vel
