// Window messages on Qt's event loop through a handle table of small numbers.
#include "platform/forms/Messages.h"
#include "platform/rtl/SysUtils.h"
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <atomic>

namespace vel {
namespace {

// Gives code numeric window handles whose messages arrive through Qt's event loop. A mutex-guarded
// table maps each handle to a method and an optional guard object. A posted message becomes a Qt
// event for one dispatcher object in the application's thread, while a sent one runs there at
// once, with the caller waiting if it is on another thread. Both end in Deliver, which looks the
// handle up again at that moment and runs the method inside SafeDispatch, so a handler's exception
// goes to the hook or the log.
struct WindowEntry {
    TWndMethod Method;
    QPointer<QObject> Guard;
    bool Guarded = false;
};

class HandleTable {
public:
    HWND Add(TWndMethod method, QObject *guard)
    {
        QMutexLocker lock(&FLock);
        // Handles are never reused, so a stale one cannot reach a new window.
        do {
            ++FLast;
        } while (FLast == 0 || FEntries.contains(FLast));
        // Whether a guard was given is stored separately, because a QPointer whose object has died
        // reads the same as one that was never set.
        FEntries.insert(FLast, WindowEntry{std::move(method), guard, guard != nullptr});
        return FLast;
    }
    void Remove(HWND handle)
    {
        QMutexLocker lock(&FLock);
        FEntries.remove(handle);
    }
    // The live method of a handle, or an empty one.
    TWndMethod Find(HWND handle)
    {
        QMutexLocker lock(&FLock);
        auto it = FEntries.find(handle);
        if (it == FEntries.end())
            return {};
        // A dead guard is noticed only here: the entry stays in the table until the next lookup of
        // its handle.
        if (it->Guarded && it->Guard.isNull()) {
            FEntries.erase(it);
            return {};
        }
        // Returns a copy, so the handler runs after the lock is released. FLock is not recursive:
        // a handler that allocated or posted while it was held would deadlock.
        return it->Method;
    }

private:
    QMutex FLock;
    QHash<HWND, WindowEntry> FEntries;
    HWND FLast = 0;
};

HandleTable &Handles()
{
    static HandleTable table;
    return table;
}

std::atomic<int> GPending{0};

TExceptionHook &ExceptionHook()
{
    static TExceptionHook hook;
    return hook;
}

const QEvent::Type MessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(HWND handle, const TMessage &message) : QEvent(MessageEventType), Handle(handle), Message(message) {}
    HWND Handle;
    TMessage Message;
};

LRESULT Deliver(HWND handle, TMessage &message)
{
    TWndMethod method = Handles().Find(handle);
    if (!method)
        return 0;
    SafeDispatch(nullptr, [&] { method(message); });
    return message.Result;
}

// Lives on the main thread and delivers the posted messages.
class MessageDispatcher : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() != MessageEventType)
            return QObject::event(e);
        auto *m = static_cast<MessageEvent *>(e);
        // Counted down before delivery, so a handler asking for the pending count does not see its
        // own message. Messages for vanished windows pass here too.
        --GPending;
        Deliver(m->Handle, m->Message);
        return true;
    }
};

MessageDispatcher *Dispatcher()
{
    static QPointer<MessageDispatcher> dispatcher;
    static QMutex lock;
    QMutexLocker locker(&lock);
    if (dispatcher.isNull()) {
        auto *app = QCoreApplication::instance();
        if (!app)
            throw EInvalidOperation(QStringLiteral("No application object for the message loop"));
        dispatcher = new MessageDispatcher;
        // The order matters: moveToThread refuses an object that has a parent, and setParent
        // refuses a parent living in another thread.
        dispatcher->moveToThread(app->thread());
        // Freed with the application object; the next one gets a new dispatcher.
        dispatcher->setParent(app);
    }
    return dispatcher.data();
}

} // namespace

HWND AllocateHWnd(TWndMethod method, QObject *guard)
{
    return Handles().Add(std::move(method), guard);
}

void DeallocateHWnd(HWND handle)
{
    if (handle)
        Handles().Remove(handle);
}

bool IsWindow(HWND handle)
{
    return handle && bool(Handles().Find(handle));
}

bool PostMessage(HWND handle, quint32 msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(handle))
        return false;
    // Raised before the event is queued, since the main thread may take the event and count it
    // down before postEvent returns here.
    ++GPending;
    QCoreApplication::postEvent(Dispatcher(), new MessageEvent(handle, TMessage{msg, wParam, lParam, 0}));
    return true;
}

LRESULT SendMessage(HWND handle, quint32 msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    MessageDispatcher *dispatcher = Dispatcher();
    // A blocking queued call to the current thread would wait for itself forever, so the same
    // thread delivers directly.
    if (QThread::currentThread() == dispatcher->thread())
        return Deliver(handle, message);
    LRESULT result = 0;
    QMetaObject::invokeMethod(dispatcher, [&] { result = Deliver(handle, message); }, Qt::BlockingQueuedConnection);
    return result;
}

int PendingMessageCount()
{
    return GPending.load();
}

void SafeDispatch(QObject *sender, const std::function<void()> &call)
{
    try {
        call();
    } catch (...) {
        if (ExceptionHook()) {
            ExceptionHook()(sender, std::current_exception());
            return;
        }
        // No application object to tell: the log is all that is left.
        try {
            // Rethrown only to sort the exception by type, so that the text of a std::exception
            // reaches the log.
            throw;
        } catch (const std::exception &e) {
            qWarning("Unhandled exception in a message handler: %s", e.what());
        } catch (...) {
            qWarning("Unhandled exception in a message handler");
        }
    }
}

void SetExceptionHook(TExceptionHook hook)
{
    ExceptionHook() = std::move(hook);
}

} // namespace vel
