#pragma once
// The machine states of threads other than the process's main thread, by
// thread id. The caller holds the program's lock around every operation.
#include "engine/interp/ThreadVars.h"
#include <map>
#include <memory>

namespace vel {

class TBinProgThreadVarList {
public:
    TBinProgThreadVars *Find(std::thread::id id) const;
    TBinProgThreadVars &Add(std::thread::id id);
    void Remove(std::thread::id id);
    int Count() const { return int(FStates.size()); }
    template <class F>
    void ForEach(F &&f) const
    {
        for (const auto &[id, state] : FStates)
            f(*state);
    }

private:
    std::map<std::thread::id, std::unique_ptr<TBinProgThreadVars>> FStates;
};

// The id of the process's main thread.
std::thread::id MainThreadId();

} // namespace vel
