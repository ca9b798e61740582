#pragma once
// The far end of a serial line in tests and benchmarks: a raw pseudo-terminal pair. The
// component under test opens SlavePath() as its port; the peer reads and writes the
// master side. A pseudo-terminal carries bytes, but no baud timing, parity or modem lines.
#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

namespace vel::sim {

class TPtyPeer {
public:
    TPtyPeer(); // raises std::runtime_error when no pair can be made
    ~TPtyPeer();
    TPtyPeer(const TPtyPeer &) = delete;
    TPtyPeer &operator=(const TPtyPeer &) = delete;

    QString SlavePath() const { return FSlavePath; }
    // Writes all of bytes (raises std::runtime_error when the line fails).
    void Send(const QByteArray &bytes);

    // Everything read from the line so far.
    QByteArray Received;
    // Called for every block read.
    std::function<void(const QByteArray &block)> OnBytes;

private:
    void Read();
    int FMaster = -1;
    int FSlave = -1;
    QString FSlavePath;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace vel::sim
