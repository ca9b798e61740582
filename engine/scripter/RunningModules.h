#pragma once
// The table behind running-module handles (StandaloneRun.h): a child run as the
// handle table holds it.
#include "engine/scripter/StandaloneRun.h"
#include <memory>

namespace vel {

class TChildRun {
public:
    virtual ~TChildRun() = default;
    virtual bool Running() const = 0;
    virtual void Terminate() = 0;  // SIGTERM now, SIGKILL after the grace period
    virtual TRunOutcome Outcome() const = 0;
    virtual QString EndText() const = 0;
};

TRunningModule AddChildRun(std::shared_ptr<TChildRun> Run);

} // namespace vel
