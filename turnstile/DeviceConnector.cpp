// TDeviceConnector: the controllers' link on a serial port or a TCP server, their lines turned
// into event lines and the driver's frames sent.
#include "turnstile/DeviceConnector.h"
#include "platform/rtl/DroppedError.h"
#include "turnstile/link/ControllerLine.h"
#include <QTimer>
#include <utility>

namespace vel {

namespace {

// Makes a damaged line fit for the log by putting "?" in place of each control character, one for
// one, so the length and the positions of the other characters stay the same.
QString Printable(QString text)
{
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    return text;
}

// Uses the same range as Printable: below 0x20, and 0x7F. Keep the two alike, so that what makes a
// line corrupt is also what shows as "?" in the log.
bool HasControlCharacter(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// Removes any run of CR and LF at the end, in either order. One inside the line stays and later
// makes DroppedAsCorrupt reject it.
QString StripLineEnd(QString line)
{
    while (!line.isEmpty() && (line.endsWith(u'\r') || line.endsWith(u'\n')))
        line.chop(1);
    return line;
}

} // namespace

// At design time the constructor returns early, leaving the timer and both packet readers null.
// Methods that use them therefore test FDesigning or the pointer first.
TDeviceConnector::TDeviceConnector(QObject *owner, Clock *clock, bool designing)
    : QObject(owner), FClock(clock ? *clock : Clock::System()), FDesigning(designing)
{
    if (FDesigning)
        return;
    FSoketTime = FClock.NewTimer(SupervisionInterval);
    FSoketTime->OnTimer = [this] { SupervisionTick(); };
    FSoketTime->SetEnabled(true);
    // Two readers listen on the same port, one for each start mark, and both end a packet at CR.
    // Each callback passes on its own mark, since OnComData has to put it back in front of the
    // text.
    ComDataPacket1 = std::make_unique<TComDataPacket>("$", "\r", LineLimit);
    ComDataPacket2 = std::make_unique<TComDataPacket>("#", "\r", LineLimit);
    ComDataPacket1->OnPacket = [this](const QByteArray &p) { OnComData(u'$', p); };
    ComDataPacket2->OnPacket = [this](const QByteArray &p) { OnComData(u'#', p); };
    ComDataPacket1->OnDiscard = ComDataPacket2->OnDiscard = [this](const QByteArray &d, bool overflow) {
        OnComDiscard(d, overflow);
    };
}

// The port and the server are not deleted here, so every callback that captured this object has to
// be taken off them. Otherwise their next event would call into a destroyed connector.
TDeviceConnector::~TDeviceConnector()
{
    if (!FDesigning && FComport)
        FComport->OnException = nullptr;
    ComDataPacket1.reset();
    ComDataPacket2.reset();
    FSoketTime.reset();
    if (!FDesigning && FWSocketServer)
        InstallServerHandlers(FWSocketServer, false);
}

// Const methods log too, while the handler takes a non-const sender, hence the cast.
void TDeviceConnector::Log(const QString &text) const
{
    if (OnLog)
        OnLog(const_cast<TDeviceConnector *>(this), text);
}

void TDeviceConnector::Error(const QString &text) const
{
    if (OnError)
        OnError(const_cast<TDeviceConnector *>(this), text);
}

// Moves the exception handler and both packet readers from the old port to the new one. Null
// detaches them. Setting the same port again changes nothing, and at design time only the pointer
// is stored.
void TDeviceConnector::SetComPort(TComPort *port)
{
    if (port != FComport && !FDesigning) {
        if (FComport)
            FComport->OnException = nullptr;
        if (port)
            port->OnException = [this](int number, const QString &text) { ComException(number, text); };
        ComDataPacket1->SetComPort(port);
        ComDataPacket2->SetComPort(port);
    }
    FComport = port;
}

// The old server is released before the new one is hooked up, so events from only one server reach
// this object.
void TDeviceConnector::SetWSocketServer(TWSocketServer *server)
{
    if (server != FWSocketServer && !FDesigning) {
        if (FWSocketServer)
            InstallServerHandlers(FWSocketServer, false);
        if (server)
            InstallServerHandlers(server, true);
    }
    FWSocketServer = server;
}

// Installing sets the server's own handlers; those of a client are added in WS_ClientConnect.
// Removing clears both kinds.
void TDeviceConnector::InstallServerHandlers(TWSocketServer *server, bool install)
{
    if (!install) {
        server->OnBgException = nullptr;
        server->OnClientConnect = nullptr;
        server->OnClientDisconnect = nullptr;
        server->OnClientRefused = nullptr;
        server->OnDataSent = nullptr;
        server->OnSessionClosed = nullptr;
        // Clients already connected hold callbacks bound to this object as well, so clearing the
        // server alone would not be enough.
        for (int i = 0; i < server->ClientCount(); ++i) {
            server->Client(i)->OnDataAvailable = nullptr;
            server->Client(i)->OnLineLimitExceeded = nullptr;
            server->Client(i)->OnBgException = nullptr;
        }
        return;
    }
    using namespace std::placeholders;
    server->OnBgException = std::bind(&TDeviceConnector::WS_BgException, this, _1, _2, _3);
    server->OnClientConnect = std::bind(&TDeviceConnector::WS_ClientConnect, this, _1, _2, _3);
    server->OnClientDisconnect = std::bind(&TDeviceConnector::WS_ClientDisconnect, this, _1, _2, _3);
    server->OnClientRefused = std::bind(&TDeviceConnector::WS_ClientRefused, this, _1, _2);
    server->OnDataSent = std::bind(&TDeviceConnector::WS_DataSent, this, _1, _2);
    server->OnSessionClosed = std::bind(&TDeviceConnector::WS_SessionClosed, this, _1, _2);
}

// More than a query: it opens a closed port or starts a server that is not listening, then reports
// the state reached. A port that fails to open is reported through Error, while a server that
// cannot listen just reads as not connected. Use Reaches to ask without side effects.
bool TDeviceConnector::IsConnected()
{
    switch (FConnectorType) {
    case TConnectorType::velComPort:
        if (!FComport)
            return false;
        if (!FComport->Connected()) {
            try {
                FComport->Open();
            } catch (const Exception &e) {
                Error(QStringLiteral("[03] ") + e.Message());
                return false;
            }
        }
        return FComport->Connected();
    case TConnectorType::velNet:
        if (!FWSocketServer)
            return false;
        if (!FWSocketServer->Listening()) {
            try {
                FWSocketServer->Listen();
                // Supervision resumes with the server (CloseAll stopped it).
                if (FSoketTime)
                    FSoketTime->SetEnabled(true);
            } catch (const Exception &) {
                DropError("the server cannot listen yet: it reads as not connected and the caller retries");
            }
        }
        return FWSocketServer->Listening();
    case TConnectorType::velEmpty:
        break;
    }
    return false;
}

void TDeviceConnector::SetIsConnected(bool value)
{
    if (value) {
        // The result is not needed: the call is made because IsConnected opens the link.
        IsConnected();
        return;
    }
    if (FConnectorType == TConnectorType::velComPort && FComport) {
        try {
            FComport->Close();
        } catch (const Exception &e) {
            Error(QStringLiteral("[03] ") + e.Message());
        }
    } else if (FConnectorType == TConnectorType::velNet && FWSocketServer) {
        FWSocketServer->Close();
    }
}

// Tells whether a frame for this address could leave now, without opening anything. On a serial
// port the address plays no part, because all devices share the one line.
bool TDeviceConnector::Reaches(const QString &ip) const
{
    switch (FConnectorType) {
    case TConnectorType::velComPort: return FComport && FComport->Connected();
    case TConnectorType::velNet: return FWSocketServer && FWSocketServer->Listening() && ClientOf(ip);
    case TConnectorType::velEmpty: break;
    }
    return false;
}

void TDeviceConnector::GetCommand(const QString &mess)
{
    if (OnGetData)
        OnGetData(this, mess);
}

// Turns a driver command into a controller frame: SD for device 01AA becomes "$01AASDG" plus its
// checksum. The result is Crc8Hex of the finished frame, computed after AppendCrc8. SH and unknown
// codes give an empty string. SendFrame may drop the frame silently, so a non-empty result does
// not prove that it was sent.
QString TDeviceConnector::SendCommand(const QString &mess)
{
    const TCommandText c = ParseCommandText(mess);
    if (c.Code == u"SH") {
        SendDisplay(mess, c.IP, c.Device);
        return {};
    }
    QString frame;
    if (c.Code == u"SD")
        frame = u'$' + c.Device + QStringLiteral("SDG");
    else if (c.Code == u"GO")
        frame = u'$' + c.Device + QStringLiteral("GO");
    else if (c.Code == u"PH")
        frame = u'$' + c.Device + QStringLiteral("PH");
    else if (c.Code == u"AL")
        frame = u'$' + c.Device + QStringLiteral("RL320N");
    else
        return {};
    frame = AppendCrc8(frame);
    SendFrame(c.IP, frame, false);
    return Crc8Hex(frame);
}

// Shows up to four lines on a device's display. The width comes from the device's earlier HW
// reply, so until one has given a positive width nothing is sent. All frames are built first and
// sent in order, with the clearing frame ahead of the text.
void TDeviceConnector::SendDisplay(const QString &command, const QString &ip, const QString &device)
{
    const TDeviceInfo *info = FindDeviceInfo(ip, device);
    const int width = info ? info->DisplayLine : -1;
    if (width <= 0)
        return;
    const TDisplayText display = ParseDisplayText(command);
    const QString clear = AppendCrc8(u'$' + device + QStringLiteral("CS"));
    QStringList frames;
    if (display.AnyLine())
        frames << clear;
    // Blank lines are skipped but keep their place: with only the first and third filled, the
    // frames carry PSN1001 and PSN1003, so the text stays on its own row.
    for (int n = 0; n < 4; ++n)
        if (!display.Lines[n].trimmed().isEmpty())
            frames << AppendCrc8(u'$' + device + QStringLiteral("PSN100") + QString::number(n + 1) +
                                 CenterText(display.Lines[n], width));
    // Taken before the flag frames are added, so the log shows the last text frame, or the
    // clearing frame if there was no text.
    const QString lastLine = frames.isEmpty() ? clear : frames.last();
    const QString flags = display.Flags.trimmed();
    // The flag frames go to the B side whichever side the command named: 01AA gives 01AB.
    const QString side = device.left(3) + u'B';
    if (flags.contains(u'L'))
        frames << AppendCrc8(u'$' + side + QStringLiteral("FL1"));
    if (flags.contains(u'S'))
        frames << AppendCrc8(u'$' + side + QStringLiteral("ES"));
    // A text the wire cannot carry fails before anything is shown.
    for (const QString &f : frames)
        ToWire(f);
    for (const QString &f : frames)
        SendFrame(ip, f, false);
    Log(QStringLiteral("Lines send ") + lastLine);
}

// The caller supplies the start mark and the device but no checksum, which is added here. The
// direct flag affects only the logging on a TCP link.
void TDeviceConnector::SendDirectCommand(const QString &ip, const QString &mess)
{
    SendFrame(ip, AppendCrc8(mess), true);
}

// Requires a server, which both callers check first. The search runs from the end of the list, so
// if one address has several live connections the one with the highest index is used.
TTcpSrvClient *TDeviceConnector::ClientOf(const QString &ip) const
{
    for (int i = FWSocketServer->ClientCount() - 1; i >= 0; --i) {
        TTcpSrvClient *c = FWSocketServer->Client(i);
        if (c->GetPeerAddr() == ip && c->Connected())
            return c;
    }
    return nullptr;
}

// On TCP a frame is dropped silently when the server is not listening or the address has no live
// client; sending does not start the server. On a serial port the IsConnected test opens the port
// if need be, the address is ignored and each frame is logged.
void TDeviceConnector::SendFrame(const QString &ip, const QString &frame, bool direct)
{
    if (FConnectorType == TConnectorType::velNet) {
        if (!FWSocketServer || !FWSocketServer->Listening())
            return;
        TTcpSrvClient *client = ClientOf(ip);
        if (!client)
            return;
        client->SendStr(ToWire(frame));
        // A pass of the driver decides and commands many requests before it returns: each
        // command leaves as it is made (the "test" echoes wait for the event loop).
        client->Flush();
        if (direct)
            Log(QStringLiteral("Direct ") + frame);
    } else if (FConnectorType == TConnectorType::velComPort) {
        if (!FComport || !IsConnected())
            return;
        FComport->WriteStr(ToWire(frame));
        Log(frame);
    }
}

void TDeviceConnector::CloseAll()
{
    if (FDesigning || !FWSocketServer)
        return;
    // Stopped first so that supervision does not run on a closed server. IsConnected switches it
    // on again when the server next listens.
    FSoketTime->SetEnabled(false);
    try {
        // Closing a client may shorten the list by more than one entry, so the loop runs backwards
        // and checks the index again before each use.
        for (int i = FWSocketServer->ClientCount() - 1; i >= 0; --i)
            if (i < FWSocketServer->ClientCount())
                FWSocketServer->Client(i)->Close();
        FWSocketServer->Close();
    } catch (const Exception &e) {
        Error(QStringLiteral("Server Close ") + e.Message());
    }
}

const TDeviceInfo *TDeviceConnector::FindDeviceInfo(const QString &ip, const QString &device) const
{
    for (const auto &d : FDeviceArray)
        if (d->IP == ip && d->Device == device)
            return d.get();
    return nullptr;
}

// Finds the device or adds it, and stamps LastPing. Any accepted line counts as a sign of life,
// not just a PING. The entries are held by pointer, so the returned reference stays valid when the
// array grows.
TDeviceInfo &TDeviceConnector::TouchDevice(const QString &ip, const QString &device)
{
    auto *info = const_cast<TDeviceInfo *>(FindDeviceInfo(ip, device));
    if (!info) {
        FDeviceArray.push_back(std::make_unique<TDeviceInfo>(TDeviceInfo{ip, device, {}, {}, -1}));
        info = FDeviceArray.back().get();
    }
    info->LastPing = FClock.Now();
    return *info;
}

// Builds an event line for the listener instead of passing on a received one: code PING from
// device 01AA gives "#ip:01AAPING" plus a new checksum.
void TDeviceConnector::RaiseBuilt(const QString &ip, const QString &device, const QString &code)
{
    GetCommand(AppendCrc8(u'#' + ip + u':' + device + code));
}

// Five characters are the start mark and the four of the device address. This check is what allows
// NormalizeIncomingLine to read line[4] afterwards.
bool TDeviceConnector::DroppedAsCorrupt(const QString &line, const QString &ip) const
{
    if (line.size() >= 5 && !HasControlCharacter(line))
        return false;
    Log(QStringLiteral("Corrupt line from %1 dropped: %2").arg(ip, Printable(line)));
    return true;
}

// Turns a controller line into event lines for GetCommand, answering a PING on the way. Lines that
// start with "$" are always passed on in some form, while those with "#" are replies and only
// known kinds go further. The kinds are found by searching the text and the first match wins, so
// the order of the tests matters.
void TDeviceConnector::NormalizeIncomingLine(const QString &line, const QString &ip)
{
    // A line with neither start mark is ignored without a log entry, unlike a corrupt one.
    if (line.isEmpty() || (line[0] != u'$' && line[0] != u'#'))
        return;
    if (DroppedAsCorrupt(line, ip))
        return;
    // For "$01AAPING" dev is "01AA" and rest is "01AAPING", so rest already contains the device.
    const QString dev = line.mid(1, 4);
    const QString rest = line.mid(1);
    TDeviceInfo &info = TouchDevice(ip, dev);
    if (line[0] == u'$') {
        if (line.contains(QLatin1String("PING"))) {
            SendDirectCommand(ip, u'$' + dev + QStringLiteral("ECHO"));
            // -1 means the width is still unknown, so each PING asks again until an HW reply gives
            // one. The other side of the same controller is asked too: a PING from 01AA also
            // queries 01AB.
            if (info.DisplayLine == -1) {
                SendDirectCommand(ip, u'$' + dev + QStringLiteral("HW"));
                if (line[4] == u'A')
                    SendDirectCommand(ip, u'$' + dev.left(3) + QStringLiteral("BHW"));
                else if (line[4] == u'B')
                    SendDirectCommand(ip, u'$' + dev.left(3) + QStringLiteral("AHW"));
            }
            RaiseBuilt(ip, dev, QStringLiteral("PING"));
        } else if (line.contains(QLatin1String("ET"))) {
            // The listener gets a PING event first, so the device counts as alive before its ET
            // line is handled. That line then goes on with the text as received, without a new
            // checksum.
            RaiseBuilt(ip, dev, QStringLiteral("PING"));
            GetCommand(u'$' + ip + u':' + rest);
        } else {
            GetCommand(u'$' + ip + u':' + rest);
        }
        return;
    }
    if (line.contains(QLatin1String("BT"))) {
        RaiseBuilt(ip, dev, QStringLiteral("BTPH"));
    } else if (line.contains(QLatin1String("ET"))) {
        // The mark changes from "#" to "$", so the listener sees an ET line in one form whichever
        // way it came in.
        GetCommand(u'$' + ip + u':' + rest);
    } else if (line.contains(QLatin1String("HW"))) {
        // A reply that does not say leaves the width as it was.
        if (const std::optional<int> width = DisplayWidthFromHW(line))
            info.DisplayLine = *width;
        GetCommand(u'#' + ip + u':' + rest);
    } else if (line.contains(QLatin1String("GO"))) {
        RaiseBuilt(ip, dev, QStringLiteral("CROSS"));
    }
}

void TDeviceConnector::ComException(int errorNumber, const QString &text)
{
    Error(QStringLiteral("[08] ") + text);
    Abort();
}

// Restores the start mark, so packet "01AAPING" from the "$" reader becomes "$01AAPING".
// SerialLineIP fills the place of the address, which a serial line does not have. Exceptions are
// logged here so that one bad line does not throw into the packet reader.
void TDeviceConnector::OnComData(QChar start, const QByteArray &packet)
{
    const QString text = FromWire(packet).trimmed();
    if (text.isEmpty() || !FComport || !FComport->Connected())
        return;
    try {
        NormalizeIncomingLine(start + text, SerialLineIP);
    } catch (const Exception &e) {
        Log(QStringLiteral("Client exception occured: %1: %2").arg(QString::fromLatin1(e.ClassName()), e.Message()));
    } catch (const std::exception &e) {
        Log(QStringLiteral("Client exception occured: std::exception: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TDeviceConnector::OnComDiscard(const QByteArray &dropped, bool overflow)
{
    const QString port = FComport ? FComport->Port() : QString();
    if (overflow)
        Log(QStringLiteral("Line limit exceeded from %1. Dropped.").arg(port));
    else
        Log(QStringLiteral("Corrupt line from %1 dropped: %2").arg(port, Printable(FromWire(dropped))));
}

void TDeviceConnector::WS_BgException(TWSocketServer *, const QString &message, bool &canClose)
{
    // The server itself stays open.
    canClose = false;
    qWarning("Turnstile TCP server: %s", qPrintable(message));
}

// Announces the client to the listener with a CC event, then sets it up to deliver whole lines to
// this object.
void TDeviceConnector::WS_ClientConnect(TWSocketServer *server, TTcpSrvClient *client, int)
{
    const QString address = client->GetPeerAddr();
    Log(QStringLiteral("Client connected. Remote: %1/%2 Local: %3/%4")
            .arg(address, client->GetPeerPort(), client->GetXAddr(), client->GetXPort()));
    Log(QStringLiteral("There is now %1 clients connected.").arg(server->ClientCount()));
    GetCommand(AppendCrc8(u'#' + address + u':' + NoDeviceAddress + QStringLiteral("CC")));
    using namespace std::placeholders;
    client->LineMode = true;
    client->LineEdit = true;
    client->LineLimit = LineLimit;
    client->OnDataAvailable = std::bind(&TDeviceConnector::ClientDataAvailable, this, _1, _2);
    client->OnLineLimitExceeded = std::bind(&TDeviceConnector::ClientLineLimitExceeded, this, _1, _2);
    client->OnBgException = std::bind(&TDeviceConnector::ClientBgException, this, _1, _2, _3, _4);
    // ConnectTime is really the time of the last sign of life: ProcessData renews it with each
    // line and SupervisionTick measures silence from it. Without a value here a new client could
    // be closed before its first line.
    client->ConnectTime = FClock.Now();
    client->ScreenLength = -1;
}

// The client's callbacks are cleared first, so it delivers nothing more while the listener is
// told. The DC event goes out before ClientClosed is emitted.
void TDeviceConnector::WS_ClientDisconnect(TWSocketServer *server, TTcpSrvClient *client, int)
{
    client->OnDataAvailable = nullptr;
    client->OnLineLimitExceeded = nullptr;
    client->OnBgException = nullptr;
    const QString address = client->GetPeerAddr();
    Log(QStringLiteral("DC") + address + u':');
    GetCommand(AppendCrc8(u'#' + address + u':' + NoDeviceAddress + QStringLiteral("DC")));
    emit ClientClosed(address);
    // Connections whose sockets were never opened or are already gone would linger.
    for (int i = server->ClientCount() - 1; i >= 0; --i)
        if (TTcpSrvClient *other = server->Client(i); !other->Connected())
            other->CloseDelayed();
}

void TDeviceConnector::WS_ClientRefused(TWSocketServer *, const QString &peer)
{
    Log(QStringLiteral("Client refused. Remote: ") + peer);
}

void TDeviceConnector::WS_DataSent(TWSocketServer *, int error)
{
    Log(QStringLiteral("DS Data Sent Error code %1").arg(error));
}

void TDeviceConnector::WS_SessionClosed(TWSocketServer *, int)
{
    Log(QStringLiteral("Session closed"));
}

// The line is stored in the client because ProcessData reads it from there, so RcvdLine must be
// set before that call.
void TDeviceConnector::ClientDataAvailable(TTcpSrvClient *client, const QByteArray &line)
{
    client->RcvdLine = StripLineEnd(FromWire(line));
    const QString address = client->GetPeerAddr();
    Log(QStringLiteral("IP") + address);
    Log(QStringLiteral("Received from %1: %2").arg(address, client->RcvdLine));
    ProcessData(client);
}

// A blank line neither renews ConnectTime nor reaches NormalizeIncomingLine, but it still counts
// towards the "test" frames.
void TDeviceConnector::ProcessData(TTcpSrvClient *client)
{
    if (!client->RcvdLine.trimmed().isEmpty() && client->Connected()) {
        client->ConnectTime = FClock.Now();
        NormalizeIncomingLine(client->RcvdLine, client->GetPeerAddr());
    }
    // Every controller gets a "test" frame for every line. Sent one by one as each line was
    // read, they were a write to every controller for every line, and with many controllers
    // those writes (and the controllers woken by them) held back the reading of the next
    // lines and so their decisions: the frames of the lines read within TestDelay go to each
    // controller in one write.
    if (!FWSocketServer)
        return;
    // Only the first line of a batch starts the timer. Three lines within TestDelay raise the
    // count to 3 but cause a single call of SendPendingTests.
    if (FPendingTests++ == 0)
        QTimer::singleShot(TestDelay, Qt::PreciseTimer, this, &TDeviceConnector::SendPendingTests);
}

void TDeviceConnector::SendPendingTests()
{
    static const QByteArray test = ToWire(AppendCrc8(QStringLiteral("test")));
    // The count is taken and reset before anything is sent, so a line arriving during the writes
    // starts a new batch with its own timer.
    const int count = std::exchange(FPendingTests, 0);
    if (!FWSocketServer || count == 0)
        return;
    // Keeps one frame for each line: a count of 3 sends every connected client three "test" frames
    // in one write.
    const QByteArray frames = test.repeated(count);
    for (int i = 0; i < FWSocketServer->ClientCount(); ++i)
        if (FWSocketServer->Client(i)->Connected())
            FWSocketServer->Client(i)->SendStr(frames);
}

void TDeviceConnector::ClientLineLimitExceeded(TTcpSrvClient *client, qsizetype)
{
    Log(QStringLiteral("Line limit exceeded from %1. Closing.").arg(client->GetPeerAddr()));
    client->Close();
}

// Lets this one connection close, whereas WS_BgException keeps the server open for the others.
void TDeviceConnector::ClientBgException(TTcpSrvClient *, const QString &className, const QString &message, bool &canClose)
{
    Log(QStringLiteral("Client exception occured: %1: %2").arg(className, message));
    canClose = true;
}

// Closes clients that have sent no line for too long. The difference is taken as an absolute
// value, so a clock set far back also counts as silence. Whole seconds are compared: if
// SilentSeconds were 30, 30999 ms would still pass and 31000 ms would close. CloseDelayed is used
// because the loop is still walking the client list.
void TDeviceConnector::SupervisionTick()
{
    if (!FWSocketServer)
        return;
    const QDateTime now = FClock.Now();
    for (int i = 0; i < FWSocketServer->ClientCount(); ++i) {
        TTcpSrvClient *c = FWSocketServer->Client(i);
        if (std::abs(c->ConnectTime.msecsTo(now)) / 1000 > SilentSeconds)
            c->CloseDelayed();
    }
}

} // namespace vel
