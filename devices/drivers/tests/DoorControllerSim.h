#pragma once
// A door and turnstile controller on the far end of a pseudo-terminal: it takes "$"
// frames closed by their XOR check and CR, and sends "$" and "#" packets ending in the
// XOR of their bytes.
#include "PtyPeer.h"
#include "devices/drivers/DeviceLine.h"
#include "turnstile/link/ControllerLine.h"

namespace vel::test {

class DoorControllerSim {
public:
    explicit DoorControllerSim(PtyPeer &peer) : FPeer(peer)
    {
        FPeer.OnBytes = [this](const QByteArray &b) { Take(b); };
    }
    // Frames received whole and with a right check (CR removed).
    QStringList Frames;
    int BadFrames = 0;
    // Frames without CR (polls of one device) stay in Pending.
    QByteArray Pending;

    void Send(const QString &packet)
    {
        FPeer.Send(ToWire(packet + devices::ReceivedCheckHex(packet)) + '\r');
    }

private:
    void Take(const QByteArray &bytes)
    {
        Pending += bytes;
        for (qsizetype cr; (cr = Pending.indexOf('\r')) >= 0;) {
            const QString frame = FromWire(Pending.left(cr));
            Pending.remove(0, cr + 1);
            bool ok = false;
            try {
                ok = frame.size() >= 9 && devices::XorCheckHex(frame) == frame.mid(7, 2);
            } catch (const Exception &) {
            }
            if (ok)
                Frames << frame;
            else
                ++BadFrames;
        }
    }
    PtyPeer &FPeer;
};

} // namespace vel::test
