#pragma once
// Running a project in a child loader process: the loader "velmora" beside the running
// program, the error event and error block shared with it (a POSIX named semaphore and
// shared-memory object, names with the user id, mode 0600), and the watcher thread.
#include "engine/scripter/StandaloneRun.h"
#include <QStringList>

namespace vel {

inline const QString ExternalRunner = QStringLiteral("velmora");
inline const QString SCRIPTERROREVENTNAME = QStringLiteral("EXRUNSCRIPTERROREVENT");
inline const QString SCRIPTERRORFILENAME = QStringLiteral("EXRUNSCRIPTERRORFILE");
inline const QString SRunStartError = QStringLiteral("Ошибка при запуске программы : %s");

// The error block: the 48-byte record (positions and codes) followed by the error's texts.
struct TExternalErrorRecord {
    qint32 CharNo = 0;
    qint32 LineNo = 0;
    quint16 wCode = 0;
    quint16 wReserved = 0;
    qint32 dwHelpContext = 0;
    qint32 scode = 0;
    quint32 Sequence = 0;  // raised by every error written
    quint32 TextSize = 0;  // bytes of UTF-8 text after the record
    quint8 Reserved[20] = {};
};
static_assert(sizeof(TExternalErrorRecord) == 48);
inline constexpr int ExternalErrorTextCapacity = 4096;

// The environment variables that hand the child the names of the event and the block.
inline constexpr const char *ExternalErrorEventEnv = "VELMORA_RUN_ERROR_EVENT";
inline constexpr const char *ExternalErrorBlockEnv = "VELMORA_RUN_ERROR_BLOCK";

// Starts the runner with FileName and the loaded packages (joined with ";") as its
// arguments, never through a shell. Raises "Ошибка при запуске программы : %s" on failure.
// Script errors the child reports reach this process's notifiers (code 2061, flag 0) on
// the GUI thread; when the child ends the notifiers hear IDEStateNotifyCode.
TRunningModule ExternalRunProject(const QString &FileName);
// The runner program: $VELMORA_RUNNER when set (tests), else "velmora" beside this program.
QString ExternalRunnerPath();
// Paths of the loaded runtime packages, from the runtime (none when it gives none).
void SetRuntimePackagesProvider(std::function<QStringList()> Provider);
// Seconds between SIGTERM and SIGKILL when a child run is reset.
void SetExternalRunGracePeriod(int Milliseconds);

// In a child run: sends this process's script errors to the parent's error block. Does
// nothing unless the two environment variables are set. Called by the runtime's start.
void InstallExternalRunErrorReporter();

} // namespace vel
