#pragma once
// Test helper for tests of whole programs: an empty embedded database made by isql-fb,
// a tool no one here wrote, in the environment (FIREBIRD, FIREBIRD_LOCK) the program
// under test gets too.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace vel::test {

// Empty on success, else what went wrong.
inline QByteArray CreateDatabaseWithIsql(const QString &Path, const QProcessEnvironment &Env)
{
    QProcess isql;
    isql.setProcessEnvironment(Env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    if (!isql.waitForStarted())
        return "isql-fb did not start";
    isql.write("CREATE DATABASE '" + Path.toUtf8() + "';\nCOMMIT;\nQUIT;\n");
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000))
        return "isql-fb did not end";
    const QByteArray output = isql.readAll();
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        return output.isEmpty() ? QByteArray("isql-fb failed") : output;
    return {};
}

// Runs Script (statements ending in ';', COMMIT where wanted) through isql-fb on the database.
// Empty on success, else what isql-fb said.
inline QByteArray RunIsql(const QString &Path, const QByteArray &Script, const QProcessEnvironment &Env)
{
    QProcess isql;
    isql.setProcessEnvironment(Env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), Path});
    if (!isql.waitForStarted())
        return "isql-fb did not start";
    isql.write(Script + "\nQUIT;\n");
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000))
        return "isql-fb did not end";
    const QByteArray output = isql.readAll();
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        return output.isEmpty() ? QByteArray("isql-fb failed") : output;
    return {};
}

} // namespace vel::test
