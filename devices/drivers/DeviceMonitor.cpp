// TDeviceMonitor: the monitor link of the serial devices, as a server mirroring texts to monitors
// or as a client forwarding packets.
#include "devices/drivers/DeviceMonitor.h"
#include "turnstile/link/ControllerLine.h"

namespace vel::devices {

// Carries device texts over sockets in one of two roles: as a server it copies each text to the
// connected monitors and hands what they send to OnServerRead; as a client it forwards packets and
// feeds the answers to FReader, which sorts them into OnLog, OnError and OnStatus. Role, address
// and port are set first; Connected then opens the end the role needs, before Echo or Forward is
// used. The callbacks are tested when they fire, so an owner may attach them later or leave them
// empty.
TDeviceMonitor::TDeviceMonitor()
    : FServerSocket(std::make_unique<TServerSocket>()), FClient(std::make_unique<TClientSocket>())
{
    FServerSocket->OnClientRead = [this](const QString &, const QByteArray &block) {
        if (OnServerRead)
            OnServerRead(FromWire(block));
    };
    FServerSocket->OnClientError = [this](int n) { return OnSocketError ? OnSocketError(n) : false; };
    FClient->OnError = [this](int n) { return OnSocketError ? OnSocketError(n) : false; };
    FClient->OnRead = [this](const QByteArray &block) { FReader.Feed(FromWire(block)); };
    FReader.OnLog = [this](const QString &t) {
        if (OnLog)
            OnLog(t);
    };
    FReader.OnError = [this](const QString &t) {
        if (OnError)
            OnError(t);
    };
    FReader.OnStatus = [this](const std::array<QString, 7> &f) {
        if (OnStatus)
            OnStatus(f);
    };
}

void TDeviceMonitor::SetServer(const QString &address)
{
    // An open client would stay joined to the old address; Connected opens it again at the new
    // one.
    FClient->Close();
    FClient->Address = address;
}

void TDeviceMonitor::SetPort(int port)
{
    FServerSocket->Close();
    FClient->Close();
    FPort = port;
    FServerSocket->Port = port;
    FClient->Port = port;
}

void TDeviceMonitor::SetRole(TConState role)
{
    // Taking the server role closes the client, any other role closes the server. Nothing is
    // opened here; that waits for the next call of Connected.
    if (role == TConState::velServer)
        FClient->Close();
    else
        FServerSocket->Close();
    FRole = role;
}

bool TDeviceMonitor::Connected(bool portReady, const std::function<void(const QString &)> &onOpenError)
{
    switch (FRole) {
    case TConState::velNone:
        return portReady;
    // The server's socket is opened before portReady is looked at, so monitors can connect while
    // the serial line is still down. A client needs no serial line of its own.
    case TConState::velServer: return OpenedEnd(*FServerSocket, onOpenError) && portReady;
    case TConState::VelClient: return OpenedEnd(*FClient, onOpenError);
    }
    return false;
}

void TDeviceMonitor::Echo(const QString &text, bool newestFirst, const std::function<void(const QString &)> &onError)
{
    // A list of our own, so closing a failed connection inside the loop does not disturb the
    // iteration.
    std::vector<QTcpSocket *> connections = FServerSocket->Connections();
    if (newestFirst)
        std::reverse(connections.begin(), connections.end());
    for (QTcpSocket *c : connections) {
        try {
            FServerSocket->SendText(c, ToWire(text));
        } catch (const Exception &e) {
            onError(e.Message());
            FServerSocket->CloseConnection(c);
        }
    }
}

void TDeviceMonitor::Forward(const QString &text)
{
    FClient->SendText(ToWire(text));
}

QString DeviceStatusMessage(const QString &name, const QString &a, const QString &b, const QString &c,
                            const QString &d)
{
    return QStringLiteral("STATUS!") + QStringList{name, a, b, c, d}.join(u'!') + u'&';
}

} // namespace vel::devices
