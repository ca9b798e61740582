#pragma once
// Golden data made by outside oracles: tab-separated lines in files of the source tree,
// doubles written as the 16 hex digits of their bits.
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <bit>
#include <gtest/gtest.h>

namespace vel::test {

// The double whose bits the hex digits give.
inline double DoubleFromBits(const QString &Hex)
{
    return std::bit_cast<double>(Hex.toULongLong(nullptr, 16));
}

// The 16 upper-case hex digits of the double's bits.
inline QString BitsOfDouble(double Value)
{
    return QString::number(std::bit_cast<quint64>(Value), 16).toUpper().rightJustified(16, QLatin1Char('0'));
}

// What the routine gives, or "!" and the class name of the exception it raises.
template <class TException, class TRoutine> QString GoldenOutcome(TRoutine &&Routine)
{
    try {
        return Routine();
    } catch (const TException &e) {
        return QLatin1Char('!') + QString::fromLatin1(e.ClassName());
    }
}

// The fields of each non-empty line of a golden file, named below the source tree
// ("platform/rtl/tests/golden/..."); a file that cannot be read fails the test.
inline QList<QStringList> GoldenLines(const QString &SourcePath)
{
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QLatin1Char('/') + SourcePath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QList<QStringList> lines;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            lines.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
    return lines;
}

} // namespace vel::test
