// TWSocketServer and TTcpSrvClient: the line-mode TCP server, refusing peers not allowed.
#include "turnstile/link/WSocketServer.h"
#include <QMetaObject>
#include <cerrno>

namespace vel {

// Accepts TCP connections and wraps each admitted one in a TTcpSrvClient. Accept checks the peer,
// lists the client and announces it; from then on the socket's signals drive DataArrived, which
// cuts the stream into lines and passes them to OnDataAvailable through Deliver. Closing from
// either side ends in Lost, which runs once and has the server unlist and later delete the client.
// Exceptions from the data, connect and disconnect handlers are caught and reported as background
// exceptions. Listen must be called before anything arrives.
TTcpSrvClient::TTcpSrvClient(QTcpSocket *socket, TWSocketServer *server)
    : QObject(server), FSocket(socket), FServer(server)
{
    socket->setParent(this);
    // Frames are a few bytes each and answered at once: no Nagle hold-back waiting for ACKs.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FPeerAddr = AddressText(socket->peerAddress());
    FPeerPort = socket->peerPort();
    FLocalAddr = AddressText(socket->localAddress());
    FLocalPort = socket->localPort();
    connect(socket, &QTcpSocket::readyRead, this, &TTcpSrvClient::DataArrived);
    connect(socket, &QTcpSocket::disconnected, this, &TTcpSrvClient::Lost);
}

TTcpSrvClient::~TTcpSrvClient() = default;

bool TTcpSrvClient::Connected() const
{
    return !FLost && FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void TTcpSrvClient::SendStr(const QByteArray &bytes)
{
    // write() only queues the bytes. The caller gets no result: a failure is reported through the
    // server's OnDataSent, a success is not reported.
    if (!Connected() || FSocket->write(bytes) != bytes.size()) {
        const int error = FSocket ? SocketErrorNumber(FSocket->error()) : ENOTCONN;
        if (FServer->OnDataSent)
            FServer->OnDataSent(FServer, error ? error : ENOTCONN);
    }
}

void TTcpSrvClient::Flush()
{
    if (Connected())
        FSocket->flush();
}

void TTcpSrvClient::Close()
{
    // abort() drops unsent data and, on a live connection, emits disconnected, which already runs
    // Lost. The explicit call covers a socket that was down before; FLost makes the second call
    // harmless.
    if (FSocket)
        FSocket->abort();
    Lost();
}

void TTcpSrvClient::CloseDelayed()
{
    // Queued, so a handler can ask for the close and still finish its work with the client
    // connected.
    QMetaObject::invokeMethod(this, &TTcpSrvClient::Close, Qt::QueuedConnection);
}

void TTcpSrvClient::DataArrived()
{
    if (!FSocket || FLost)
        return;
    FPending += FSocket->readAll();
    if (!LineMode) {
        // FPending is emptied before the handler runs, so a nested DataArrived cannot deliver the
        // same bytes twice.
        const QByteArray data = std::exchange(FPending, {});
        Deliver(data);
        return;
    }
    // The handler may close the client, so FLost is tested before each line. The object itself
    // survives the loop because ClientLost deletes it later.
    while (!FLost) {
        const qsizetype end = FPending.indexOf(LineEnd);
        if (end < 0) {
            // An unfinished line waits here for more data. With the default limit, 65536 bytes
            // without a line end are kept and 65537 are dropped.
            if (FPending.size() > LineLimit)
                LimitExceeded();
            return;
        }
        if (end > LineLimit) {
            LimitExceeded();
            return;
        }
        // With "AB\r\nCD" pending, end is 2, the line takes 4 bytes and "CD" stays for the next
        // round.
        const QByteArray line = FPending.left(end + LineEnd.size());
        FPending.remove(0, line.size());
        Deliver(LineEdit ? EditLine(line) : line);
    }
}

void TTcpSrvClient::LimitExceeded()
{
    const qsizetype count = FPending.size();
    FPending.clear();
    if (OnLineLimitExceeded)
        OnLineLimitExceeded(this, count);
}

QByteArray TTcpSrvClient::EditLine(const QByteArray &line) const
{
    QByteArray edited;
    edited.reserve(line.size());
    for (char c : line) {
        // "1X\b2" becomes "12". A backspace with nothing before it is simply dropped.
        if (c == '\b')
            edited.chop(1);
        else
            edited += c;
    }
    return edited;
}

void TTcpSrvClient::Deliver(const QByteArray &data)
{
    QString className;
    QString message;
    try {
        if (OnDataAvailable)
            OnDataAvailable(this, data);
        return;
    } catch (const Exception &e) {
        className = QString::fromLatin1(e.ClassName());
        message = e.Message();
    } catch (const std::exception &e) {
        className = QStringLiteral("std::exception");
        message = QString::fromUtf8(e.what());
    }
    // Unlike in the server's Guarded, closing is the default here, also when no OnBgException is
    // set.
    bool canClose = true;
    if (OnBgException)
        OnBgException(this, className, message, canClose);
    if (canClose)
        Close();
}

void TTcpSrvClient::Lost()
{
    if (FLost)
        return;
    // Set before the server is told, so a Close from inside OnClientDisconnect does not announce
    // the loss again.
    FLost = true;
    FServer->ClientLost(this);
}

TWSocketServer::TWSocketServer(QObject *owner) : QObject(owner)
{
    connect(&FServer, &QTcpServer::newConnection, this, &TWSocketServer::Accept);
}

TWSocketServer::~TWSocketServer()
{
    OnClientDisconnect = nullptr;
    OnSessionClosed = nullptr;
    // The clients go while the server's members still exist. The loop walks a list of its own,
    // which no change to FClients can disturb.
    for (TTcpSrvClient *c : std::exchange(FClients, {})) {
        c->OnDataAvailable = nullptr;
        delete c;
    }
}

void TWSocketServer::Listen()
{
    if (FServer.isListening())
        return;
    if (Proto.compare(QLatin1String("tcp"), Qt::CaseInsensitive) != 0)
        throw ESocketException(QStringLiteral("Unsupported protocol %1").arg(Proto));
    const QHostAddress address(Addr);
    if (address.isNull())
        throw ESocketException(QStringLiteral("Invalid address %1").arg(Addr));
    bool ok = false;
    const uint port = Port.toUInt(&ok);
    // Checked before the cast to quint16, which would turn 65536 into 0. Port 0 itself passes: the
    // system picks one, and ListeningPort tells which.
    if (!ok || port > 65535)
        throw ESocketException(QStringLiteral("Invalid port %1").arg(Port));
    if (!FServer.listen(address, quint16(port)))
        throw ESocketException(QStringLiteral("Cannot listen on %1/%2: %3").arg(Addr, Port, FServer.errorString()));
}

void TWSocketServer::Close()
{
    if (!FServer.isListening())
        return;
    // Only listening stops; clients already accepted stay connected.
    FServer.close();
    if (OnSessionClosed)
        OnSessionClosed(this, 0);
}

void TWSocketServer::Accept()
{
    while (QTcpSocket *socket = FServer.nextPendingConnection()) {
        if (!FAllowed.Allows(socket->peerAddress())) {
            // Taken before abort(), which clears the socket's peer address.
            const QString peer = AddressText(socket->peerAddress());
            socket->abort();
            socket->deleteLater();
            if (OnClientRefused)
                OnClientRefused(this, peer);
            continue;
        }
        auto *client = new TTcpSrvClient(socket, this);
        // Listed before the handler runs, so OnClientConnect already finds the client in the list.
        FClients.push_back(client);
        if (OnClientConnect)
            Guarded([&] { OnClientConnect(this, client, 0); });
    }
}

void TWSocketServer::ClientLost(TTcpSrvClient *client)
{
    std::erase(FClients, client);
    if (OnClientDisconnect)
        Guarded([&] { OnClientDisconnect(this, client, 0); });
    // Deferred, because this call can come from inside the client's own DataArrived or its
    // socket's signal.
    client->deleteLater();
}

void TWSocketServer::Guarded(const std::function<void()> &handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    bool canClose = false;
    if (OnBgException)
        OnBgException(this, message, canClose);
    else
        qWarning("TCP server: %s", qPrintable(message));
    if (canClose)
        Close();
}

int SocketErrorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return ECONNRESET;
    case QAbstractSocket::HostNotFoundError: return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return EMFILE;
    case QAbstractSocket::SocketTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError: return EOPNOTSUPP;
    case QAbstractSocket::UnknownSocketError: return EIO;
    // Errors without a counterpart above are moved past 1000 to keep them apart:
    // DatagramTooLargeError, 6, becomes 1006.
    default: return 1000 + int(error);
    }
}

} // namespace vel
