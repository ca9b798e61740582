#pragma once
// What the tests of the real programs share: the program placed beside its settings, its
// database's environment, reading a file it wrote, waiting for a condition.
#include "platform/testing/Waits.h"
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace vel::test {

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program at path copied into dir as name, beside a setting.ini on the embedded pass
// database "<dir>/pass.fdb" (rest: the settings after its code page) and the database's lock
// folder; empty when it could not be placed.
inline QString PlaceProgram(const QTemporaryDir &dir, const QString &name, const QString &path, const QByteArray &rest)
{
    const QString program = dir.filePath(name);
    QFile ini(dir.filePath("setting.ini"));
    if (!QFile::copy(path, program) || !ini.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot place " << name.toStdString() << " in " << dir.path().toStdString();
        return QString();
    }
    ini.write("[Database Setting]\nProtocol=0\nDataBase=" + dir.filePath("pass.fdb").toUtf8() + "\nCodePage=WIN1251\n" +
              rest);
    QDir().mkpath(dir.filePath("lock"));
    return program;
}

// The environment env with the embedded database engine's root and the lock folder PlaceProgram
// made in dir.
inline QProcessEnvironment WithPassDatabase(QProcessEnvironment env, const QTemporaryDir &dir)
{
    env.insert("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
    env.insert("FIREBIRD_LOCK", dir.filePath("lock"));
    return env;
}

// Why the programs' fixed controller port cannot be taken now; empty when it is free.
inline QString ControllerPortTaken(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port) ? QString() : probe.errorString();
}

// A loopback port free now (for the monitor server).
inline quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

inline bool WaitFor(const std::function<bool()> &condition, int ms)
{
    return WaitUntil(condition, ms);
}

} // namespace vel::test
