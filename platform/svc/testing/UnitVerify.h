#pragma once
// Test helper: systemd's own check of a unit file we wrote. Skips the test where the tool
// is not installed.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

namespace vel::test {

inline void ExpectSystemdAccepts(const QString &UnitFile)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (tool.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed: the unit file was not verified";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {QStringLiteral("verify"), UnitFile});
    ASSERT_TRUE(p.waitForFinished(60000)) << "systemd-analyze did not end";
    EXPECT_EQ(p.exitCode(), 0) << UnitFile.toStdString() << ": " << p.readAll().constData();
}

} // namespace vel::test
