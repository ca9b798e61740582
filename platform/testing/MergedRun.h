#pragma once
// A program run to its end whose standard output and error a test reads as one text.
#include "platform/testing/RunProgram.h"
#include <gtest/gtest.h>

namespace vel::test {

struct TMergedRun {
    int Code = -1; // -1 unless it ended by itself in time
    QByteArray Output;
};

// A run that does not end in time fails the test, with what it had written; its result is
// then empty.
inline TMergedRun RunMerged(const QString &Program, const QStringList &Args, TProgramOptions Options)
{
    Options.MergeChannels = true;
    const TProgramRun run = RunProgram(Program, Args, Options);
    if (!run.Finished) {
        ADD_FAILURE() << Program.toStdString() << " did not end: " << run.Out.constData();
        return {};
    }
    return {run.ExitCode, run.Out};
}

// Starts Program in Folder with Env, its standard error going into its output as written,
// for a test that watches it run: whether it started.
inline bool StartMerged(QProcess &P, const QString &Program, const QStringList &Args, const QProcessEnvironment &Env,
                        const QString &Folder)
{
    P.setProcessEnvironment(Env);
    P.setWorkingDirectory(Folder);
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(Program, Args);
    return P.waitForStarted();
}

} // namespace vel::test
