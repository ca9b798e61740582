#pragma once
// Window messages on Qt's event loop. A window handle is a small number from a
// handle table (never a pointer), so scripts may pass it around as a 32-bit
// integer; a handle whose window is gone is simply unknown, and a message posted
// to it is dropped when the loop reaches it.
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <functional>

namespace vel {

using HWND = quint32;          // 0 is no window
using WPARAM = qint64;
using LPARAM = qint64;
using LRESULT = qint64;

struct TMessage {
    quint32 Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// Message numbers the system uses.
constexpr quint32 WM_NULL = 0x0000;
constexpr quint32 WM_CLOSE = 0x0010;
constexpr quint32 WM_QUIT = 0x0012;
constexpr quint32 WM_TIMER = 0x0113;
constexpr quint32 WM_USER = 0x0400;
constexpr quint32 WM_APP = 0x8000;
// The class library's own control messages.
constexpr quint32 CM_BASE = 0xB000;
constexpr quint32 CM_RELEASE = CM_BASE + 33;

// Receives the messages of one window handle.
using TWndMethod = std::function<void(TMessage &)>;

// Makes a window handle whose messages go to `method`. With a guard object, the
// handle dies with it even if nobody deallocates it.
HWND AllocateHWnd(TWndMethod method, QObject *guard = nullptr);
void DeallocateHWnd(HWND handle);
bool IsWindow(HWND handle);

// Queues a message for the handle's window; false when the handle is unknown
// now. A message whose window is gone by the time the loop reaches it is
// dropped. Safe from any thread.
bool PostMessage(HWND handle, quint32 msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Calls the window at once and returns its result; 0 for an unknown handle.
// From another thread the call runs on the main thread and this one waits.
LRESULT SendMessage(HWND handle, quint32 msg, WPARAM wParam = 0, LPARAM lParam = 0);

// Number of messages posted and not yet delivered or dropped.
int PendingMessageCount();

// Runs a message handler, passing any escaping exception to the application's
// exception hook with `sender`: nothing escapes into Qt's event loop.
void SafeDispatch(QObject *sender, const std::function<void()> &call);

// Installed by the application object: handles an exception no handler caught.
using TExceptionHook = std::function<void(QObject *sender, std::exception_ptr)>;
void SetExceptionHook(TExceptionHook hook);

} // namespace vel
