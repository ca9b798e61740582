#pragma once
// What the door device and the switch device share of their line: the "$" and "#"
// packets (up to CR) on their port, and the monitor link wired to the device.
#include "devices/drivers/DeviceMonitor.h"
#include "platform/serial/Clock.h"
#include "platform/serial/ComPort.h"
#include <QPointer>

namespace vel::devices {

// The texts both devices log their line with.
inline const QString PortNotReady = QStringLiteral("Порт не открыт или не назначен");
inline const QString SentPrefix = QStringLiteral("%Отправлено на порт% ");
inline const QString ReadPrefix = QStringLiteral("%Считано с порта% ");

class TControllerDeviceLine {
public:
    using TText = std::function<void(const QString &text)>;
    struct THandlers {
        // A packet with its start character, from the port or read by the monitor server.
        TText ProtocolIn;
        TText Log;
        TText Error;
        // Status lines the monitor client reads from its server.
        std::function<void(const std::array<QString, 7> &fields)> Status;
        // Whether a socket error is the device's to report (it has an error handler).
        std::function<bool()> ReportsErrors;
    };

    // Without packets while designing: nothing is read then.
    TControllerDeviceLine(bool designing, THandlers handlers);

    TComPort *Port() const { return FPort; }
    // Both packets read from this port from now on.
    void SetPort(TComPort *port);
    bool PortReady() const { return FPort && FPort->Connected(); }
    TDeviceMonitor &Monitor() { return FMonitor; }
    const TDeviceMonitor &Monitor() const { return FMonitor; }

    // A monitor client hands every packet on to its server, whose device acts on it:
    // true when it did (a failure goes to the error handler, after code).
    bool HandedToServer(const QString &packet, bool connected, const QString &code);
    // What a device does with a packet it acts on: "$" and "#" packets to their readers,
    // then a first pass of the request timer when it was idle (it runs until the list is empty).
    static void ActOn(const QString &packet, const TText &dollar, const TText &hash, TClockTimer *timer,
                      const std::function<void()> &pass);

private:
    THandlers FHandlers;
    QPointer<TComPort> FPort;
    std::unique_ptr<TComDataPacket> FDollar;
    std::unique_ptr<TComDataPacket> FHash;
    TDeviceMonitor FMonitor;
};

// Publishes the monitor link of a device class (Server, Port, RemoutDevice).
template <typename C> void PublishMonitorLink(TClassBuilder<C> &p)
{
    p.Property("Server", &C::Server, &C::SetServer);
    p.Property("Port", &C::Port, &C::SetPort).Default(0);
    p.Property("RemoutDevice", &C::RemoutDevice, &C::SetRemoutDevice).Default(TConState::velNone);
}

} // namespace vel::devices
