// The outside debugger's error routines, the fixed-size record list, the registry of debugged
// programs and the Pascal debugger's events.
#include "engine/debug/Sdmain.h"
#include <cstring>

namespace vel::sdmain {

// Throws and never returns; the range checks below rely on that to stop before any record is
// touched.
void Error(const QString &Msg)
{
    throw Exception(Msg);
}

void ErrorFmt(const QString &Fmt, std::initializer_list<TVarRec> Args)
{
    Error(Format(Fmt, Args));
}

TRecordList::TRecordList(int ItemSize) : FItemSize(ItemSize)
{
    if (ItemSize <= 0)
        ErrorFmt(QStringLiteral("Invalid item size (%d)"), {ItemSize});
}

void TRecordList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= FCount)
        ErrorFmt(QStringLiteral("List index out of bounds (%d)"), {Index});
}

// Small lists grow by fixed steps, larger ones by a quarter: the capacity runs 0, 4, 8, 12, 28,
// 44, 60, 76, 95.
void TRecordList::Grow()
{
    const int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    FCapacity += delta;
    FData.resize(qsizetype(FCapacity) * FItemSize);
}

int TRecordList::Add(const void *Item)
{
    Insert(FCount, Item);
    return FCount - 1;
}

// Index may equal FCount, which appends; that is how Add uses it.
void TRecordList::Insert(int Index, const void *Item)
{
    if (Index < 0 || Index > FCount)
        ErrorFmt(QStringLiteral("List index out of bounds (%d)"), {Index});
    if (FCount == FCapacity)
        Grow();
    // Taken after Grow, since the resize may move the buffer.
    char *d = FData.data();
    // The ranges overlap, hence memmove. Inserting at 1 into three records shifts the last two up
    // by one slot.
    std::memmove(d + qsizetype(Index + 1) * FItemSize, d + qsizetype(Index) * FItemSize,
                 size_t(FCount - Index) * size_t(FItemSize));
    std::memcpy(d + qsizetype(Index) * FItemSize, Item, size_t(FItemSize));
    ++FCount;
}

// Closes the gap and lowers the count; the capacity stays for later insertions.
void TRecordList::Delete(int Index)
{
    CheckIndex(Index);
    char *d = FData.data();
    std::memmove(d + qsizetype(Index) * FItemSize, d + qsizetype(Index + 1) * FItemSize,
                 size_t(FCount - Index - 1) * size_t(FItemSize));
    --FCount;
}

// Compares raw bytes, so padding inside a record counts too; gives the first match or -1.
int TRecordList::IndexOf(const void *Item) const
{
    for (int i = 0; i < FCount; ++i)
        if (std::memcmp(FData.constData() + qsizetype(i) * FItemSize, Item, size_t(FItemSize)) == 0)
            return i;
    return -1;
}

int TRecordList::Remove(const void *Item)
{
    const int i = IndexOf(Item);
    if (i >= 0)
        Delete(i);
    return i;
}

void TRecordList::Get(int Index, void *Item) const
{
    CheckIndex(Index);
    std::memcpy(Item, FData.constData() + qsizetype(Index) * FItemSize, size_t(FItemSize));
}

void TRecordList::Put(int Index, const void *Item)
{
    CheckIndex(Index);
    std::memcpy(FData.data() + qsizetype(Index) * FItemSize, Item, size_t(FItemSize));
}

// Gives the storage back as well, so the next Add grows from 0 again.
void TRecordList::Clear()
{
    FCount = 0;
    FCapacity = 0;
    FData.clear();
}

namespace {

// The lock is recursive because a thread that holds it, through LockProjectList or inside
// CloseDebugger, may call the other registry functions.
struct TRegistry {
    std::recursive_mutex Lock;
    QList<TScriptProject *> Projects;
    QList<std::pair<int, TDebuggerEvent>> Handlers;
    int NextKey = 0;
};

TRegistry &Reg()
{
    static TRegistry r;
    return r;
}

// Calls a copy of the handler list after releasing its own lock, so a handler may register or
// unregister handlers while it runs. Such a change takes effect with the next notification.
void NotifyAll(TScriptProject *P, TNotifyAction A, void *Sub)
{
    QList<std::pair<int, TDebuggerEvent>> handlers;
    {
        std::lock_guard l(Reg().Lock);
        handlers = Reg().Handlers;
    }
    for (const auto &h : handlers)
        h.second(P, A, Sub);
}

} // namespace

