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

} // namespace vel::test
