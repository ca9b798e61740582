#pragma once
// The script object "Debug": output to the attached script debugger, a forced break and
// the start of a debug session. Without an attached debugger every call does nothing.
#include "platform/vcl/Published.h"

namespace vel {

// What the object needs of the debug application the script host connects to.
class IDebugApplicationLink {
public:
    virtual ~IDebugApplicationLink() = default;
    virtual void DebugOutput(const QString &Text) = 0;
    virtual void CauseBreak() = 0;
    virtual void StartDebugSession() = 0;
};
// Set by the script host while a debugger is attached; nullptr otherwise.
extern IDebugApplicationLink *DebugApplicationLink;

// Its own namespace: the engine's in-process debugger has a class of the same name.
namespace KRDebugObj {

class TDebugObject : public TPersistent {
    VEL_CLASS(TDebugObject, TPersistent)

public:
    void Print(const QString &Output);
    void Break();
    void StartSession();
};

} // namespace KRDebugObj

// The process-wide instance (scripts may replace it through the variable "Debug").
extern KRDebugObj::TDebugObject *Debug;

// Makes "Debug" and its three methods known to scripts; creates Debug. Runs once.
void KRDebugObjInitialize();
void KRDebugObjFinalize();

} // namespace vel
