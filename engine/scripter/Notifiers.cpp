// Notifier broadcasts: registration and the broadcast of a code with two values (script errors
// among them).
#include "engine/scripter/Notifiers.h"
#include <QList>
#include <QPair>
#include <mutex>

namespace vel {

namespace {

struct TNotifierList {
    std::mutex Lock;
    int LastCookie = 0;
    QList<QPair<int, TNotifierProc>> Procs;
};

// Never destroyed: items unregister from the unload of libraries finalised after this one's
// function-local statics are gone.
TNotifierList &Notifiers()
{
    static TNotifierList *list = new TNotifierList;
    return *list;
}

} // namespace

int RegisterNotifier(TNotifierProc Proc)
{
    TNotifierList &n = Notifiers();
    std::lock_guard lock(n.Lock);
    n.Procs.append({++n.LastCookie, std::move(Proc)});
    return n.LastCookie;
}

void UnregisterNotifier(int Cookie)
{
    TNotifierList &n = Notifiers();
    std::lock_guard lock(n.Lock);
    n.Procs.removeIf([Cookie](const auto &p) { return p.first == Cookie; });
}

void BroadCastToNotifiers(TPersistent *Sender, int Code, const void *Value, int Flag)
{
    // A copy: a notifier may register or unregister while it is told.
    QList<QPair<int, TNotifierProc>> procs;
    {
        TNotifierList &n = Notifiers();
        std::lock_guard lock(n.Lock);
        procs = n.Procs;
    }
    for (const auto &p : procs)
        p.second(Sender, Code, Value, Flag);
}

} // namespace vel
