#pragma once
// The line-mode TCP server component on QTcpServer: one TTcpSrvClient per connection,
// in connection order; clients not on the allowed-peer list are refused at once.
#include "turnstile/link/PeerFilter.h"
#include "platform/rtl/SysUtils.h"
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <vector>

namespace vel {

VEL_DECLARE_EXCEPTION(ESocketException, Exception)

class TWSocketServer;

// One controller connection.
class TTcpSrvClient : public QObject {
    Q_OBJECT
public:
    TTcpSrvClient(QTcpSocket *socket, TWSocketServer *server);
    ~TTcpSrvClient() override;

    QString RcvdLine;
    QDateTime ConnectTime;
    int ScreenLength = -1;

    // Line mode: data is handed on line by line, each line with its end.
    bool LineMode = false;
    QByteArray LineEnd = QByteArrayLiteral("\r\n");
    bool LineEdit = false; // a backspace removes the character before it
    int LineLimit = 65536; // pending data longer than this without a line end is too much

    QString GetPeerAddr() const { return FPeerAddr; }
    QString GetPeerPort() const { return QString::number(FPeerPort); }
    QString GetXAddr() const { return FLocalAddr; }
    QString GetXPort() const { return QString::number(FLocalPort); }
    bool Connected() const;
    const QTcpSocket *Socket() const { return FSocket; }

    void SendStr(const QByteArray &bytes);
    // Hands what is written to the kernel now rather than when the event loop next runs.
    void Flush();
    void Close();
    void CloseDelayed();

    std::function<void(TTcpSrvClient *client, const QByteArray &line)> OnDataAvailable;
    // Pending data went over LineLimit; it is discarded after the handler.
    std::function<void(TTcpSrvClient *client, qsizetype count)> OnLineLimitExceeded;
    // A handler raised: the class name and message of what it raised; the client closes
    // unless canClose is cleared.
    std::function<void(TTcpSrvClient *client, const QString &className, const QString &message, bool &canClose)> OnBgException;

private:
    void DataArrived();
    void LimitExceeded();
    void Deliver(const QByteArray &data);
    QByteArray EditLine(const QByteArray &line) const;
    void Lost();

    QPointer<QTcpSocket> FSocket;
    TWSocketServer *FServer;
    QByteArray FPending;
    QString FPeerAddr;
    quint16 FPeerPort = 0;
    QString FLocalAddr;
    quint16 FLocalPort = 0;
    bool FLost = false;
};

class TWSocketServer : public QObject {
    Q_OBJECT
public:
    explicit TWSocketServer(QObject *owner = nullptr);
    ~TWSocketServer() override;

    QString Proto = QStringLiteral("tcp");
    QString Port = QStringLiteral("1001");
    QString Addr = QStringLiteral("0.0.0.0");
    const TPeerFilter &AllowedPeers() const { return FAllowed; }
    void SetAllowedPeers(const QStringList &entries) { FAllowed = TPeerFilter(entries); }

    void Listen();
    void Close();
    bool Listening() const { return FServer.isListening(); }
    quint16 ListeningPort() const { return FServer.serverPort(); }

    int ClientCount() const { return int(FClients.size()); }
    TTcpSrvClient *Client(int i) const { return FClients.at(size_t(i)); }

    std::function<void(TWSocketServer *server, TTcpSrvClient *client, int error)> OnClientConnect;
    std::function<void(TWSocketServer *server, TTcpSrvClient *client, int error)> OnClientDisconnect;
    std::function<void(TWSocketServer *server, const QString &peer)> OnClientRefused;
    std::function<void(TWSocketServer *server, const QString &message, bool &canClose)> OnBgException;
    // A send to a client failed: the error number.
    std::function<void(TWSocketServer *server, int error)> OnDataSent;
    std::function<void(TWSocketServer *server, int error)> OnSessionClosed;

private:
    friend class TTcpSrvClient;
    void Accept();
    void ClientLost(TTcpSrvClient *client);
    // Handlers of the server's own events run here; what they raise is a background exception.
    void Guarded(const std::function<void()> &handler);

    QTcpServer FServer;
    TPeerFilter FAllowed;
    std::vector<TTcpSrvClient *> FClients;
};

// The operating system's number for a socket error, as error texts show it.
int SocketErrorNumber(QAbstractSocket::SocketError error);

} // namespace vel
