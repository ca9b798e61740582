#pragma once
// The environment's command keys act from every window; a window that binds one of them to a
// command of its own (the browser's F2 renames) takes it first, as its own action list would.
class QEvent;
class QWidget;

namespace vel {

// For a shortcut override or a key press whose key is the shortcut of one of Window's enabled
// actions: accepts the override, or triggers the action. True when it took the event.
bool TakeOwnShortcut(QWidget *Window, QEvent *Event);

} // namespace vel
