#pragma once
// A few window routines and constants for scripts. SendMessage reaches only the
// windows of this process, by the handles of our handle table.
#include "platform/forms/Messages.h"

namespace vel {

class TStrings;
class TWinControl;

// The control whose window handle this is, among the screen's forms and their controls.
TWinControl *FindControlByHandle(HWND Handle);
// Stops repainting the window until it is unlocked with 0; one window at a time (false
// when another is locked or the handle is unknown).
bool LockWindowUpdate(HWND Handle);
// Adds the family name of every font the screen offers.
void GetFontNames(TStrings *AStrings);

// Registered when the library loads and never removed; the routine is there for tests.
void RegisterWinImp();

} // namespace vel
