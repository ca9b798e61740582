#pragma once
// The message-driven server and client sockets of the monitor link, on QTcpServer and
// QTcpSocket. Blocks are handed on as they arrive; no framing of their own.
#include "turnstile/link/PeerFilter.h"
#include "turnstile/link/WSocketServer.h"
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <vector>

namespace vel {

class TServerSocket : public QObject {
    Q_OBJECT
public:
    explicit TServerSocket(QObject *owner = nullptr);
    ~TServerSocket() override;

    int Port = 0;
    QString Address = QStringLiteral("0.0.0.0");
    const TPeerFilter &AllowedPeers() const { return FAllowed; }
    void SetAllowedPeers(const QStringList &entries) { FAllowed = TPeerFilter(entries); }

    void Open(); // raises ESocketException
    void Close();
    bool Active() const { return FServer.isListening(); }
    quint16 ListeningPort() const { return FServer.serverPort(); }

    // What one connection may hold received and not yet handed on, and queued for its peer
    // before a send (so at most this and one message): a monitor that stops reading is
    // dropped before it can fill our memory.
    static constexpr qint64 MaxHeld = 1024 * 1024;

    // Live connections in connection order.
    std::vector<QTcpSocket *> Connections() const;
    // Raises ESocketException, also when the peer has let more than MaxHeld pile up unread:
    // the caller drops that connection.
    void SendText(QTcpSocket *connection, const QByteArray &bytes);
    void CloseConnection(QTcpSocket *connection);

    std::function<void(const QString &peer)> OnClientConnect;
    std::function<void(const QString &peer)> OnClientDisconnect;
    std::function<void(const QString &peer)> OnClientRefused;
    std::function<void(const QString &peer, const QByteArray &block)> OnClientRead;
    // A socket error; returns true when handled.
    std::function<bool(int errorNumber)> OnClientError;

private:
    void Accept();
    void Lost(QTcpSocket *connection, const QString &peer);

    QTcpServer FServer;
    TPeerFilter FAllowed;
    std::vector<QPointer<QTcpSocket>> FConnections;
};

class TClientSocket : public QObject {
    Q_OBJECT
public:
    explicit TClientSocket(QObject *owner = nullptr);
    ~TClientSocket() override;

    QString Address;
    int Port = 0;

    void Open(); // raises ESocketException
    void Close();
    // Open: connecting or connected.
    bool Active() const { return FSocket.state() != QAbstractSocket::UnconnectedState; }
    bool Connected() const { return FSocket.state() == QAbstractSocket::ConnectedState; }
    // Raises ESocketException, also when the server has let more than
    // TServerSocket::MaxHeld pile up unread.
    void SendText(const QByteArray &bytes);
    const QTcpSocket &Socket() const { return FSocket; }

    std::function<void(const QByteArray &block)> OnRead;
    std::function<bool(int errorNumber)> OnError;

private:
    QTcpSocket FSocket;
};

// Opens a closed end of the monitor link (a server or a client socket); a failure goes to
// onError and the end stays closed. Whether it is open.
template <class End> bool OpenedEnd(End &end, const std::function<void(const QString &)> &onError)
{
    if (!end.Active()) {
        try {
            end.Open();
        } catch (const Exception &e) {
            onError(e.Message());
        }
    }
    return end.Active();
}

} // namespace vel
