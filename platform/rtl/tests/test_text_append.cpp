// Appends to a text that other QStrings hold: each holder keeps its own characters,
// the longest holder grows in place, and readers that look for the terminating zero
// find it.
#include "platform/rtl/TextAppend.h"
#include "QtPrint.h"
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

using namespace vel;

namespace {

QString Grown(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        AppendText(s, u"ab");
    return s;
}

bool Terminated(QString &s)
{
    const char16_t *p = TerminatedText(s);
    return p[s.size()] == u'\0' && QStringView(p, s.size()) == s;
}

} // namespace

TEST(TextAppend, EveryHolderKeepsItsOwnCharacters)
{
    // Each step appends to one holder; afterwards each holder has exactly what plain
    // string values would have.
    QString s = Grown(3); // "ababab"
    QString t = s;
    AppendText(s, u"x"); // the longest holder
    AppendText(t, u"y"); // the shorter holder: must not write over s's "x"
    QString u = s;
    AppendText(u, s); // a tail from the same buffer
    AppendText(s, u"z");
    AppendText(s, u"");
    EXPECT_EQ(s, QStringLiteral("abababxz"));
    EXPECT_EQ(t, QStringLiteral("abababy"));
    EXPECT_EQ(u, QStringLiteral("abababxabababx"));
    for (QString *h : {&s, &t, &u})
        EXPECT_TRUE(Terminated(*h));
}

TEST(TextAppend, AppendsWhileASecondHolderKeepsTheTextStayInPlace)
{
    // s := s + 'ab'; t := s; in a loop: the buffer changes only as the text doubles.
    QString s, t;
    std::set<const QChar *> buffers;
    for (int i = 0; i < 100000; ++i) {
        AppendText(s, u"ab");
        t = s;
        buffers.insert(s.constData());
    }
    EXPECT_EQ(t.size(), 200000);
    EXPECT_EQ(t, Grown(100000));
    EXPECT_LT(buffers.size(), 64u);
}

TEST(TextAppend, ShorterHoldersFindTheirTerminatingZero)
{
    QString s = Grown(2);
    QString t = s;
    AppendText(s, u"cd");
    ASSERT_TRUE(Terminated(t));
    EXPECT_EQ(t, QStringLiteral("abab"));
    EXPECT_EQ(s, QStringLiteral("ababcd"));
    QString literal = QStringLiteral("lit");
    EXPECT_TRUE(Terminated(literal));
    QString null;
    EXPECT_EQ(*TerminatedText(null), u'\0');
}

TEST(TextAppend, HoldersOnOtherThreadsClaimTheRoomOnce)
{
    // Holders of one buffer append at the same time: at most one grows in place, every
    // one ends with the shared start and its own characters.
    for (int round = 0; round < 100; ++round) {
        QString base = Grown(8);
        base.reserve(64);
        std::vector<QString> holders(4, base);
        std::vector<std::thread> threads;
        for (int k = 0; k < 4; ++k)
            threads.emplace_back([&holders, k] {
                for (int i = 0; i < 8; ++i)
                    AppendText(holders[size_t(k)], QString(QChar(u'0' + k)));
            });
        for (auto &th : threads)
            th.join();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(holders[size_t(k)], base + QString(8, QChar(u'0' + k)));
    }
}

TEST(TextAppend, AnAppendThatFillsTheRoomExactlyStaysInPlace)
{
    // The terminating zero then sits in the one place Qt keeps past the capacity (the
    // AddressSanitizer tree checks the write).
    for (int start = 1; start < 64; ++start) {
        QString s(start, QChar(u'a'));
        const QString t = s;
        AppendText(s, u"b"); // a buffer with room, s its longest holder
        const qsizetype room = s.data_ptr().freeSpaceAtEnd();
        if (room == 0)
            continue;
        const QString u = s;
        const QChar *before = s.constData();
        AppendText(s, QString(room, QChar(u'c')));
        EXPECT_EQ(s.constData(), before);
        EXPECT_EQ(s, QString(start, QChar(u'a')) + u'b' + QString(room, QChar(u'c')));
        EXPECT_EQ(s.utf16()[s.size()], u'\0');
        EXPECT_EQ(u.size(), start + 1);
    }
}
