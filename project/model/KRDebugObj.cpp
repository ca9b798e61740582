// The script object "Debug": output to the attached debugger, a forced break, a session start.
#include "project/model/KRDebugObj.h"
#include "engine/registry/CompWrapper.h"
#include "engine/registry/NativeThunks.h"

namespace vel {

// Passes three script calls on to the attached debugger link and publishes the object that
// receives them as the script variable "Debug". KRDebugObjInitialize creates one instance, points
// the shared pointer at it, then registers the class, its methods and the variable's reader and
// writer. A script may redirect the shared pointer afterwards, so the instance made here is
// remembered separately for KRDebugObjFinalize.
IDebugApplicationLink *DebugApplicationLink = nullptr;
KRDebugObj::TDebugObject *Debug = nullptr;

namespace KRDebugObj {

VEL_PUBLISHED(TDebugObject) {}

void TDebugObject::Print(const QString &Output)
{
    if (DebugApplicationLink)
        DebugApplicationLink->DebugOutput(Output);
}

void TDebugObject::Break()
{
    if (DebugApplicationLink)
        DebugApplicationLink->CauseBreak();
}

void TDebugObject::StartSession()
{
    if (DebugApplicationLink)
        DebugApplicationLink->StartDebugSession();
}

} // namespace KRDebugObj

namespace {

using KRDebugObj::TDebugObject;

bool Registered = false;
// A Debug object a script put in place is the script's; ours is freed at the end.
TDebugObject *OwnDebug = nullptr;

Variant ReadDebug(TObject *, TArgs)
{
    return Variant(GetObjectDispatch(Debug));
}

void WriteDebug(TObject *, TArgs Args)
{
    if (Args.Count < 1)
        return;
    // A value of another class makes the cast null and raises before Debug is assigned, so a
    // failed assignment leaves the previous object in place.
    auto *object = dynamic_cast<TDebugObject *>(Disp2Object(Args[0].AsDispatch().Get()));
    if (!object)
        throw EInvalidCast(QStringLiteral("Debug: the value is not a debug object"));
    Debug = object;
}

} // namespace

void KRDebugObjInitialize()
{
    using KRDebugObj::TDebugObject;
    if (Registered)
        return;
    Registered = true;
    OwnDebug = new TDebugObject;
    Debug = OwnDebug;
    const TClass cls = TDebugObject::StaticClass();
    RegisterClassInScript(cls);
    RegisterNativeMethod<&TDebugObject::Print>(cls, QStringLiteral("Print"));
    RegisterNativeMethod<&TDebugObject::Break>(cls, QStringLiteral("Break"));
    RegisterNativeMethod<&TDebugObject::StartSession>(cls, QStringLiteral("StartSession"));
    RegisterVarFn(QStringLiteral("Debug"), &ReadDebug, &WriteDebug);
}

void KRDebugObjFinalize()
{
    if (!Registered)
        return;
    // The notification has to come before the delete, while OwnDebug still points to a live
    // object.
    NotifyObjectFreed(OwnDebug);
    delete OwnDebug;
    // Only a pointer to the instance just freed is cleared; a replacement set by a script stays.
    if (Debug == OwnDebug)
        Debug = nullptr;
    OwnDebug = nullptr;
    Registered = false;
}

} // namespace vel
