// The date and time routines against golden data made by gen_dates_golden.pas with Free Pascal.
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>

using namespace vel;

namespace {

double FromBits(const QString &hex)
{
    const quint64 bits = hex.toULongLong(nullptr, 16);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QString Bits(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof d);
    return QString::number(bits, 16).toUpper().rightJustified(16, QLatin1Char('0'));
}

QList<QStringList> GoldenLines()
{
    const QString path = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/platform/rtl/tests/golden/dateutils_golden.tsv");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> lines;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            lines.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
    return lines;
}

template <class F>
QString Outcome(F &&f)
{
    try {
        return f();
    } catch (const Exception &e) {
        return QLatin1Char('!') + QString::fromLatin1(e.ClassName());
    }
}

TEST(DateUtilsGolden, MatchesTheClassLibrary)
{
    const QList<QStringList> lines = GoldenLines();
    ASSERT_GT(lines.size(), 400);
    int checked = 0;
    for (const QStringList &l : lines) {
        const QString &kind = l[0];
        QString got, want;
        if (kind == QLatin1String("FormatDateTime") && l.size() == 4) {
            got = FormatDateTime(l[1], FromBits(l[2]));
            want = l[3];
        } else if (kind == QLatin1String("Decode") && l.size() == 3) {
            int y, m, d, h, n, s, z;
            DecodeDateTime(FromBits(l[1]), y, m, d, h, n, s, z);
            got = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8").arg(y).arg(m).arg(d).arg(h).arg(n).arg(s).arg(z).arg(DayOfWeek(FromBits(l[1])));
            want = l[2];
        } else if (kind == QLatin1String("EncodeDate") && l.size() == 3) {
            const QStringList p = l[1].split(QLatin1Char(' '));
            got = Bits(EncodeDate(p[0].toInt(), p[1].toInt(), p[2].toInt()));
            want = l[2];
        } else if (kind == QLatin1String("IncMonth") && l.size() == 3) {
            got = Bits(IncMonth(EncodeDate(2024, 1, 31) + 0.75, l[1].toInt()));
            want = l[2];
        } else if (kind.startsWith(QLatin1String("StrTo")) && l.size() == 3) {
            got = Outcome([&] {
                if (kind == QLatin1String("StrToDate"))
                    return Bits(StrToDate(l[1]));
                if (kind == QLatin1String("StrToTime"))
                    return Bits(StrToTime(l[1]));
                return Bits(StrToDateTime(l[1]));
            });
            want = l[2];
        } else {
            ADD_FAILURE() << "bad golden line: " << l.join(QLatin1Char('|')).toStdString();
            continue;
        }
        ++checked;
        EXPECT_EQ(got.toStdString(), want.toStdString()) << l.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(checked, lines.size());
}

} // namespace
