#pragma once
// Running a script file, or the first runnable file of a project's file list, as a
// program by itself, in this process or in a child loader process; the handle that
// says whether such a run is alive and ends it; the run commands; one-shot script calls.
#include "engine/scripter/DCScripter.h"
#include <functional>

namespace vel {

inline const QString SStartImpossible = QStringLiteral("Запуск невозможен");
inline const QString SProgramRunning = QStringLiteral("Программа уже запущена");
inline const QString SJavaNotSupported =
    QStringLiteral("Java classes cannot be run: no Java host is part of this system (%s)");

// Runs a prepared scripter as a program: all its events hooked, run; a failed run frees it
// (Scripter becomes nullptr); a form shown unless modal; closing the form frees it.
void RunRunner(TDCScripter *&Scripter);
// A new self-owned scripter for the file, run; nullptr when the run failed.
TDCScripter *RunUnit(const QString &FileName);
TDCScripter *RunUnitModal(const QString &FileName);
TDCScripter *UniRunUnit(const QString &FileName, const QString &Language, const QString &FilerID, bool Modal);
// The first entry of List whose file a runner takes ("Запуск невозможен" when none).
TDCScripter *RunObjectList(const TIDEObjectList &List);
TDCScripter *RunObjectListModal(const TIDEObjectList &List);

// Runs one procedure of a script text once, in a scripter owned by Owner, freed afterwards.
void ExecScript(const QString &Language, TStrings *Script, TComponent *Owner, const QString &MethodName,
                const QList<Variant> &Params);
// No Java host is part of this system: always raises.
[[noreturn]] void ExecuteJavaClass(const QString &FileName);
// Asks this process's debug application to break into the debugger: the running scripts
// stop at their next statement while one is attached; nothing happens without one.
void BreakRunningScript();
// Who takes the request: the process debug manager's state installs itself when the
// manager is registered (RegisterVbScriptRunner).
void SetBreakRunningScriptHook(std::function<void()> Hook);

// ---- running-module handles ----
// A run is known by a handle of its own kind: a scripter of this process or a child
// process; one is never taken for the other. 0 is no run.
using TRunningModule = qint32;
enum class TRunOutcome { None, Running, Succeeded, Failed };
TRunningModule RunningModuleOf(TDCScripter *Scripter);  // 0 for nullptr
bool IsModuleRunning(TRunningModule Handle);
// Nothing when not running; a scripter is freed (once no call is inside it), a process is
// asked to end (SIGTERM), then killed after a grace period.
void ResetRunningModule(TRunningModule Handle);
TRunOutcome RunningModuleOutcome(TRunningModule Handle);
// Why a run ended ("exit code 3", "killed by signal 9", ...); empty while it runs.
QString RunningModuleEndText(TRunningModule Handle);
// The scripter of a scripter handle (nullptr for a process or a scripter that is gone).
TDCScripter *RunningModuleScripter(TRunningModule Handle);

// ---- the run commands of a development environment ----
// The active project as the run commands see it (set by the environment; none by default).
struct TRunProject {
    QString FileName;
    TIDEObjectList Files;
    std::function<bool()> SaveFiles;  // true when saving succeeded
    TRunningModule Running = 0;
};
void SetActiveRunProject(TRunProject *Project);
TRunProject *ActiveRunProject();
// "Run.Run", "Run.InternalRun", "Run.ProgramReset" in the verb registry.
void RegisterRunVerbs();

} // namespace vel
