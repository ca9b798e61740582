// TBinProgThreadVarList: the machine states of threads other than the main one, by thread id.
#include "engine/interp/ThreadVarList.h"

namespace vel {

namespace {
// The library is loaded with the program, on its main thread.
const std::thread::id GMainThread = std::this_thread::get_id();
} // namespace

std::thread::id MainThreadId() { return GMainThread; }

TBinProgThreadVars *TBinProgThreadVarList::Find(std::thread::id id) const
{
    const auto it = FStates.find(id);
    return it == FStates.end() ? nullptr : it->second.get();
}

TBinProgThreadVars &TBinProgThreadVarList::Add(std::thread::id id)
{
    auto &slot = FStates[id];
    if (!slot) {
        slot = std::make_unique<TBinProgThreadVars>();
        slot->ThreadId = id;
    }
    return *slot;
}

void TBinProgThreadVarList::Remove(std::thread::id id) { FStates.erase(id); }

} // namespace vel
