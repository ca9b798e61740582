#pragma once
// The runner registry: runner classes registered with named attributes (the
// file extension and the language description) and found by them.
#include "engine/scripter/ScriptRunner.h"

namespace vel {

// Attribute names of a runner entry (also script constants).
inline const QString SRunnerExtension = QStringLiteral("ScriptRun.Extension");
inline const QString SRunnerDescription = QStringLiteral("ScriptRun.Description");

void RegisterScriptRunner(TScriptRunClass RunnerClass, const QString &Extension, const QString &Description);
void UnregisterScriptRunner(TScriptRunClass RunnerClass);
// The first runner class whose attribute equals Value (whole, without regard to case).
TScriptRunClass FindScriptRunnerByAttribute(const QString &Attribute, const QString &Value);
// By "ScriptRun.Extension"; callers pass the extension without dots.
TScriptRunClass GetScriptRunnerClass(const QString &Extension);
// Every registered runner class, in registration order.
QList<TScriptRunClass> RegisteredScriptRunners();
// The attribute of an entry; empty when the entry has none.
QString ScriptRunnerAttribute(TScriptRunClass RunnerClass, const QString &Attribute);
// A runner class exists for the file's extension (every "." removed).
bool FileCanBeExecuted(const QString &FileName);
// ExtractFileExt with every "." removed.
QString ExtensionWithoutDots(const QString &FileName);

} // namespace vel
