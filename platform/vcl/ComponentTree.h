#pragma once
// The component tree's change count, for caches of what a name finds among owned components.
#include <QtGlobal>
#include <atomic>

namespace vel {

// Moves whenever a component is made or freed, renamed, reordered or changes owner:
// such a cache holds while it stands.
quint64 ComponentTreeEpoch();

namespace detail {
extern std::atomic<quint64> gMemberSiteEpoch;
}

// Moves with ComponentTreeEpoch, with every change of the script registrations and with
// every change of a script runner's named or global items: what a member call site
// found through all three holds while this one number stands.
inline quint64 MemberSiteEpoch()
{
    return detail::gMemberSiteEpoch.load(std::memory_order_acquire);
}
inline void MoveMemberSiteEpoch()
{
    detail::gMemberSiteEpoch.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace vel
