#pragma once
// A door and turnstile controller on the far end of a pseudo-terminal: it takes "$"
// frames closed by their XOR check and CR, and sends "$" and "#" packets ending in the
// XOR of their bytes. Both checks are written here from the line rules, not taken from
// the device code, so a fault there cannot agree with itself.
#include "PtyPeer.h"
#include "turnstile/link/ControllerLine.h"
#include <optional>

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
        const QByteArray bytes = ToWire(packet);
        FPeer.Send(bytes + PacketCheck(bytes) + '\r');
    }

    // A frame to a controller: code(c1) XOR (10 * d2 + d3) XOR code(c4) XOR d5 XOR d6 XOR d7
    // over its first seven characters, as two upper-case hexadecimal digits; none when a
    // character that must be a digit is not one.
    static std::optional<QByteArray> FrameCheck(const QByteArray &f)
    {
        if (f.size() < 7)
            return std::nullopt;
        for (int i : {1, 2, 4, 5, 6})
            if (f[i] < '0' || f[i] > '9')
                return std::nullopt;
        const auto d = [&f](int i) { return f[i] - '0'; };
        return Hex(quint8(f[0]) ^ (10 * d(1) + d(2)) ^ quint8(f[3]) ^ d(4) ^ d(5) ^ d(6));
    }
    // A packet from a controller: the same rule over the whole packet: c1 and c4 by their
    // codes, c2 c3 as a two-digit number, every later character by its digit value, or by
    // its code when it is no digit.
    static QByteArray PacketCheck(const QByteArray &p)
    {
        int v = quint8(p[0]) ^ (10 * (p[1] - '0') + (p[2] - '0')) ^ quint8(p[3]);
        for (qsizetype i = 4; i < p.size(); ++i)
            v ^= p[i] >= '0' && p[i] <= '9' ? p[i] - '0' : int(quint8(p[i]));
        return Hex(v);
    }

private:
    static QByteArray Hex(int v) { return QByteArray::number(v, 16).toUpper().rightJustified(2, '0'); }

    void Take(const QByteArray &bytes)
    {
        Pending += bytes;
        for (qsizetype cr; (cr = Pending.indexOf('\r')) >= 0;) {
            const QByteArray frame = Pending.left(cr);
            Pending.remove(0, cr + 1);
            const std::optional<QByteArray> check = FrameCheck(frame);
            if (frame.size() >= 9 && check && *check == frame.mid(7, 2))
                Frames << FromWire(frame);
            else
                ++BadFrames;
        }
    }
    PtyPeer &FPeer;
};

} // namespace vel::test
