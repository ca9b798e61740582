// The debug manager's codec: messages come back as they went, split or joined
// in any way, and malformed input is refused, never read past its end.
#include "platform/axdebug/DebugProtocol.h"
#include <gtest/gtest.h>

namespace vel::axdebug {
namespace {

TEST(DebugProtocol, RoundTripsWholeAndInPieces)
{
    TMessage stop;
    stop.Kind = TMsg::Stop;
    stop.A = srBreakpoint;
    stop.B = 77;
    stop.C = -1;
    // Cyrillic, so a codec that cut characters to one byte would fail the S1 check below.
    stop.S1 = QStringLiteral("Ошибка");
    stop.Frames = {{QStringLiteral("Inner"), 2, 5, 3}, {QString(), 2, 9, 0}};
    TMessage doc;
    doc.Kind = TMsg::DocumentAdded;
    doc.A = 2;
    doc.S1 = QStringLiteral("Form");
    // Over 65535 characters, more than a 16-bit length could carry.
    doc.S4 = QString(70000, QLatin1Char('x'));
    const QByteArray wire = Encode(stop) + Encode(doc);
    // 1 stops at every byte, 7 cuts across fields, and the full size brings both messages in one
    // append.
    for (int piece : {1, 7, int(wire.size())}) {
        SCOPED_TRACE(piece);
        QByteArray buffer;
        QList<TMessage> got;
        for (qsizetype at = 0; at < wire.size(); at += piece) {
            buffer.append(wire.mid(at, piece));
            // A loop, not an if: one append may complete two messages.
            while (auto m = TakeMessage(buffer))
                got.append(*m);
        }
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[0].S1, stop.S1);
        ASSERT_EQ(got[0].Frames.size(), 2);
        EXPECT_EQ(got[0].Frames[0].Description, "Inner");
        EXPECT_EQ(got[0].Frames[0].Line, 5);
        EXPECT_EQ(got[1].S4.size(), 70000);
    }
}

TEST(DebugProtocol, MalformedInputIsRefused)
{
    QByteArray good = Encode([] {
        TMessage m;
        m.Kind = TMsg::Output;
        m.S1 = QStringLiteral("abc");
        return m;
    }());
    // A frame is a little-endian 32-bit body length, a version byte, a kind byte, then the fields.
    // 0200000002ee is two body bytes, version 2 and kind 0xee.
    struct TCase {
        const char *Name;
        QByteArray Bytes;
    } cases[] = {
        {"huge length", QByteArray::fromHex("ffffff7f0201")},
        {"an older peer's version", QByteArray::fromHex("020000000101")},
        {"unknown kind", QByteArray::fromHex("0200000002ee")},
        {"text longer than the body",
         QByteArray::fromHex("0600000002") + char(TMsg::Output) + QByteArray::fromHex("ff000000")},
        {"trailing bytes",
         [&] {
             // Raising the length's low byte by one makes the added 'x' part of the body, so the
             // frame is complete but its fields end a byte early.
             QByteArray b = good;
             b[0] = char(b[0] + 1);
             return b + 'x';
         }()},
    };
    for (TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(TakeMessage(c.Bytes), EProtocolError);
    }
    // One byte short is unfinished, not malformed: the result is empty and nothing is thrown.
    QByteArray partial = good.left(good.size() - 1);
    EXPECT_FALSE(TakeMessage(partial).has_value());
}

} // namespace
} // namespace vel::axdebug
