/*
 * Keeps Qt events running for a set time and points a serial port at a pseudo-terminal's slave
 * side.
 */
#include "PtyPeer.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace vel::test {

void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

PtyLine::PtyLine(qint32 baud)
{
    port.SetPort(peer.SlavePath());
    port.BaudRate = baud;
}

} // namespace vel::test
