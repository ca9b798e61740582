/*
 * Checks message delivery to window handles. Posted messages wait until the main thread's loop
 * runs, while sent ones are handled within the call and return the handler's result. Target owns a
 * handle whose handler records each message and answers WParam + LParam, and Pump runs the loop
 * once over what is pending. A test releases its handle explicitly unless it is checking what
 * happens when the guard object dies first.
 */
#include "platform/forms/Messages.h"
#include "platform/rtl/SysUtils.h"
#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using namespace vel;

namespace {

struct Target : QObject {
    QList<TMessage> Received;
    // The handler captures this, and the object is also passed as the handle's guard, so
    // destroying a Target invalidates its handle.
    HWND Handle = AllocateHWnd([this](TMessage &m) { Received << m; m.Result = m.WParam + m.LParam; }, this);
};

void Pump()
{
    QCoreApplication::processEvents();
}

} // namespace

TEST(Messages, PostedMessagesArriveInOrderFromTheLoop)
{
    Target t;
    ASSERT_TRUE(PostMessage(t.Handle, WM_USER + 0x64, 1, 2));
    ASSERT_TRUE(PostMessage(t.Handle, WM_USER + 0x65, 3, 4));
    EXPECT_TRUE(t.Received.isEmpty()) << "posting must not deliver at once";
    Pump();
    ASSERT_EQ(t.Received.size(), 2);
    EXPECT_EQ(t.Received[0].Msg, 0x0464u);
    EXPECT_EQ(t.Received[1].Msg, 0x0465u);
    EXPECT_EQ(t.Received[1].LParam, 4);
    DeallocateHWnd(t.Handle);
}

TEST(Messages, MessageForAFreedTargetIsDropped)
{
    auto *t = new Target;
    const HWND handle = t->Handle;
    ASSERT_TRUE(PostMessage(handle, WM_USER, 0, 0));
    delete t;                 // guard gone, nobody deallocated
    Pump();                   // must not touch the freed object
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessage(handle, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(handle, WM_USER, 1, 1), 0);
    // The message must leave the queue, not just be skipped.
    EXPECT_EQ(PendingMessageCount(), 0);
}

TEST(Messages, DeallocatedHandleDropsQueuedMessagesAndIsNeverReused)
{
    Target t;
    const HWND old = t.Handle;
    PostMessage(old, WM_USER, 0, 0);
    DeallocateHWnd(old);
    // Allocated while the old message is still queued; a reused handle value would deliver it
    // here.
    Target other;
    EXPECT_NE(other.Handle, old);
    Pump();
    EXPECT_TRUE(t.Received.isEmpty());
    EXPECT_TRUE(other.Received.isEmpty());
    DeallocateHWnd(other.Handle);
}

TEST(Messages, SendIsSynchronousAndReturnsTheResult)
{
    Target t;
    EXPECT_EQ(SendMessage(t.Handle, 1124, 40, 2), 42);
    EXPECT_EQ(t.Received.size(), 1);
    DeallocateHWnd(t.Handle);
}

TEST(Messages, OtherThreadsPostAndSendThroughTheMainThread)
{
    Target t;
    LRESULT sent = 0;
    Qt::HANDLE handlerThread = nullptr;
    HWND probe = AllocateHWnd([&](TMessage &m) { handlerThread = QThread::currentThreadId(); m.Result = 7; });
    QThread *worker = QThread::create([&] {
        PostMessage(t.Handle, WM_USER + 1, 0, 0);
        sent = SendMessage(probe, WM_USER + 2, 0, 0);
    });
    worker->start();
    // The worker's send blocks until the main thread handles it, so the main thread must keep its
    // loop going; waiting for the worker directly would deadlock.
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    delete worker;
    Pump();
    EXPECT_EQ(sent, 7);
    EXPECT_EQ(handlerThread, QThread::currentThreadId());
    EXPECT_EQ(t.Received.size(), 1);
    DeallocateHWnd(probe);
    DeallocateHWnd(t.Handle);
}

TEST(Messages, ExceptionInAHandlerGoesToTheHookNotIntoTheLoop)
{
    QString caught;
    SetExceptionHook([&](QObject *, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception &ex) {
            caught = ex.Message();
        }
    });
    HWND h = AllocateHWnd([](TMessage &) { throw EInvalidOperation(QStringLiteral("boom")); });
    PostMessage(h, WM_USER);
    Pump();
    EXPECT_EQ(caught, QStringLiteral("boom"));
    // The hook refers to a local variable, so it must be removed before the test returns.
    SetExceptionHook({});
    DeallocateHWnd(h);
}
