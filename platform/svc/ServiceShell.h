#pragma once
// What a program needs to run as a service under systemd: its unit file written and
// removed, a clean stop on SIGTERM (and SIGINT), and readiness told to the manager.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace vel {

// The program's file name with its extension (if any) replaced: where a daemon keeps its
// configuration and its log beside itself.
QString ProgramFileWithExtension(const QString &ProgramPath, const QString &Extension);

// The folder unit files go to: Override when given, else $VELMORA_UNIT_DIR, else
// /etc/systemd/system.
QString SystemdUnitDir(const QString &Override = {});

struct TUnitFile {
    QString Name;          // the unit is Name + ".service"
    QString DisplayName;   // first comment line
    QString Description;
    QString ProgramPath;   // ExecStart; its folder is the working directory
    bool NotifyReady = false;  // Type=notify: the program tells when it has started
};

// Writes the unit file and returns its path. A program path that cannot stand in a unit
// line (line breaks, quotes, backslashes) or a file that cannot be written raises.
QString WriteSystemdUnit(const QString &Dir, const TUnitFile &Unit);
// Removes Name's unit file; a missing file is no error, one that stays raises.
void RemoveSystemdUnit(const QString &Dir, const QString &Name);

// Runs OnStop once on the Qt event loop when SIGTERM or SIGINT arrives (also one that
// came before it was made, once InstallStopSignals ran), and keeps the process's
// stop handler in place against libraries that install their own. One at a time.
class TStopSignal : public QObject {
public:
    explicit TStopSignal(std::function<void()> OnStop);
    ~TStopSignal() override;

private:
    std::function<void()> FOnStop;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::unique_ptr<QTimer> FKeeper;
    bool FStopping = false;
};

// Sends State ("READY=1", "STOPPING=1") to the service manager named by $NOTIFY_SOCKET;
// false when there is none or it cannot be reached.
bool NotifyServiceManager(const QByteArray &State);

} // namespace vel
