// The date and time routines against golden data made by gen_dates_golden.pas with Free Pascal.
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/testing/GoldenData.h"
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Each line holds a kind, its arguments and the expected result, and both sides are compared as
// text. Results that are doubles are compared by their bits, so a difference in the last place
// fails and no decimal rounding can hide it.
TEST(DateUtilsGolden, MatchesTheClassLibrary)
{
    const QList<QStringList> lines =
        test::GoldenLines(QStringLiteral("platform/rtl/tests/golden/dateutils_golden.tsv"));
    // Keeps an empty or cut-off data file from passing as a success.
    ASSERT_GT(lines.size(), 400);
    int checked = 0;
    for (const QStringList &l : lines) {
        const QString &kind = l[0];
        QString got, want;
        // The field count is tested along with the kind, so the indexes below stay in range; a
        // line of the wrong length falls through to the failure at the end.
        if (kind == QLatin1String("FormatDateTime") && l.size() == 4) {
            got = FormatDateTime(l[1], test::DoubleFromBits(l[2]));
            want = l[3];
        } else if (kind == QLatin1String("Decode") && l.size() == 3) {
            int y, m, d, h, n, s, z;
            DecodeDateTime(test::DoubleFromBits(l[1]), y, m, d, h, n, s, z);
            got = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                      .arg(y)
                      .arg(m)
                      .arg(d)
                      .arg(h)
                      .arg(n)
                      .arg(s)
                      .arg(z)
                      .arg(DayOfWeek(test::DoubleFromBits(l[1])));
            want = l[2];
        } else if (kind == QLatin1String("EncodeDate") && l.size() == 3) {
            const QStringList p = l[1].split(QLatin1Char(' '));
            got = test::BitsOfDouble(EncodeDate(p[0].toInt(), p[1].toInt(), p[2].toInt()));
            want = l[2];
        } else if (kind == QLatin1String("IncMonth") && l.size() == 3) {
            // Only the month count comes from the file. Starting at 31 January makes shorter
            // months cut the day, and the 0.75 shows that the time survives.
            got = test::BitsOfDouble(IncMonth(EncodeDate(2024, 1, 31) + 0.75, l[1].toInt()));
            want = l[2];
        } else if (kind.startsWith(QLatin1String("StrTo")) && l.size() == 3) {
            // These routines raise on bad text, so the call is handed over as a lambda and a
            // refusal can be compared like a value.
            got = test::GoldenOutcome<Exception>([&] {
                if (kind == QLatin1String("StrToDate"))
                    return test::BitsOfDouble(StrToDate(l[1]));
                if (kind == QLatin1String("StrToTime"))
                    return test::BitsOfDouble(StrToTime(l[1]));
                return test::BitsOfDouble(StrToDateTime(l[1]));
            });
            want = l[2];
        } else {
            ADD_FAILURE() << "bad golden line: " << l.join(QLatin1Char('|')).toStdString();
            continue;
        }
        ++checked;
        EXPECT_EQ(got.toStdString(), want.toStdString()) << l.join(QLatin1Char(' ')).toStdString();
    }
    // Bad lines are skipped without being counted, so every line must have been compared.
    EXPECT_EQ(checked, lines.size());
}

} // namespace
