#pragma once
// An in-process process debug manager: debug applications and the tree of
// script documents each holds. It is where a debugger will connect (the
// application's ConnectDebugger); until then it only keeps the documents.
#include "platform/axscript/Dcaxscript.h"
#include <QList>
#include <functional>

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
QString DebugApplicationName(IDebugApplication *app);
QList<TDebugDocumentRecord> DebugDocumentsOf(IDebugApplication *app);
int DebugApplicationBreakCount(IDebugApplication *app);
// Applications added to a manager and not removed.
int DebugApplicationsAdded(IProcessDebugManager *pdm);

// Told on the attaching thread of every document attached to (true) or detached from
// (false) a debug application: how a debugger outside the process learns of them.
using TDebugDocumentObserver = std::function<void(bool attached, IDebugDocumentHelper *helper)>;
void SetDebugDocumentObserver(TDebugDocumentObserver observer);
// Told when a debug application is asked to break (CauseBreak), on the asking thread.
void SetDebugBreakObserver(std::function<void()> observer);
// What a helper holds; the engine and source context of its (first) script block.
TDebugDocumentRecord DebugDocumentOf(IDebugDocumentHelper *helper);
ComPtr<IActiveScript> DebugDocumentEngine(IDebugDocumentHelper *helper, uint32_t *sourceContext);

} // namespace vel