void LockProjectList() { Reg().Lock.lock(); }
void UnLockProjectList() { Reg().Lock.unlock(); }

// Fills the first empty slot before it appends: with A, null, C the new program gets index 1.
// Handlers hear of it once it is in the list.
int AddProject(TScriptProject *P)
{
    int index;
    {
        std::lock_guard l(Reg().Lock);
        index = int(Reg().Projects.indexOf(nullptr));
        if (index >= 0)
            Reg().Projects[index] = P;
        else {
            Reg().Projects.append(P);
            index = int(Reg().Projects.size()) - 1;
        }
    }
    NotifyAll(P, naAdd, nullptr);
    return index;
}

// Empties the slot instead of closing the gap, so the other programs keep their indexes. An
// unknown program is ignored without a notification.
void RemoveProject(TScriptProject *P)
{
    {
        std::lock_guard l(Reg().Lock);
        const qsizetype i = Reg().Projects.indexOf(P);
        if (i < 0)
            return;
        Reg().Projects[i] = nullptr;
        // Trims empty slots at the end: after A, null, C loses C, just A is left.
        while (!Reg().Projects.isEmpty() && !Reg().Projects.last())
            Reg().Projects.removeLast();
    }
    NotifyAll(P, naRemove, nullptr);
}

int GetProjectCount()
{
    std::lock_guard l(Reg().Lock);
    return int(Reg().Projects.size());
}

TScriptProject *GetProject(int Index)
{
    std::lock_guard l(Reg().Lock);
    return Reg().Projects.value(Index);
}

// Runs under the lock and from the end. A DebuggerClosing that removes its program may shorten the
// list, so value() is used: it gives null for an index that is gone.
void CloseDebugger()
{
    std::lock_guard l(Reg().Lock);
    for (int i = int(Reg().Projects.size()); i-- > 0;)
        if (TScriptProject *p = Reg().Projects.value(i))
            p->DebuggerClosing();
}

int RegisterProjectHandler(TDebuggerEvent Handler)
{
    std::lock_guard l(Reg().Lock);
    Reg().Handlers.append({++Reg().NextKey, std::move(Handler)});
    return Reg().NextKey;
}

void UnRegisterProjectHandler(int Key)
{
    std::lock_guard l(Reg().Lock);
    for (qsizetype i = 0; i < Reg().Handlers.size(); ++i)
        if (Reg().Handlers[i].first == Key) {
            Reg().Handlers.removeAt(i);
            return;
        }
}

// These six just tell the handlers; the list is neither changed nor checked for P.
void UpdateProject(TScriptProject *P) { NotifyAll(P, naChange, nullptr); }
void ProjectStateChanged(TScriptProject *P) { NotifyAll(P, naStateChanged, nullptr); }
void AddProjectUnit(TScriptProject *P, void *Unit) { NotifyAll(P, naSubItemAdd, Unit); }
void UpdateUnitText(TScriptProject *P, void *Unit) { NotifyAll(P, naSubItemChanged, Unit); }
void RemoveProjectUnit(TScriptProject *P, void *Unit) { NotifyAll(P, naSubItemRemove, Unit); }
void OnConnectDebuggerToProject(TScriptProject *P) { NotifyAll(P, naUserAction, nullptr); }

// The old program is detached before the new one is attached; null just detaches. Setting the same
// program again detaches and reattaches it.
void TDelphiDebugger::SetProject(TScriptProject *P)
{
    if (FProject)
        FProject->Detach();
    FProject = P;
    if (FProject)
        FProject->Attach();
}

} // namespace vel::sdmain
