// A class registration held for the whole process: an engine or a debug manager registers once,
// and a later call does nothing until the registration is revoked.
#pragma once
#include "platform/com/ClassFactory.h"
#include <mutex>

namespace vel {

class TProcessRegistration {
public:
    void Register(const TGUID &clsid, ObjectCreator create, const QString &progId = {})
    {
        std::lock_guard lock(FLock);
        if (!FRegistration.IsRegistered())
            FRegistration = ClassRegistration(clsid, std::move(create), progId);
    }
    void Revoke()
    {
        std::lock_guard lock(FLock);
        FRegistration.Revoke();
    }

private:
    std::mutex FLock;
    ClassRegistration FRegistration;
};

} // namespace vel
