#pragma once
// The component tree's change count, for caches of what a name finds among owned components.
#include <QtGlobal>

namespace vel {

// Moves whenever a component is made or freed, renamed, reordered or changes owner:
// such a cache holds while it stands.
quint64 ComponentTreeEpoch();

} // namespace vel
