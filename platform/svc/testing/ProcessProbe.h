#pragma once
// What tests of our daemons read about a running process from /proc: its CPU time (a
// script that spins is seen burning it), its peak memory; and the one way tests signal
// a child they started.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace vel::test {

// Signals a child the test started, and nothing else. A process that has not started or
// has ended has no id (0), and kill(0, ...) would signal the test's whole process group,
// the test runner with it.
inline bool SignalChild(const QProcess &Child, int Signal)
{
    const qint64 pid = Child.processId();
    if (pid <= 0 || Child.state() == QProcess::NotRunning)
        return false;
    return ::kill(pid_t(pid), Signal) == 0;
}

inline QByteArray ProcFile(qint64 Pid, const char *Name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(Pid).arg(QLatin1String(Name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// User and system CPU time in clock ticks; -1 when the process is gone.
inline qint64 CpuTicks(qint64 Pid)
{
    const QByteArray stat = ProcFile(Pid, "stat");
    const qsizetype end = stat.lastIndexOf(')');  // the command name may hold blanks
    if (end < 0)
        return -1;
    const QList<QByteArray> f = stat.mid(end + 2).split(' ');
    return f.size() > 12 ? f[11].toLongLong() + f[12].toLongLong() : -1;
}

// True once the process has kept a processor busy for most of half a second (a loop
// that never waits), within Timeout milliseconds.
inline bool WaitUntilSpinning(qint64 Pid, int Timeout)
{
    const qint64 hz = 100;  // USER_HZ on Linux
    QDeadlineTimer deadline(Timeout);
    qint64 before = CpuTicks(Pid);
    while (before >= 0 && !deadline.hasExpired()) {
        QThread::msleep(500);
        const qint64 now = CpuTicks(Pid);
        if (now < 0)
            return false;
        if (now - before >= hz * 4 / 10)
            return true;
        before = now;
    }
    return false;
}

// A memory figure of the process's status in bytes (VmHWM: the most it has held; VmRSS:
// what it holds now); 0 when it cannot be read.
inline qint64 StatusBytes(qint64 Pid, const QByteArray &Field)
{
    for (const QByteArray &line : ProcFile(Pid, "status").split('\n'))
        if (line.startsWith(Field + ':'))
            return line.mid(Field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

inline qint64 PeakResidentBytes(qint64 Pid)
{
    return StatusBytes(Pid, "VmHWM");
}
inline qint64 ResidentBytes(qint64 Pid)
{
    return StatusBytes(Pid, "VmRSS");
}

} // namespace vel::test
