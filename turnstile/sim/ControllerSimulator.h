#pragma once
// A turnstile controller as the tests and the benchmark meet it: it speaks the controller
// line over a pseudo-terminal pair (the server opens the slave side as its serial port) or
// as a TCP client from a loopback address of its own. It checks the CRC of every frame it
// receives, keeps what its displays show, answers HW and, when told to, confirms commands
// and lets a person walk through after GO.
#include "turnstile/sim/PtyPeer.h"
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <array>
#include <functional>
#include <memory>

namespace vel::sim {

// Processes events until cond holds or timeoutMs pass; returns cond().
bool WaitUntil(const std::function<bool()> &cond, int timeoutMs = 5000);

// CRC-8 (poly 0x31, init 0xFF) over bytes, as two upper-case hex digits.
QString ControllerCrc(const QByteArray &bytes);

class TControllerSimulator : public QObject {
    Q_OBJECT
public:
    enum class Walk { None, Pass, Late };

    struct Frame {
        QString Device;  // four characters after "$"
        QString Command; // what follows the device address, CRC digits removed
        QString Text;    // the whole frame as sent, CRC digits included
    };

    explicit TControllerSimulator(QObject *parent = nullptr);
    ~TControllerSimulator() override;

    // Serial: opens a pseudo-terminal pair; the server's port is SlavePath().
    void OpenPty();
    QString SlavePath() const { return FPty ? FPty->SlavePath() : QString(); }
    // TCP: connects from localAddress to server:port; true once connected.
    bool ConnectTcp(const QHostAddress &localAddress, quint16 port,
                    const QHostAddress &server = QHostAddress::LocalHost, int timeoutMs = 5000);
    bool Connected() const;
    void Disconnect();
    QTcpSocket *Socket() const { return FSocket.get(); }

    // Behaviour.
    QHash<QString, QString> DisplayOf; // device -> GX value of its HW reply (default "N20x4")
    Walk OnGo = Walk::None;
    bool ConfirmCommands = false;      // answer GO and PH with ET and the CRC the server computed
    bool AnswerHW = true;

    // Lines: start character and body; two checksum characters and the line end are added.
    void SendLine(const QString &startAndBody);
    void SendRaw(const QByteArray &bytes);
    void Ping(const QString &dev) { SendLine(u'$' + dev + QStringLiteral("PING")); }
    void Card(const QString &dev, const QString &card) { SendLine(u'$' + dev + QStringLiteral("RQ") + card); }
    void PassageStarted(const QString &dev) { SendLine(u'$' + dev + QStringLiteral("PR")); }
    void PassageDone(const QString &dev) { SendLine(u'$' + dev + QStringLiteral("GR")); }
    void PassageLate(const QString &dev) { SendLine(u'$' + dev + QStringLiteral("FK")); }
    void Button(const QString &dev) { SendLine(u'#' + dev + QStringLiteral("BT")); }
    void Crossing(const QString &dev) { SendLine(u'#' + dev + QStringLiteral("GO")); }
    void Confirm(const QString &dev, const QString &crc) { SendLine(u'$' + dev + QStringLiteral("ET") + crc); }

    // What arrived.
    QList<Frame> Frames;
    int BadFrames = 0;
    int TestFrames = 0;
    QStringList Commands(const QString &dev) const;
    int Count(const QString &dev, const QString &command) const;
    std::array<QString, 4> Display(const QString &dev) const { return FDisplay.value(dev); }
    std::function<void(const Frame &)> OnFrame;
    // Received bytes that were not consumed yet.
    const QByteArray &Pending() const { return FBuffer; }

private:
    void Received(const QByteArray &bytes);
    bool TakeFrame();
    void Handle(const Frame &f);

    QByteArray FLineEnd;
    QByteArray FBuffer;
    QHash<QString, std::array<QString, 4>> FDisplay;
    std::unique_ptr<QTcpSocket> FSocket;
    std::unique_ptr<TPtyPeer> FPty;
};

} // namespace vel::sim
