/*
 * Keeps two sets of registered names and a log of the calls made on them, so that tests can check
 * both what is registered now and in which order packages registered and unregistered it.
 */
#include "TestRegistry.h"
#include <algorithm>
#include <set>

namespace veltest {

namespace {
// A name added twice is held once and goes with the first removal, though the log shows each call.
std::set<std::string> gItems, gProcs;
}

std::vector<std::string> &Calls()
{
    // Created on first use, so it exists even for a call made during static initialisation.
    static std::vector<std::string> calls;
    return calls;
}

void RegisterItemClass(const std::string &name)
{
    gItems.insert(name);
    Calls().push_back("+item:" + name);
}

void UnregisterItemClass(const std::string &name)
{
    gItems.erase(name);
    Calls().push_back("-item:" + name);
}

void RegisterProc(const std::string &name)
{
    gProcs.insert(name);
    Calls().push_back("+proc:" + name);
}

void UnregisterProc(const std::string &name)
{
    gProcs.erase(name);
    Calls().push_back("-proc:" + name);
}

bool ItemClassRegistered(const std::string &name) { return gItems.count(name) > 0; }
bool ProcRegistered(const std::string &name) { return gProcs.count(name) > 0; }

} // namespace veltest
