// The environment's named commands with their execute and update handlers.
#include "platform/designer/VerbRegistry.h"
#include "platform/rtl/SysUtils.h"
#include <QMap>
#include <mutex>

namespace vel {

namespace {
// Keeps one process-wide table of verbs under upper-case keys, so lookups ignore case while the
// listing gives names as registered. Each access to the map takes the lock, but Find hands out a
// copy of the verb, and its handlers run after the lock is released; a handler can therefore
// register or query verbs without deadlock.
struct TVerbTable {
    std::mutex Lock;
    QMap<QString, std::pair<QString, TVerb>> Verbs;  // upper-case name -> (name, verb)
};
TVerbTable &Table()
{
    // Never deleted, so the table remains usable while other statics are being destroyed.
    static TVerbTable *t = new TVerbTable;
    return *t;
}
bool Find(const QString &Name, TVerb &Verb)
{
    std::lock_guard lock(Table().Lock);
    auto it = Table().Verbs.find(Name.toUpper());
    if (it == Table().Verbs.end())
        return false;
    Verb = it->second;
    return true;
}
} // namespace

void RegisterVerb(const QString &Name, TVerb Verb)
{
    std::lock_guard lock(Table().Lock);
    Table().Verbs.insert(Name.toUpper(), {Name, std::move(Verb)});
}

void UnregisterVerb(const QString &Name)
{
    std::lock_guard lock(Table().Lock);
    Table().Verbs.remove(Name.toUpper());
}

bool IsVerbRegistered(const QString &Name)
{
    TVerb v;
    return Find(Name, v);
}

QStringList RegisteredVerbs()
{
    std::lock_guard lock(Table().Lock);
    QStringList names;
    for (const auto &e : Table().Verbs)
        names << e.first;
    return names;
}

TVerbState UpdateVerb(const QString &Name)
{
    TVerb v;
    if (!Find(Name, v))
        return 0;
    TVerbState state = vsVisible | vsEnabled;
    if (v.Update)
        v.Update(state);
    return state;
}

bool ExecuteVerb(const QString &Name)
{
    TVerb v;
    // The update handler runs before every execution. An enabled verb without an Execute handler
    // still returns true.
    if (!Find(Name, v) || !(UpdateVerb(Name) & vsEnabled))
        return false;
    if (v.Execute)
        v.Execute();
    return true;
}

} // namespace vel
