#include "PtyPeer.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {
int argc = 1;
char arg0[] = "device_drivers_tests";
char *argv[] = {arg0, nullptr};
QCoreApplication app(argc, argv);
} // namespace

namespace vel::test {

bool WaitUntil(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

PtyPeer::PtyPeer()
{
    char name[256] = {};
    if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    termios t{};
    ::tcgetattr(FSlave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(FSlave, TCSANOW, &t);
    ::tcgetattr(FMaster, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(FMaster, TCSANOW, &t);
    FSlavePath = QString::fromLocal8Bit(name);
    FNotifier = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Read(); });
}

PtyPeer::~PtyPeer()
{
    FNotifier.reset();
    ::close(FMaster);
    ::close(FSlave);
}

void PtyPeer::Send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FMaster, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            throw std::runtime_error("pty write failed");
        done += n;
    }
}

void PtyPeer::Read()
{
    char buf[4096];
    const ssize_t n = ::read(FMaster, buf, sizeof buf);
    if (n <= 0)
        return;
    const QByteArray block(buf, int(n));
    Received += block;
    if (OnBytes)
        OnBytes(block);
}

PtyLine::PtyLine(qint32 baud)
{
    port.SetPort(peer.SlavePath());
    port.BaudRate = baud;
}

} // namespace vel::test
