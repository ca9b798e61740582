#pragma once
// Notifier broadcasts: registered notifiers receive a code and two values.
// The IDE and the external-run watcher listen for script errors this way.
#include <QString>
#include <functional>

namespace vel {

class TPersistent;

// Code of script errors; the value is a TScriptErrorInfo, the flag 0 for the
// first announcement and 1 when the script continues.
inline constexpr int ScriptErrorNotifyCode = 2061;
// Codes of the IDE state and of a destroyed component (the value is the component).
inline constexpr int IDEStateNotifyCode = 2062;
inline constexpr int ComponentDestroyedNotifyCode = 2063;

using TNotifierProc = std::function<void(TPersistent *Sender, int Code, const void *Value, int Flag)>;

// Returns the notifier's cookie for UnregisterNotifier.
int RegisterNotifier(TNotifierProc Proc);
void UnregisterNotifier(int Cookie);
void BroadCastToNotifiers(TPersistent *Sender, int Code, const void *Value, int Flag);

} // namespace vel
