#pragma once
// Stop signals at random moments of a daemon's first second, the way a service manager or
// an operator sends them during start-up: each must end the program cleanly.
#include "platform/svc/testing/ProcessProbe.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <cstring>
#include <functional>

namespace vel::test {

struct TEarlyStops {
    std::function<void(QProcess &)> Start;  // starts the program (fresh folder state is the caller's)
    std::function<void(int Try)> Reset;      // before each try: remove the log and what the run made
    QString LogFile;
    QByteArray StopLine;                     // the line the log ends with after a clean stop
    int Tries = 16;
    int Within = 20000; // milliseconds the program has to end after the signal
};

// The failed tries, each described with its delay and signal; empty when every try ended
// cleanly: exit status 0 with the stop line logged. A signal that arrived before the program
// could install its handler (it is still being loaded: no log yet) may end it by that signal.
inline QStringList StopAtRandomMomentsOfStartUp(const TEarlyStops &Run)
{
    QStringList failures;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const int stops[] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < Run.Tries; ++i) {
        if (Run.Reset)
            Run.Reset(i);
        const int sig = stops[i % 3];
        // Every other try in the first tenth of the second, where the loading and the first
        // database attach happen.
        const int delay = int(random.bounded(i % 2 == 0 ? 100 : 1000));
        const QString what = QStringLiteral("try %1 (seed %2): %3 after %4 ms: ")
                                 .arg(i).arg(seed).arg(QString::fromLatin1(strsignal(sig))).arg(delay);
        QProcess p;
        Run.Start(p);
        if (!p.waitForStarted()) {
            failures << what + QStringLiteral("did not start");
            continue;
        }
        QThread::msleep(ulong(delay));
        vel::test::SignalChild(p, sig);
        if (!p.waitForFinished(Run.Within)) {
            p.kill();
            p.waitForFinished();
            failures << what + QStringLiteral("still running %1 ms after the signal").arg(Run.Within);
            continue;
        }
        QFile log(Run.LogFile);
        const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        const bool beforeHandler = p.exitStatus() == QProcess::CrashExit && p.exitCode() == sig && text.isEmpty();
        const bool clean = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && text.contains(Run.StopLine);
        if (!clean && !beforeHandler)
            failures << what + QStringLiteral("%1 %2, output: %3, log: %4")
                                   .arg(p.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed with")
                                                                              : QStringLiteral("exit code"))
                                   .arg(p.exitCode())
                                   .arg(QString::fromUtf8(p.readAll().right(600)), QString::fromUtf8(text.right(600)));
    }
    return failures;
}

} // namespace vel::test
