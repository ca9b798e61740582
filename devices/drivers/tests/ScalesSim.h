#pragma once
// A scale at the far end of a pseudo-terminal, answering the requests of the four scale
// protocols from the protocols' own rules (not from the device code).
#include "turnstile/sim/PtyPeer.h"
#include <QByteArray>
#include <QList>
#include <algorithm>

namespace vel::test {

// A scale of the given type at the far end of the line: requests and replies go over
// the pseudo-terminal.
class ScaleSim {
public:
    enum class Mode { Weight, Overload, Negative, Garbage, Silent };
    ScaleSim(sim::TPtyPeer &peer, int type) : FPeer(peer), FType(type)
    {
        peer.OnBytes = [this](const QByteArray &b) { Take(b); };
    }
    Mode mode = Mode::Weight;
    int Weight = 1250;
    QByteArray Field = "001250"; // type 2: bytes 5 to 10
    QList<QByteArray> Requests;

private:
    void Reply(const QByteArray &bytes) { FPeer.Send(bytes); }
    void Take(const QByteArray &b)
    {
        Requests << b;
        if (mode == Mode::Silent)
            return;
        switch (FType) {
        case 1:
            if (b == "D")
                Reply(QByteArray("\x80\x00", 2));
            else if (b == "E")
                Reply(QByteArray(1, char(Weight & 0xFF)) + char(Weight >> 8));
            break;
        case 2:
            if (b == "\x05")
                Reply("\x06");
            else if (b == "\x11") {
                const char state = mode == Mode::Overload ? 'F' : 'S';
                const char sign = mode == Mode::Negative ? '-' : ' ';
                const QByteArray field = mode == Mode::Garbage ? QByteArray("00a250") : Field;
                Reply(QByteArray("\x01\x02") + state + sign + field + QByteArray(" kg\x04"));
            }
            break;
        case 3:
        case 4: {
            QByteArray digits = mode == Mode::Garbage ? QByteArray("05x100")
                                                      : QByteArray::number(Weight).rightJustified(6, '0');
            std::reverse(digits.begin(), digits.end());
            Reply(digits + QByteArray(11, '\x00'));
            break;
        }
        }
    }
    sim::TPtyPeer &FPeer;
    int FType;
};

} // namespace vel::test
