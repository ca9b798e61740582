#pragma once
// What the door device and the switch device share of their line: the "$" and "#"
// packets (up to CR) on their port, and the monitor link wired to the device.
#include "devices/drivers/DeviceMonitor.h"
#include "turnstile/link/ComPort.h"
#include <QPointer>

namespace vel::devices {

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
