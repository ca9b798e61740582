// TControllerSimulator: a turnstile controller on a pseudo-terminal or as a TCP client, for tests
// and the benchmark.
#include "turnstile/sim/ControllerSimulator.h"
#include <algorithm>
#include "platform/rtl/CodePage.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <stdexcept>

namespace vel::sim {

// Plays a turnstile controller over a pseudo-terminal or a TCP socket. Bytes from either link
// gather in one buffer, from which frames are cut, checked by CRC and recorded; some commands also
// update a display or send replies. Replies and the OnFrame callback run inside the receive
// handler, so they happen only while Qt events are processed, as this wait does.
bool WaitUntil(const std::function<bool()> &cond, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // WaitForMoreEvents returns at least this often
    wake.start(5);
    while (!cond() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return cond();
}

QString ControllerCrc(const QByteArray &bytes)
{
    unsigned crc = 0xFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        // Highest bit first: a 1 shifted out folds in 0x31. No bytes give "FF"; the single byte
        // 0xFF cancels the start value and gives "00".
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? ((crc << 1) ^ 0x31) & 0xFF : (crc << 1) & 0xFF;
    }
    return QStringLiteral("%1").arg(crc, 2, 16, QLatin1Char('0')).toUpper();
}

TControllerSimulator::TControllerSimulator(QObject *parent) : QObject(parent) {}

TControllerSimulator::~TControllerSimulator()
{
    // The pair's callback captures this, so it goes while the buffer and counters still exist.
    FPty.reset();
}

void TControllerSimulator::OpenPty()
{
    FPty = std::make_unique<TPtyPeer>();
    FPty->OnBytes = [this](const QByteArray &bytes) { Received(bytes); };
    FLineEnd = "\r";
}

bool TControllerSimulator::ConnectTcp(const QHostAddress &localAddress, quint16 port, const QHostAddress &server,
                                      int timeoutMs)
{
    FSocket = std::make_unique<QTcpSocket>();
    FLineEnd = "\r\n";
    connect(FSocket.get(), &QTcpSocket::readyRead, this, [this] { Received(FSocket->readAll()); });
    // Binding first fixes the source address the server sees; port 0 lets the system pick a free
    // one.
    if (!FSocket->bind(localAddress, 0))
        return false;
    FSocket->connectToHost(server, port);
    return WaitUntil([this] { return Connected(); }, timeoutMs);
}

bool TControllerSimulator::Connected() const
{
    // Once a socket exists it alone decides, even if a pseudo-terminal is open; SendRaw prefers it
    // likewise.
    if (FSocket)
        return FSocket->state() == QAbstractSocket::ConnectedState;
    return FPty != nullptr;
}

void TControllerSimulator::Disconnect()
{
    if (FSocket)
        FSocket->disconnectFromHost();
}

void TControllerSimulator::SendLine(const QString &startAndBody)
{
    const QByteArray body = StringToAnsi(startAndBody);
    // The CRC covers the converted bytes, start character included, but not the line end.
    SendRaw(body + ControllerCrc(body).toLatin1() + FLineEnd);
}

void TControllerSimulator::SendRaw(const QByteArray &bytes)
{
    if (FSocket) {
        FSocket->write(bytes);
        return;
    }
    if (FPty)
        FPty->Send(bytes);
}

QStringList TControllerSimulator::Commands(const QString &dev) const
{
    QStringList list;
    for (const Frame &f : Frames)
        if (f.Device == dev)
            list << f.Command;
    return list;
}

int TControllerSimulator::Count(const QString &dev, const QString &command) const
{
    int n = 0;
    for (const Frame &f : Frames)
        if (f.Device == dev && f.Command == command)
            ++n;
    return n;
}

void TControllerSimulator::Received(const QByteArray &bytes)
{
    FBuffer += bytes;
    // True means something was consumed, even a bad frame; false means the rest must wait for more
    // bytes.
    while (TakeFrame()) {
    }
}

// Frames have no terminator: one ends where the next "$" or "test" begins, at the first
// such place where its CRC checks out.
bool TControllerSimulator::TakeFrame()
{
    while (!FBuffer.isEmpty() && !FBuffer.startsWith('$') && !FBuffer.startsWith("test")) {
        if (QByteArray("test").startsWith(FBuffer))
            return false; // the start of a "test" frame
        // Each stray byte counts as one bad frame, so "xy$" adds two.
        FBuffer.remove(0, 1);
        ++BadFrames;
    }
    if (FBuffer.startsWith("test")) {
        static const QByteArray testCrc = ControllerCrc("test").toLatin1();
        if (FBuffer.size() < 6)
            return false;
        if (QByteArrayView(FBuffer).sliced(4, 2) == testCrc)
            ++TestFrames;
        else
            ++BadFrames;
        FBuffer.remove(0, 6);
        return true;
    }
    if (FBuffer.isEmpty())
        return false;
    // Where a frame could end: before each later "$" or "test". Found without copying, as a
    // server sends many frames at once.
    QList<qsizetype> ends;
    // Starts at 1 to pass over the frame's own start. Text may itself hold "$": "$001APSN1001$5"
    // plus CRC has possible ends at 12 and 16, and the second is tried when the first fails its
    // CRC.
    for (qsizetype p = 1; p < FBuffer.size();) {
        const qsizetype dollar = FBuffer.indexOf('$', p), test = FBuffer.indexOf("test", p);
        const qsizetype next = dollar < 0 ? test : test < 0 ? dollar : std::min(dollar, test);
        if (next < 0)
            break;
        ends << next;
        p = next + 1;
    }
    // The buffer's end is a candidate too, so the last frame need not wait for a successor.
    ends << FBuffer.size();
    for (qsizetype end : ends) {
        const QByteArray frame = FBuffer.left(end);
        // Seven is the least: start character, four of device, two of CRC.
        if (frame.size() >= 7 && ControllerCrc(frame.chopped(2)).toLatin1() == frame.right(2)) {
            FBuffer.remove(0, end);
            const QString text = AnsiToString(frame);
            // "$001AGO" plus two CRC digits is 9 long: device "001A", command "GO".
            Handle(Frame{text.mid(1, 4), text.mid(5, text.size() - 7), text});
            return true;
        }
    }
    if (ends.size() > 1) {
        // A complete frame with a bad CRC: skip to the next one.
        ++BadFrames;
        // Only up to the nearest candidate, so a good frame starting there is still found.
        FBuffer.remove(0, ends.first());
        return true;
    }
    return false;
}

void TControllerSimulator::Handle(const Frame &f)
{
    Frames << f;
    const QString &cmd = f.Command;
    if (cmd == u"CS") {
        FDisplay[f.Device] = {};
    } else if (cmd.startsWith(QLatin1String("PSN100")) && cmd.size() >= 7) {
        // "PSN1002Hello" puts "Hello" on the second line, index 1. A non-digit converts to 0 and
        // is ignored.
        const int n = cmd.mid(6, 1).toInt();
        if (n >= 1 && n <= 4)
            FDisplay[f.Device][size_t(n - 1)] = cmd.mid(7);
    } else if (cmd == u"HW" && AnswerHW) {
        SendLine(u'#' + f.Device + QStringLiteral("HWGX=") + DisplayOf.value(f.Device, QStringLiteral("N20x4")) + QStringLiteral("/KB=Y/"));
    } else if (cmd == u"GO" || cmd == u"PH") {
        // This CRC is taken over the whole frame, its own CRC digits included. The confirmation
        // goes out before any passage message.
        if (ConfirmCommands)
            Confirm(f.Device, ControllerCrc(StringToAnsi(f.Text)));
        if (cmd == u"GO" && OnGo == Walk::Pass) {
            PassageStarted(f.Device);
            PassageDone(f.Device);
        } else if (cmd == u"GO" && OnGo == Walk::Late) {
            PassageLate(f.Device);
        }
    }
    // Runs last, so the callback finds the frame recorded and the display updated.
    if (OnFrame)
        OnFrame(f);
}

} // namespace vel::sim
