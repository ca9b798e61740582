// TServerSocket and TClientSocket: the monitor link's sockets on QTcpServer and QTcpSocket.
#include "turnstile/link/MonitorSockets.h"

namespace vel {

namespace {

// A peer that does not read what it is sent would have it queued here without end. What is
// still queued counts, not the new message: a block read in one piece (up to MaxHeld) is
// mirrored whole to a peer that reads.
void CheckUnread(QTcpSocket &socket)
{
    // What the kernel takes now is not held: a peer that reads is not judged by our lazy writes.
    if (socket.bytesToWrite() > TServerSocket::MaxHeld)
        socket.flush();
    // The queue is measured again because flush may have emptied it. Throwing closes nothing; that
    // is left to the caller.
    if (socket.bytesToWrite() > TServerSocket::MaxHeld)
        throw ESocketException(
            QStringLiteral("%1 не читает переданное (больше %2 байт не прочитано): соединение разорвано")
                .arg(AddressText(socket.peerAddress()))
                .arg(TServerSocket::MaxHeld));
}

// A peer that goes away is no error of ours.
bool ReportedError(QAbstractSocket::SocketError error)
{
    return error != QAbstractSocket::RemoteHostClosedError;
}

// The fallback when no error handler is set or the handler returns false.
void UnhandledSocketError(const char *side, int number)
{
    qWarning("Monitor %s socket error %d", side, number);
}

} // namespace

TServerSocket::TServerSocket(QObject *owner) : QObject(owner)
{
    connect(&FServer, &QTcpServer::newConnection, this, &TServerSocket::Accept);
}

TServerSocket::~TServerSocket()
{
    // Close aborts the connections, which runs Lost at once; with the handler cleared, an owner
    // that is itself being destroyed is not called back.
    OnClientDisconnect = nullptr;
    Close();
}

void TServerSocket::Open()
{
    // A new Port or Address takes effect only after Close, since a listening server is left as it
    // is.
    if (FServer.isListening())
        return;
    const QHostAddress address(Address);
    if (address.isNull())
        throw ESocketException(QStringLiteral("Invalid address %1").arg(Address));
    // Checked before the cast to quint16, which would turn 65536 into 0. Port 0 is allowed: the
    // system picks a free one and ListeningPort tells which.
    if (Port < 0 || Port > 65535)
        throw ESocketException(QStringLiteral("Invalid port %1").arg(Port));
    if (!FServer.listen(address, quint16(Port)))
        throw ESocketException(QStringLiteral("Cannot listen on %1/%2: %3").arg(Address).arg(Port).arg(FServer.errorString()));
}

void TServerSocket::Close()
{
    // Connections returns a copy, which this loop needs: each abort leads to Lost, which erases
    // from FConnections.
    for (QTcpSocket *c : Connections())
        CloseConnection(c);
    FServer.close();
}

std::vector<QTcpSocket *> TServerSocket::Connections() const
{
    std::vector<QTcpSocket *> live;
    for (const QPointer<QTcpSocket> &c : FConnections)
        if (c && c->state() == QAbstractSocket::ConnectedState)
            live.push_back(c);
    return live;
}

void TServerSocket::SendText(QTcpSocket *connection, const QByteArray &bytes)
{
    if (connection->state() != QAbstractSocket::ConnectedState)
        throw ESocketException(QStringLiteral("Connection to %1 is closed").arg(AddressText(connection->peerAddress())));
    CheckUnread(*connection);
    // A full write means the bytes are queued, not that the peer has received them.
    if (connection->write(bytes) != bytes.size())
        throw ESocketException(connection->errorString());
}

// Abort discards bytes still queued and emits disconnected, so OnClientDisconnect runs before this
// returns.
void TServerSocket::CloseConnection(QTcpSocket *connection)
{
    connection->abort();
}

void TServerSocket::Accept()
{
    while (QTcpSocket *c = FServer.nextPendingConnection()) {
        // Taken once and captured below, so the handlers name the peer alike from connect to
        // disconnect without asking a closed socket.
        const QString peer = AddressText(c->peerAddress());
        if (!FAllowed.Allows(c->peerAddress())) {
            // A refused peer is turned away before it is listed or its signals are connected, so
            // it brings no OnClientDisconnect.
            c->abort();
            c->deleteLater();
            if (OnClientRefused)
                OnClientRefused(peer);
            continue;
        }
        // Moves ownership from FServer to this object, which deletes the socket if Lost has not
        // done so before.
        c->setParent(this);
        c->setSocketOption(QAbstractSocket::LowDelayOption, 1);  // small messages, sent at once
        // When the buffer is full Qt stops reading, and TCP flow control holds the sender back.
        c->setReadBufferSize(MaxHeld);
        FConnections.emplace_back(c);
        connect(c, &QTcpSocket::readyRead, this, [this, c, peer] {
            // Read even without a handler, so that unclaimed bytes do not fill the buffer and
            // stall the connection.
            const QByteArray block = c->readAll();
            if (OnClientRead && !block.isEmpty())
                OnClientRead(peer, block);
        });
        connect(c, &QTcpSocket::disconnected, this, [this, c, peer] { Lost(c, peer); });
        connect(c, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (!ReportedError(e))
                return;
            const int number = SocketErrorNumber(e);
            if (!OnClientError || !OnClientError(number))
                UnhandledSocketError("server", number);
        });
        // Called last, so the handler already finds the peer in Connections and may send to it.
        if (OnClientConnect)
            OnClientConnect(peer);
    }
}

// The entry goes before the handler runs, so Connections no longer shows this peer. The socket is
// emitting the signal that led here, hence deleteLater and not delete.
void TServerSocket::Lost(QTcpSocket *connection, const QString &peer)
{
    std::erase_if(FConnections, [connection](const QPointer<QTcpSocket> &c) { return !c || c == connection; });
    connection->deleteLater();
    if (OnClientDisconnect)
        OnClientDisconnect(peer);
}

TClientSocket::TClientSocket(QObject *owner) : QObject(owner)
{
    // The option needs the connected socket; set before, Qt drops it.
    connect(&FSocket, &QTcpSocket::connected, this, [this] { FSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(&FSocket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray block = FSocket.readAll();
        if (OnRead && !block.isEmpty())
            OnRead(block);
    });
    connect(&FSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (!ReportedError(e))
            return;
        const int number = SocketErrorNumber(e);
        if (!OnError || !OnError(number))
            UnhandledSocketError("client", number);
    });
}

TClientSocket::~TClientSocket()
{
    // An error raised during the abort is then logged instead of reaching an owner that is going
    // away.
    OnError = nullptr;
    FSocket.abort();
}

void TClientSocket::Open()
{
    // An attempt still under way counts as active, so repeated calls do not restart it.
    if (Active())
        return;
    if (Address.trimmed().isEmpty())
        throw ESocketException(QStringLiteral("No server address"));
    if (Port <= 0 || Port > 65535)
        throw ESocketException(QStringLiteral("Invalid port %1").arg(Port));
    // Returns before the connection is made: a host that cannot be found or refuses shows up in
    // OnError, not as an exception.
    FSocket.connectToHost(Address, quint16(Port));
}

void TClientSocket::Close()
{
    FSocket.abort();
}

void TClientSocket::SendText(const QByteArray &bytes)
{
    // Sending is allowed while still connecting; Qt queues the bytes until the connection stands.
    if (!Active())
        throw ESocketException(QStringLiteral("Not connected to %1/%2").arg(Address).arg(Port));
    CheckUnread(FSocket);
    if (FSocket.write(bytes) != bytes.size())
        throw ESocketException(FSocket.errorString());
}

} // namespace vel
