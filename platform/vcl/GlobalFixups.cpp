// References to components of other modules, resolved once every module being loaded is there.
#include "platform/vcl/FilerDetail.h"
#include <QMutexLocker>

namespace vel {

namespace filer_detail {

// Holds references that could not be set while their target's module was not yet loaded, and sets
// them later. GlobalFixupReferences takes the pending list, runs TryResolve on each entry and puts
// back those whose target is still unknown. ResolveReference searches the entry's own root first,
// then asks the registered finders through FindGlobalComponent. Pending entries and finders live
// in one GlobalState behind its lock, while the lists of loaded components are kept per thread and
// must be opened and closed in pairs.
GlobalState &Globals()
{
    static GlobalState g;
    return g;
}

// A stack with one list per open BeginGlobalLoading on this thread. The lists are owned here and
// freed by EndGlobalLoading.
thread_local QList<QList<QPointer<TComponent>> *> tGlobalLoaded;

TComponent *FindNestedComponent(TComponent *Root, const QString &Path)
{
    if (!Root || Path.isEmpty())
        return nullptr;
    TComponent *current = Root;
    for (const QString &name : Path.split(QLatin1Char('.'))) {
        TComponent *found = current->FindComponent(name);
        // If no component has that name, "Owner" means the current one, so "Owner.Button1" finds
        // Button1 in Root.
        if (!found && name.compare(QLatin1String("Owner"), Qt::CaseInsensitive) == 0)
            found = current;
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

// "Data1.Table1" is first tried as a path inside Root. Only then is a global "Data1" looked up and
// "Table1" searched in it.
TComponent *ResolveReference(TComponent *Root, const QString &Name)
{
    if (TComponent *c = FindNestedComponent(Root, Name))
        return c;
    const qsizetype dot = Name.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return nullptr;
    TComponent *other = FindGlobalComponent(Name.left(dot));
    return other ? FindNestedComponent(other, Name.mid(dot + 1)) : nullptr;
}

// The object a pending reference is to be stored in, or nullptr when it is gone.
TPersistent *LiveInstance(const PendingFixup &f)
{
    if (!f.Component)
        return nullptr;
    // Looked up by ID each time, because an item can go while its component stays.
    if (f.ItemCollection)
        return f.ItemCollection->FindItemID(f.ItemID);
    return f.Instance;
}

// True means the entry is finished, either set or without an object left to set; false keeps it
// pending.
bool TryResolve(const PendingFixup &f)
{
    TPersistent *instance = LiveInstance(f);
    if (!instance)
        return true;
    TComponent *reference = ResolveReference(f.Root, f.Name);
    if (!reference)
        return false;
    f.Prop->SetObject(instance, reference);
    return true;
}

} // namespace filer_detail

using namespace filer_detail;

// ------------------------------------------------------------------ global loading and finders

void BeginGlobalLoading()
{
    tGlobalLoaded.append(new QList<QPointer<TComponent>>);
}

void NotifyGlobalLoading()
{
    if (tGlobalLoaded.isEmpty())
        return;
    // Iterates over a copy, since Loaded may change the list or destroy components still waiting
    // their turn.
    const QList<QPointer<TComponent>> loaded = *tGlobalLoaded.last();
    for (const QPointer<TComponent> &c : loaded)
        if (c)
            c->Loaded();
}

void EndGlobalLoading()
{
    if (!tGlobalLoaded.isEmpty())
        delete tGlobalLoaded.takeLast();
}

int RegisterFindGlobalComponentProc(TFindGlobalComponent Proc)
{
    GlobalState &g = Globals();
    QMutexLocker lock(&g.Lock);
    const int handle = g.NextFinder++;
    g.Finders.append({handle, std::move(Proc)});
    return handle;
}

void UnregisterFindGlobalComponentProc(int Handle)
{
    GlobalState &g = Globals();
    QMutexLocker lock(&g.Lock);
    g.Finders.removeIf([Handle](const auto &f) { return f.first == Handle; });
}

TComponent *FindGlobalComponent(const QString &Name)
{
    QList<QPair<int, TFindGlobalComponent>> finders;
    {
        GlobalState &g = Globals();
        QMutexLocker lock(&g.Lock);
        // The finders are copied so that they run without the lock and may register or look up
        // others themselves. The newest is asked first.
        finders = g.Finders;
    }
    for (qsizetype i = finders.size() - 1; i >= 0; --i)
        if (TComponent *c = finders[i].second(Name))
            return c;
    return nullptr;
}

void GlobalFixupReferences()
{
    GlobalState &g = Globals();
    QList<PendingFixup> pending;
    {
        QMutexLocker lock(&g.Lock);
        pending.swap(g.Fixups);
    }
    QList<PendingFixup> left;
    for (const PendingFixup &f : pending)
        if (!TryResolve(f))
            left.append(f);
    QMutexLocker lock(&g.Lock);
    // Entries added during resolving are kept, behind the older ones.
    g.Fixups = left + g.Fixups;
}

void RemoveFixupReferences(TComponent *Root, const QString &RootName)
{
    GlobalState &g = Globals();
    QMutexLocker lock(&g.Lock);
    g.Fixups.removeIf([&](const PendingFixup &f) {
        if (!f.Component || !f.Root)
            return true;
        if (Root && f.Root != Root)
            return false;
        // The added dot makes "Data1" match "data1.Table1" but not "Data10.Table1". A null Root or
        // empty RootName matches everything.
        return RootName.isEmpty() || f.Name.startsWith(RootName + QLatin1Char('.'), Qt::CaseInsensitive);
    });
}

} // namespace vel
