#pragma once
// Shared pieces of the turnstile tests: the application object, recorders of component
// events, and a connector on a real peer (pseudo-terminal or loopback TCP).
#include "turnstile/ControllerLine.h"
#include "turnstile/UConnector.h"
#include "turnstile/sim/ControllerSimulator.h"
#include <QStringList>
#include <memory>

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
