#pragma once
// Test helper for tests of whole programs: an empty embedded database made by isql-fb,
// a tool no one here wrote, in the environment (FIREBIRD, FIREBIRD_LOCK) the program
// under test gets too.
#include "platform/testing/RunProgram.h"
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vel::test {

// isql-fb with Args, Input written to it. Empty on success, else what went wrong.
inline QByteArray RunIsqlWith(const QStringList &Args, const QByteArray &Input, const QProcessEnvironment &Env)
{
    const TProgramRun run =
        RunProgram(QStringLiteral("isql-fb"), Args, {.Input = Input, .MergeChannels = true, .Base = Env});
    if (!run.Started)
        return "isql-fb did not start";
    if (!run.Finished)
        return "isql-fb did not end";
    if (run.ExitCode != 0)
        return run.Out.isEmpty() ? QByteArray("isql-fb failed") : run.Out;
    return {};
}

// An empty database at Path. Empty on success, else what went wrong.
inline QByteArray CreateDatabaseWithIsql(const QString &Path, const QProcessEnvironment &Env)
{
    return RunIsqlWith({QStringLiteral("-q")}, "CREATE DATABASE '" + Path.toUtf8() + "';\nCOMMIT;\nQUIT;\n", Env);
}

// Script (statements ending in ';', COMMIT where wanted) run on the database at Path.
inline QByteArray RunIsql(const QString &Path, const QByteArray &Script, const QProcessEnvironment &Env)
{
    return RunIsqlWith({QStringLiteral("-q"), Path}, Script + "\nQUIT;\n", Env);
}

} // namespace vel::test
