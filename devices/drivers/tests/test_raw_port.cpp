// The serial port hands every received block to its raw readers, binary bytes too, while
// its data packets still cut their texts from the same bytes.
#include "PtyPeer.h"
#include <gtest/gtest.h>

namespace vel::test {
namespace {

TEST(ComPortRawReaders, EveryReceivedByteReachesTheAttachedReaders)
{
    PtyLine line;
    line.port.Open();
    QByteArray first, second;
    QList<QByteArray> packets;
    TComDataPacket packet("$", "\r");
    packet.OnPacket = [&](const QByteArray &p) { packets << p; };
    line.port.AttachPacket(&packet);
    const int a = line.port.AttachRawReader([&](const QByteArray &b) { first += b; });
    line.port.AttachRawReader([&](const QByteArray &b) { second += b; });

    const QByteArray bytes("\x00\x80\xff$AB\r\x03", 8);
    line.peer.Send(bytes);
    ASSERT_TRUE(WaitUntil([&] { return second.size() >= bytes.size(); }));
    EXPECT_EQ(first, bytes);
    EXPECT_EQ(second, bytes);
    EXPECT_EQ(packets, QList<QByteArray>{"AB"});

    // A detached reader hears nothing more; the others go on.
    line.port.DetachRawReader(a);
    line.peer.Send("\x02Z");
    ASSERT_TRUE(WaitUntil([&] { return second.size() >= bytes.size() + 2; }));
    EXPECT_EQ(first, bytes);
    EXPECT_TRUE(second.endsWith("\x02Z"));
}

TEST(ComPortRawReaders, AReaderMayDetachAnotherWhileBytesAreDelivered)
{
    PtyLine line;
    line.port.Open();
    int later = 0, calls = 0, laterCalls = 0;
    line.port.AttachRawReader([&](const QByteArray &) {
        ++calls;
        line.port.DetachRawReader(later);
    });
    later = line.port.AttachRawReader([&](const QByteArray &) { ++laterCalls; });
    line.peer.Send("x");
    ASSERT_TRUE(WaitUntil([&] { return calls > 0; }));
    EXPECT_EQ(laterCalls, 0);
}

} // namespace
} // namespace vel::test
