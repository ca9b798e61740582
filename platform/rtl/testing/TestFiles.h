#pragma once
// Files the tests write and read back (sources, settings, what a program under test wrote),
// and a program of the tree run to its end.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace vel::testfiles {

// Replaces the file with Bytes; the test fails where it cannot be written.
inline void WriteFile(const QString &FileName, const QByteArray &Bytes)
{
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << FileName.toStdString();
    f.write(Bytes);
}

// The file's text (UTF-8); empty where there is none yet.
inline QString ReadText(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct TProgramResult {
    bool Finished = false; // within the time given
    int ExitCode = -1;
    QByteArray Output; // standard output and error together
};

// Runs Program with Args in Env until it ends or TimeoutMs pass (then it is killed).
inline TProgramResult RunToEnd(const QString &Program, const QStringList &Args, const QProcessEnvironment &Env,
                               int TimeoutMs = 60000)
{
    QProcess p;
    p.setProcessEnvironment(Env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    TProgramResult r;
    r.Finished = p.waitForFinished(TimeoutMs);
    if (!r.Finished) {
        p.kill();
        p.waitForFinished();
    }
    r.ExitCode = p.exitCode();
    r.Output = p.readAll();
    return r;
}

} // namespace vel::testfiles
