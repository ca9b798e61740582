#pragma once
// A debugger on its own thread, in the test: it hears the programs' reports
// through a TDSDebuggerLink and acts on the program while the script's thread
// (the test's main thread) is stopped.
#include "engine/debug/Dcdscript.h"
#include "platform/testing/Waits.h"
#include <gtest/gtest.h>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vel::test {

struct TStop {
    TDSUnit *Unit = nullptr;
    qint32 Line = 0;
    QString Exception;  // empty for a breakpoint stop
};

class TTestDebuggerLink : public TDSDebuggerLink {
public:
    bool Running = true;
    bool AttachOnAdd = true;
    bool Connect() override { return Running; }
    void Disconnect() override {}
    void AddDelphiProject(TDSProjectRun *P) override
    {
        Program = P;
        if (AttachOnAdd)
            P->ConnectDebugger();
    }
    void ConnectDebuggerToProject(TDSProjectRun *) override {}
    void ProjectOnBreakPoint(TDSProjectRun *, TDSUnit *U, qint32 Line) override { Push({U, Line, {}}); }
    void ProjectOnClose(TDSProjectRun *) override {}
    void RemoveDelphiProject(TDSProjectRun *) override { Program = nullptr; }
    void ProjectOnException(TDSProjectRun *P, const QString &M, TDSUnit *U, qint32 Line) override
    {
        Push({U, Line, M});
        if (OnErrorReported)
            OnErrorReported(P);
    }
    void CloseProject(TDSProjectRun *) override {}

    // Waits for the next stop (the script's thread is then suspended). None in time fails
    // the test and gives Line -2; What names the stop awaited.
    TStop NextStop(const char *What = "the program's next stop")
    {
        std::unique_lock lock(FLock);
        if (!FCond.wait_for(lock, std::chrono::milliseconds(StepWaitMs), [this] { return !FStops.empty(); })) {
            ADD_FAILURE() << "waited " << StepWaitMs << " ms for " << What << "; it did not come";
            return {nullptr, -2, {}};
        }
        TStop s = FStops.front();
        FStops.pop_front();
        return s;
    }
    // Ends a wait that no stop will end (the run is over): NextStop gives Line -1.
    void Finish() { Push({nullptr, -1, {}}); }
    void Drain()
    {
        std::lock_guard lock(FLock);
        FStops.clear();
    }
    TDSProjectRun *Program = nullptr;
    // Runs inside the error report, before it returns to the stopped program.
    std::function<void(TDSProjectRun *)> OnErrorReported;

private:
    void Push(TStop S)
    {
        {
            std::lock_guard lock(FLock);
            FStops.push_back(S);
        }
        FCond.notify_all();
    }
    std::mutex FLock;
    std::condition_variable FCond;
    std::deque<TStop> FStops;
};

// The program the debugger tests stop in; lines counted from 0.
inline const QString Program = QStringLiteral(
    "var g;\n"                  // 0
    "procedure Inner(n);\n"     // 1
    "var loc;\n"                // 2
    "begin\n"                   // 3
    "  loc := n * 2;\n"         // 4
    "  g := g + loc;\n"         // 5
    "  g := g + 0;\n"           // 6
    "end;\n"                    // 7
    "begin\n"                   // 8
    "  g := 255;\n"             // 9
    "  Inner(3);\n"             // 10
    "  g := g + 1;\n"           // 11
    "end.");                    // 12

} // namespace vel::test
