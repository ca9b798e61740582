#pragma once
// Shared pieces of the turnstile tests: recorders of component
// events, and a connector on a real peer (pseudo-terminal or loopback TCP).
#include "turnstile/link/ControllerLine.h"
#include "turnstile/DeviceConnector.h"
#include "turnstile/sim/ControllerSimulator.h"
#include <QStringList>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace vel::test {

// Texts a component raised through OnLog, OnError and OnGetData.
struct TextLog {
    QStringList Log;
    QStringList Errors;
    QStringList Data;
    bool HasLog(const QString &text) const { return Log.contains(text); }
    bool LogStartsWith(const QString &prefix) const;
};

void Record(TDeviceConnector &connector, TextLog &log);

// A connector with a manual clock on a serial pseudo-terminal whose far end is a simulator.
struct SerialLink {
    ManualClock clock;
    TComPort port;
    TDeviceConnector connector{nullptr, &clock};
    sim::TControllerSimulator controller;
    TextLog texts;

    SerialLink();
};

// A connector with a manual clock on a TCP server listening on a free loopback port.
struct NetLink {
    ManualClock clock;
    TWSocketServer server;
    TDeviceConnector connector{nullptr, &clock};
    TextLog texts;

    explicit NetLink(const QStringList &allowedPeers = {});
    quint16 Port() const { return server.ListeningPort(); }
    // A controller connected from the given loopback address (e.g. "127.0.0.2").
    std::unique_ptr<sim::TControllerSimulator> Controller(const QString &address);
};

} // namespace vel::test

#include "turnstile/TurnstileDriver.h"

namespace vel::test {

// A driver on a serial link, with a stub in place of the pass database: decisions come
// from Answers (by decision index; missing index: AResult left alone), display texts
// from Mess; every status report and decision request is recorded.
struct DriverRig : SerialLink {
    TTurnStylerDeviceD24 driver{nullptr, &clock};
    QStringList Reports; // "NAME|IP|Device|Type|Card|Status1|Status2"
    QStringList Asked;   // "index:status:card"
    QStringList Errors;
    QStringList Logs;
    QHash<int, QVariant> Answers{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}};
    QString Mess;
    std::function<void(int index)> DuringDecision;

    DriverRig();
    // Sends a controller line and waits until the driver has read it.
    void Line(const QString &startAndBody);
    void Tick(int passes = 1) { clock.Advance(qint64(passes) * TTurnStylerDeviceD24::StackInterval); }
    QStringList ReportsNamed(const QString &name) const;
    QString LastStatus(const QString &name) const;
    // Makes the controller's display width known (ping, HW reply).
    void KnowDisplay(const QString &dev, const QString &gx = QStringLiteral("N20x4"));
    // Makes the driver the monitor server on 127.0.0.1 at port (0: a free one); whether it listens.
    bool ServeMonitor(int port = 0)
    {
        driver.SetRemoutDevice(TConState::velServer);
        driver.SetMonitorAddress(QStringLiteral("127.0.0.1"));
        driver.SetPort(port);
        return driver.Connected();
    }
};

} // namespace vel::test
