#pragma once
// Runs a program to its end for a test: whether it ended by itself in time, its exit code,
// its standard output and error. Header only, for the tests of every layer.
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vel::test {

struct TProgramRun {
    bool Started = false;
    bool Finished = false; // ended by itself within the time
    int ExitCode = -1;     // -1 unless it ended normally in time
    QByteArray Out;
    QByteArray Err;
};

struct TProgramOptions {
    QMap<QString, QString> Env{}; // added to the test's own environment
    QByteArray Input{};           // written to its standard input, which is then closed
    int TimeoutMs = 60000;
    QString WorkingDirectory{}; // empty: the test's own
    bool MergeChannels = false; // standard error goes into Out too, interleaved as written
    QProcessEnvironment Base{}; // the environment Env adds to; empty: the test's own
};

inline TProgramRun RunProgram(const QString &Program, const QStringList &Args, const TProgramOptions &Options = {})
{
    QProcess p;
    if (!Options.Env.isEmpty() || !Options.Base.isEmpty()) {
        QProcessEnvironment env = Options.Base.isEmpty() ? QProcessEnvironment::systemEnvironment() : Options.Base;
        for (auto it = Options.Env.cbegin(); it != Options.Env.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
    }
    if (!Options.WorkingDirectory.isEmpty())
        p.setWorkingDirectory(Options.WorkingDirectory);
    if (Options.MergeChannels)
        p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    TProgramRun run;
    run.Started = p.waitForStarted(Options.TimeoutMs);
    if (!run.Started)
        return run;
    if (!Options.Input.isEmpty())
        p.write(Options.Input);
    p.closeWriteChannel();
    run.Finished = p.waitForFinished(Options.TimeoutMs);
    if (!run.Finished) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        run.ExitCode = p.exitCode();
    }
    run.Out = p.readAllStandardOutput();
    if (!Options.MergeChannels)
        run.Err = p.readAllStandardError();
    return run;
}

} // namespace vel::test
