#pragma once
// What the component reader, writer and global fix-ups of the filer share; not for use
// outside platform/vcl.
#include "platform/vcl/Filer.h"
#include "platform/vcl/Collection.h"
#include <QList>
#include <QMutex>
#include <QPointer>

namespace vel::filer_detail {

inline constexpr char Signature[4] = {'T', 'P', 'F', '0'};

// Puts a variable back as it was when the scope ends, also on exceptions.
template <typename T> class Preserve {
public:
    explicit Preserve(T &ref) : FRef(ref), FOld(ref) {}
    Preserve(const Preserve &) = delete;
    ~Preserve() { FRef = std::move(FOld); }

private:
    T &FRef;
    T FOld;
};

struct PendingFixup {
    QPointer<TComponent> Component;  // the component whose data held the reference
    TPersistent *Instance = nullptr; // that component, a sub-object of it, or a collection item
    TCollection *ItemCollection = nullptr; // when Instance is a collection item: its collection and id
    int ItemID = -1;
    QPointer<TComponent> Root;
    const TPropInfo *Prop = nullptr;
    QString Name;
};

struct GlobalState {
    QMutex Lock;
    QList<PendingFixup> Fixups;
    QList<QPair<int, TFindGlobalComponent>> Finders;
    int NextFinder = 1;
};

GlobalState &Globals();

// Roots read inside BeginGlobalLoading / EndGlobalLoading.
extern thread_local QList<QList<QPointer<TComponent>> *> tGlobalLoaded;

TComponent *ResolveReference(TComponent *root, const QString &name);
// True when resolved (or no longer needed).
bool TryResolve(const PendingFixup &f);

// The published and defined properties of an instance, string lists' lines included.
void DefineAllProperties(TFiler *filer, TPersistent *instance);

inline TCollection *AsCollection(TObject *o) { return dynamic_cast<TCollection *>(o); }

} // namespace vel::filer_detail
