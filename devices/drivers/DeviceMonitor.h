#pragma once
// The monitor link of the serial devices: a server role that mirrors texts to every
// connected monitor program, or a client role that forwards packets to a server and
// reads its messages back.
#include "turnstile/link/MonitorLink.h"
#include "turnstile/link/MonitorSockets.h"
#include "turnstile/TurnstileDriver.h"
#include <functional>
#include <memory>

namespace vel::devices {

using vel::TConState;

enum class TDevEventType { vellog, velError, VelState };

class TDeviceMonitor {
public:
    TDeviceMonitor();

    QString Server() const { return FClient->Address; }
    void SetServer(const QString &address);
    int Port() const { return FPort; }
    void SetPort(int port);
    TConState Role() const { return FRole; }
    void SetRole(TConState role);
    // Where the server listens and who may connect (default: everyone on every address).
    void SetListenAddress(const QString &address) { FServerSocket->Address = address; }
    void SetAllowedPeers(const QStringList &entries) { FServerSocket->SetAllowedPeers(entries); }
    quint16 ListeningPort() const { return FServerSocket->ListeningPort(); }
    // Server role: the monitors connected now.
    int ConnectionCount() const { return int(FServerSocket->Connections().size()); }

    // Opens the socket of the role when it is not active; a failure goes to
    // onOpenError. portReady: the serial line is there and open.
    bool Connected(bool portReady, const std::function<void(const QString &)> &onOpenError);
    // Server role: the text goes to every connection (newest first when newestFirst);
    // a connection that fails is reported and closed.
    void Echo(const QString &text, bool newestFirst, const std::function<void(const QString &)> &onError);
    // Client role: the packet goes to the server.
    void Forward(const QString &text); // raises Exception

    std::function<void(const QString &packet)> OnServerRead;
    // Messages read by the client from the server.
    std::function<void(const QString &text)> OnLog;
    std::function<void(const QString &text)> OnError;
    std::function<void(const std::array<QString, 7> &fields)> OnStatus;
    // A socket error number; returns true when handled.
    std::function<bool(int number)> OnSocketError;

private:
    std::unique_ptr<TServerSocket> FServerSocket;
    std::unique_ptr<TClientSocket> FClient;
    TMonitorReader FReader;
    TConState FRole = TConState::velNone;
    int FPort = 0;
};

// "STATUS!" name "!" a "!" b "!" c "!" d "&": the five-field status report of the devices.
QString DeviceStatusMessage(const QString &name, const QString &a, const QString &b, const QString &c,
                            const QString &d);

} // namespace vel::devices
