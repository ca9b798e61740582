#pragma once
// An in-process process debug manager: debug applications and the tree of
// script documents each holds. It is where a debugger will connect (the
// application's ConnectDebugger); until then it only keeps the documents.
#include "platform/axscript/Dcaxscript.h"
#include <QList>

namespace vel {

// Registers the manager's class factory under CLSID_ProcessDebugManager (once).
void RegisterProcessDebugManager();
void UnregisterProcessDebugManager();

// What a debug application holds, for a debugger or a test to read.
struct TDebugDocumentRecord {
    QString ShortName, LongName, ParentShortName, Text;
    bool Attached = false;
    bool ReadOnly = false;
};
QString DebugApplicationName(IDebugApplication *App);
QList<TDebugDocumentRecord> DebugDocumentsOf(IDebugApplication *App);
int DebugApplicationBreakCount(IDebugApplication *App);
// Applications added to a manager and not removed.
int DebugApplicationsAdded(IProcessDebugManager *Pdm);

} // namespace vel
