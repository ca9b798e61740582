#pragma once
// The far end of a serial line in the device tests: the pseudo-terminal peer of the
// serial tests (turnstile/sim/PtyPeer.h), whose slave side the component opens as its port.
#include "devices/drivers/DeviceEvents.h"
#include "platform/serial/Clock.h"
#include "platform/serial/ComPort.h"
#include "turnstile/sim/ControllerSimulator.h"
#include "turnstile/sim/PtyPeer.h"
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace vel::test {

using sim::WaitUntil;
// Processes events for a short while, for checks that nothing more arrives.
void Settle(int ms = 50);

using PtyPeer = sim::TPtyPeer;

// A port on the slave side of a peer, opened.
struct PtyLine {
    PtyPeer peer;
    TComPort port;
    ManualClock clock;
    explicit PtyLine(qint32 baud = 9600);
};

// Texts a component raised through OnLog and OnError.
struct Texts {
    QStringList Log;
    QStringList Errors;
    // Collects what device raises from now on.
    template <class Device>
    void From(Device &device)
    {
        device.OnLog = devices::TLogEvent::FromFunction([this](TObject *, const QString &s) { Log << s; });
        device.OnError = devices::TLogEvent::FromFunction([this](TObject *, const QString &s) { Errors << s; });
    }
};

} // namespace vel::test
