// The runs of changed lines between two texts: each hunk applied to the old lines gives the
// new ones, and lines that stay are never inside a hunk.
#include "ide/editor/LineDiff.h"
#include <gtest/gtest.h>

using namespace vel;

namespace {

QList<QByteArray> Lines(const char *Text)
{
    return SplitLines(QByteArray(Text));
}

QList<QByteArray> Applied(const QList<QByteArray> &Before, const QList<QByteArray> &After,
                          const QList<TLineHunk> &Hunks)
{
    QList<QByteArray> out;
    int at = 0;
    for (const TLineHunk &h : Hunks) {
        out << Before.mid(at, h.BeforeStart - at) << After.mid(h.AfterStart, h.AfterEnd - h.AfterStart);
        at = h.BeforeEnd;
    }
    return out << Before.mid(at);
}

} // namespace

TEST(LineDiff, FindsSeparateRunsAndOnlyThem)
{
    struct Case {
        const char *Before, *After;
        QList<QList<int>> Hunks; // before start, before end, after start, after end
    } cases[] = {
        {"a\nb\nc\n", "a\nb\nc\n", {}},
        {"", "x\n", {{0, 0, 0, 1}}},
        {"a\nb\n", "", {{0, 2, 0, 0}}},
        // A declaration above, a routine below: two runs, the lines between them kept.
        {"type\nend;\nbegin\n  X;\nend;\nend.\n",
         "type\n  P;\nend;\nbegin\n  X;\nend;\nproc P;\n  Y;\nend.\n",
         {{1, 1, 1, 2}, {5, 5, 6, 8}}},
        // A line changed and a line gone.
        {"a\nb\nc\nd\n", "a\nB\nc\n", {{1, 2, 1, 2}, {3, 4, 3, 3}}},
        {"a\r\nb", "a\r\nb\r\nc", {{1, 2, 1, 3}}},
    };
    for (const Case &c : cases) {
        const QList<QByteArray> before = Lines(c.Before), after = Lines(c.After);
        const QList<TLineHunk> hunks = LineHunks(before, after);
        QList<QList<int>> got;
        for (const TLineHunk &h : hunks)
            got << QList<int>{h.BeforeStart, h.BeforeEnd, h.AfterStart, h.AfterEnd};
        EXPECT_EQ(got, c.Hunks) << c.Before << " -> " << c.After;
        EXPECT_EQ(Applied(before, after, hunks), after) << c.Before << " -> " << c.After;
    }
}

TEST(LineDiff, BeyondItsLimitTheMiddleIsOneRun)
{
    QList<QByteArray> before, after;
    for (int i = 0; i < 50; ++i) {
        before << QByteArray::number(i) + '\n';
        after << QByteArray::number(i + 1000) + '\n';
    }
    before.prepend("same\n");
    after.prepend("same\n");
    const QList<TLineHunk> hunks = LineHunks(before, after, 10);
    ASSERT_EQ(hunks.size(), 1);
    EXPECT_EQ(hunks[0].BeforeStart, 1);
    EXPECT_EQ(hunks[0].BeforeEnd, 51);
    EXPECT_EQ(Applied(before, after, hunks), after);
}
