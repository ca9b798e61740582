#pragma once
// Test helper for tests of whole programs: an empty embedded database made by isql-fb,
// a tool no one here wrote, in the environment (FIREBIRD, FIREBIRD_LOCK) the program
// under test gets too.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vel::test {

// isql-fb with Args, Input written to it. Empty on success, else what went wrong.
inline QByteArray RunIsqlWith(const QStringList &Args, const QByteArray &Input, const QProcessEnvironment &Env)
{
    QProcess isql;
    isql.setProcessEnvironment(Env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), Args);
    if (!isql.waitForStarted())
        return "isql-fb did not start";
    isql.write(Input);
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000))
        return "isql-fb did not end";
    const QByteArray output = isql.readAll();
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        return output.isEmpty() ? QByteArray("isql-fb failed") : output;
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
