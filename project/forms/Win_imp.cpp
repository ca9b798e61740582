// Window routines and constants for scripts: SendMessage within this process, LockWindowUpdate,
// font names.
#include "project/forms/Win_imp.h"
#include "engine/registry/NativeThunks.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Screen.h"
#include "platform/rtl/StringList.h"
#include <QFontDatabase>
#include <QPointer>

namespace vel {
namespace {

// Gives scripts window messages, a repaint lock and font names by wrapping the platform's own
// routines. A handle is turned into a control by searching the screen's forms depth first, each
// control before its children. The lock is one shared pointer, so a window must be unlocked with 0
// before the next can be locked.
TWinControl *FindIn(TWinControl *Control, HWND Handle)
{
    if (Control->HandleAllocated() && Control->Handle() == Handle)
        return Control;
    for (TControl *c : Control->ControlList())
        if (auto *w = dynamic_cast<TWinControl *>(c))
            if (TWinControl *found = FindIn(w, Handle))
                return found;
    return nullptr;
}

// A QPointer turns null when its control is destroyed, so a locked window that goes away does not
// block later locks.
QPointer<TWinControl> gLocked;

qint32 ScriptSendMessage(quint32 Window, quint32 Msg, qint32 WParam, qint32 LParam)
{
    return qint32(SendMessage(Window, Msg, WParam, LParam));
}

bool ScriptLockWindowUpdate(quint32 Window)
{
    return LockWindowUpdate(Window);
}

} // namespace

TWinControl *FindControlByHandle(HWND Handle)
{
    if (!Handle || !IsWindow(Handle) || !TScreenRef::Exists())
        return nullptr;
    for (TCustomForm *f : Screen->FormList())
        if (TWinControl *found = FindIn(f, Handle))
            return found;
    return nullptr;
}

bool LockWindowUpdate(HWND Handle)
{
    if (!Handle) {
        // Unlocking when nothing is locked, or when the peer is gone, still succeeds.
        if (gLocked && gLocked->Peer())
            gLocked->Peer()->setUpdatesEnabled(true);
        gLocked = nullptr;
        return true;
    }
    // Locks do not nest: even the window already locked is refused.
    if (gLocked)
        return false;
    TWinControl *control = FindControlByHandle(Handle);
    if (!control)
        return false;
    gLocked = control;
    // A control without a peer is still recorded as locked, so it holds the lock though no
    // painting is switched off.
    if (control->Peer())
        control->Peer()->setUpdatesEnabled(false);
    return true;
}

void GetFontNames(TStrings *AStrings)
{
    if (!AStrings)
        return;
    for (const QString &family : QFontDatabase::families())
        AStrings->Add(family);
}

void RegisterWinImp()
{
    // The initializer of a local static runs once, so calls after the one made at load do nothing.
    static const bool done = [] {
        RegisterNativeProc<&ScriptSendMessage>("SendMessageA");
        RegisterNativeProc<&ScriptSendMessage>("SendMessageW");
        RegisterNativeProc<&ScriptSendMessage>("SendMessage");
        RegisterNativeProc<&GetFontNames>("GetFontNames");
        RegisterNativeProc<&ScriptLockWindowUpdate>("LOCKWINDOWUPDATE");
        RegisterConst("EM_UNDO", Variant(199));
        RegisterConst("EM_CANUNDO", Variant(198));
        RegisterConst("EM_EXLINEFROMCHAR", Variant(1078));
        RegisterConst("EM_LINEINDEX", Variant(187));
        RegisterConst("HELP_CONTENTS", Variant(3));
        RegisterConst("HELP_PARTIALKEY", Variant(261));
        RegisterConst("HELP_HELPONHELP", Variant(4));
        return true;
    }();
    (void)done;
}

namespace {
struct WinImpUnit {
    WinImpUnit() { RegisterWinImp(); }
} gUnit;
} // namespace

} // namespace vel
