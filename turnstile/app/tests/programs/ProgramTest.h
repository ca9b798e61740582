#pragma once
// What the tests of the real programs share: the program placed beside its settings, its
// database's environment, reading a file it wrote, waiting for a condition.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace vel::test {

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program at Path copied into Dir as Name, beside a setting.ini on the embedded pass
// database "<Dir>/pass.fdb" (Rest: the settings after its code page) and the database's lock
// folder; empty when it could not be placed.
inline QString PlaceProgram(const QTemporaryDir &Dir, const QString &Name, const QString &Path, const QByteArray &Rest)
{
    const QString program = Dir.filePath(Name);
    QFile ini(Dir.filePath("setting.ini"));
    if (!QFile::copy(Path, program) || !ini.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot place " << Name.toStdString() << " in " << Dir.path().toStdString();
        return QString();
    }
    ini.write("[Database Setting]\nProtocol=0\nDataBase=" + Dir.filePath("pass.fdb").toUtf8() + "\nCodePage=WIN1251\n" +
              Rest);
    QDir().mkpath(Dir.filePath("lock"));
    return program;
}

// Env with the embedded database engine's root and the lock folder PlaceProgram made in Dir.
inline QProcessEnvironment WithPassDatabase(QProcessEnvironment Env, const QTemporaryDir &Dir)
{
    Env.insert("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
    Env.insert("FIREBIRD_LOCK", Dir.filePath("lock"));
    return Env;
}

template <class F>
bool WaitFor(F condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace vel::test
