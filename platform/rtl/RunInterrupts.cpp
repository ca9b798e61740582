// The list of interruptible script runs and the interrupt that asks each to stop.
#include "platform/rtl/RunInterrupts.h"
#include <QSet>
#include <atomic>
#include <mutex>

namespace vel {

namespace {

std::mutex &ListLock()
{
    // The mutex is allocated once and never freed, so interruptibles destroyed during static
    // destruction can still lock it.
    static auto *lock = new std::mutex;
    return *lock;
}

QSet<TRunInterrupt *> &List()
{
    static auto *list = new QSet<TRunInterrupt *>;
    return *list;
}

std::atomic<int> GInterrupted{0};

} // namespace

TRunInterrupt::TRunInterrupt(std::function<bool()> Interrupt) : FInterrupt(std::move(Interrupt))
{
    std::lock_guard lock(ListLock());
    List().insert(this);
}

TRunInterrupt::~TRunInterrupt()
{
    std::lock_guard lock(ListLock());
    List().remove(this);
}

int InterruptScriptRuns()
{
    // The lock is held across every callback, so a callback that creates or destroys a
    // TRunInterrupt would block on it.
    std::lock_guard lock(ListLock());
    int n = 0;
    for (TRunInterrupt *r : std::as_const(List()))
        if (r->FInterrupt && r->FInterrupt())
            ++n;
    // The total adds up over calls: one interruptible found running by two calls counts twice.
    GInterrupted.fetch_add(n, std::memory_order_acq_rel);
    return n;
}

int InterruptedScriptRuns() { return GInterrupted.load(std::memory_order_acquire); }

} // namespace vel
