#pragma once
#include <QtGlobal>

namespace vel {

class TScriptRunner;
class TIdentListItem;

// What a name called many times resolved to: the routine of one runner's program,
// good while that runner's program generation stands (generations are unique in
// the process, so a runner made at a freed one's address never matches).
struct TBoundCall {
    const TScriptRunner *Runner = nullptr;
    quint64 Generation = 0;
    const TIdentListItem *Routine = nullptr;
};

} // namespace vel
