#pragma once
// Stops the untraced runs of one interpreter, which hear no line events, each time a
// period passes: the fuzz targets' bound on a run's time.
#include "engine/interp/Interpreter.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vel::fuzz {

class TWatchdog {
public:
    TWatchdog(TInterpreter &interp, std::chrono::milliseconds period)
        : FThread([this, &interp, period] {
              std::unique_lock lock(FLock);
              while (!FDone)
                  if (!FWake.wait_for(lock, period, [this] { return FDone; })) {
                      Fired = true;
                      interp.RequestStopAll();
                  }
          })
    {
    }
    ~TWatchdog()
    {
        {
            std::lock_guard lock(FLock);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TWatchdog(const TWatchdog &) = delete;
    TWatchdog &operator=(const TWatchdog &) = delete;

    std::atomic<bool> Fired = false;

private:
    std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    std::thread FThread;
};

} // namespace vel::fuzz
