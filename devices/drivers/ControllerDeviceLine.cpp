// TControllerDeviceLine: the "$" and "#" packets of the door and switch devices on their port, and
// the monitor link wired to them.
#include "devices/drivers/ControllerDeviceLine.h"
#include "devices/drivers/DeviceCodes.h"
#include "turnstile/link/ControllerLine.h"
#include "platform/vcl/Boundary.h"

namespace vel::devices {

// Joins two sources of packets, the device's port and the monitor server, into the one ProtocolIn
// handler. Two readers on the same port pick out the packets starting with $ and #, and the start
// character is put back in front so that ActOn can choose the reader by it. HandedToServer lets a
// device pass a packet on instead of acting on it. While designing there are no port readers, but
// the monitor is still wired.
TControllerDeviceLine::TControllerDeviceLine(bool designing, THandlers handlers) : FHandlers(std::move(handlers))
{
    if (!designing) {
        FDollar = std::make_unique<TComDataPacket>(QByteArray("$"), QByteArray("\r"));
        FHash = std::make_unique<TComDataPacket>(QByteArray("#"), QByteArray("\r"));
        FDollar->OnPacket = [this](const QByteArray &p) { FHandlers.ProtocolIn(u'$' + FromWire(p)); };
        FHash->OnPacket = [this](const QByteArray &p) { FHandlers.ProtocolIn(u'#' + FromWire(p)); };
    }
    FMonitor.OnServerRead = [this](const QString &packet) { FHandlers.ProtocolIn(packet); };
    FMonitor.OnLog = [this](const QString &t) { FHandlers.Log(t); };
    FMonitor.OnError = [this](const QString &t) { FHandlers.Error(t); };
    FMonitor.OnStatus = [this](const std::array<QString, 7> &f) { FHandlers.Status(f); };
    FMonitor.OnSocketError = [this](int number) {
        if (!FHandlers.ReportsErrors())
            return false;
        FHandlers.Error(Codes::SocketError + QStringLiteral("Client Error Code ") + QString::number(number));
        return true;
    };
}

void TControllerDeviceLine::SetPort(TComPort *port)
{
    // FDollar is null while designing, and the port is then not even remembered. Setting the same
    // port again leaves the readers as they are.
    if (!FDollar || port == FPort)
        return;
    FPort = port;
    FDollar->SetComPort(port);
    FHash->SetComPort(port);
}

bool TControllerDeviceLine::HandedToServer(const QString &packet, bool connected, const QString &code)
{
    if (FMonitor.Role() != TConState::VelClient || !connected)
        return false;
    CallGuarded([&] { FMonitor.Forward(packet); }, FHandlers.Error, code);
    return true;
}

void TControllerDeviceLine::ActOn(const QString &packet, const TText &dollar, const TText &hash, TClockTimer *timer,
                                  const std::function<void()> &pass)
{
    if (packet.startsWith(u'$'))
        dollar(packet);
    else if (packet.startsWith(u'#'))
        hash(packet);
    // The packet is read first, so the first pass already sees what its reader changed. A running
    // timer gets no extra pass, and a null timer means none is wanted.
    if (timer && !timer->Enabled()) {
        timer->SetEnabled(true);
        pass();
    }
}

} // namespace vel::devices
