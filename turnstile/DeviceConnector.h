#pragma once
// The device connector: owns the link to the turnstile controllers, on one serial port or
// as a line-mode TCP server; turns every controller line into normalised event lines
// (OnGetData) and sends the frames the driver and the desk ask for.
#include "platform/serial/Clock.h"
#include "platform/serial/ComPort.h"
#include "turnstile/link/WSocketServer.h"
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace vel {

enum class TConnectorType { velEmpty, velComPort, velNet };

using TLogEvent = std::function<void(QObject *Sender, const QString &Str)>;

// One controller device seen by the connector.
struct TDeviceInfo {
    QString IP;
    QString Device;
    QString DeviceType;
    QDateTime LastPing;
    int DisplayLine = -1; // -1 not yet known, 0 no display, else the width
};

class TDeviceConnector : public QObject {
    Q_OBJECT
public:
    // Longest controller line, on TCP and on the serial port.
    static constexpr int LineLimit = 160;
    static constexpr int SupervisionInterval = 12000;
    static constexpr int SilentSeconds = 10;
    // Milliseconds within which the "test" frames due after received lines are gathered.
    static constexpr int TestDelay = 5;

    explicit TDeviceConnector(QObject *owner = nullptr, Clock *clock = nullptr, bool designing = false);
    ~TDeviceConnector() override;

    TComPort *ComPort() const { return FComport; }
    void SetComPort(TComPort *port);
    TWSocketServer *WSocketServer() const { return FWSocketServer; }
    void SetWSocketServer(TWSocketServer *server);
    TConnectorType ConnectorType() const { return FConnectorType; }
    void SetConnectorType(TConnectorType type) { FConnectorType = type; }

    TLogEvent OnError;
    TLogEvent OnLog;
    TLogEvent OnGetData;

    // Reading opens the link as a side effect.
    bool IsConnected();
    void SetIsConnected(bool value);

    // Whether a frame for the controller at ip can reach it: the serial port is open, or a
    // TCP controller of that address is connected. Opens nothing.
    bool Reaches(const QString &ip) const;

    void GetCommand(const QString &mess);
    QString SendCommand(const QString &mess);
    void SendDirectCommand(const QString &ip, const QString &mess);
    void CloseAll();

    // A controller line (start character included) that arrived from IP.
    void NormalizeIncomingLine(const QString &line, const QString &ip);

    const std::vector<std::unique_ptr<TDeviceInfo>> &DeviceArray() const { return FDeviceArray; }
    const TDeviceInfo *FindDeviceInfo(const QString &ip, const QString &device) const;
    bool SupervisionRunning() const { return FSoketTime && FSoketTime->Enabled(); }

signals:
    // A TCP controller's connection has closed (after its disconnect event was raised).
    void ClientClosed(const QString &ip);

private:
    void Log(const QString &text) const;
    void Error(const QString &text) const;
    TDeviceInfo &TouchDevice(const QString &ip, const QString &device);
    void RaiseBuilt(const QString &ip, const QString &device, const QString &code);
    void SendFrame(const QString &ip, const QString &frame, bool direct);
    TTcpSrvClient *ClientOf(const QString &ip) const;
    void SendDisplay(const QString &command, const QString &ip, const QString &device);
    bool DroppedAsCorrupt(const QString &line, const QString &ip) const;

    void ComException(int errorNumber, const QString &text);
    void OnComData(QChar start, const QByteArray &packet);
    void OnComDiscard(const QByteArray &dropped, bool overflow);

    void WS_BgException(TWSocketServer *server, const QString &message, bool &canClose);
    void WS_ClientConnect(TWSocketServer *server, TTcpSrvClient *client, int error);
    void WS_ClientDisconnect(TWSocketServer *server, TTcpSrvClient *client, int error);
    void WS_ClientRefused(TWSocketServer *server, const QString &peer);
    void WS_DataSent(TWSocketServer *server, int error);
    void WS_SessionClosed(TWSocketServer *server, int error);
    void ClientDataAvailable(TTcpSrvClient *client, const QByteArray &line);
    void ClientLineLimitExceeded(TTcpSrvClient *client, qsizetype count);
    void ClientBgException(TTcpSrvClient *client, const QString &className, const QString &message, bool &canClose);
    void ProcessData(TTcpSrvClient *client);
    void SendPendingTests();
    void SupervisionTick();
    void InstallServerHandlers(TWSocketServer *server, bool install);

    Clock &FClock;
    bool FDesigning;
    TConnectorType FConnectorType = TConnectorType::velEmpty;
    QPointer<TWSocketServer> FWSocketServer;
    std::unique_ptr<TClockTimer> FSoketTime;
    std::vector<std::unique_ptr<TDeviceInfo>> FDeviceArray;
    std::unique_ptr<TComDataPacket> ComDataPacket1;
    std::unique_ptr<TComDataPacket> ComDataPacket2;
    QPointer<TComPort> FComport;
    // "test" frames due to every TCP controller, sent at the end of the event loop's turn.
    int FPendingTests = 0;
};

} // namespace vel
