#pragma once
// Script runs that another thread may stop. A stop signal that the main thread does not
// take in time (it is inside a script that never returns) interrupts them, so the program
// can then stop as it does when idle.
#include <functional>

namespace vel {

// One interruptible (a program, an engine) while it is listed. Interrupt asks the runs it
// has in progress to stop and says whether it had one; it is called on the watcher's
// thread under the list's lock, so the destructor waits for a call in progress.
class TRunInterrupt {
public:
    explicit TRunInterrupt(std::function<bool()> Interrupt);
    ~TRunInterrupt();
    TRunInterrupt(const TRunInterrupt &) = delete;
    TRunInterrupt &operator=(const TRunInterrupt &) = delete;

private:
    friend int InterruptScriptRuns();
    std::function<bool()> FInterrupt;
};

// Interrupts every listed run in progress; the number of interruptibles that had one.
// Any thread.
int InterruptScriptRuns();
// How many interruptibles InterruptScriptRuns found running since the process started.
int InterruptedScriptRuns();

} // namespace vel
