#pragma once
// The far end of a serial line in the device tests: a pseudo-terminal pair whose slave
// side the component opens as its port, while a simulator reads and writes the master.
#include "turnstile/link/Clock.h"
#include "turnstile/link/ComPort.h"
#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace vel::test {

// Processes events until cond holds or timeoutMs pass; returns cond().
bool WaitUntil(const std::function<bool()> &cond, int timeoutMs = 5000);
// Processes events for a short while, so that bytes in flight arrive.
void Settle(int ms = 50);

class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    QString SlavePath() const { return FSlavePath; }
    void Send(const QByteArray &bytes);
    // Everything received from the component so far.
    QByteArray Received;
    // Called for every block read from the line.
    std::function<void(const QByteArray &block)> OnBytes;

private:
    void Read();
    int FMaster = -1;
    int FSlave = -1;
    QString FSlavePath;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

// A port on the slave side of a peer, opened.
struct PtyLine {
    PtyPeer peer;
    TComPort port;
    ManualClock clock;
    explicit PtyLine(qint32 baud = 9600);
};

// Texts a component raised through OnLog and OnError.
struct Texts {
    QStringList Log;
    QStringList Errors;
};

} // namespace vel::test
