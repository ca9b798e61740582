/*
 * Keeps a process-wide list of debugged programs and tells registered handlers when a program or
 * one of its units changes. AddProject and RemoveProject change the list under one lock and then
 * notify; the other notifying functions pass the event on without touching it. TDelphiDebugger is
 * separate from that list: it holds one current program, attaches and detaches it, and forwards
 * its events to callbacks. TRecordList stands apart as byte-wise storage, with its errors raised
 * through Error.
 */
#pragma once
// The outside debugger's vocabulary: its error routines, a list of fixed-size
// records, the registry of the programs it debugs with change handlers, and the
// Pascal debugger's events. The engine uses Error, ErrorFmt and TRecordList.
#include "platform/rtl/SysUtils.h"
#include <QByteArray>
#include <QList>
#include <functional>
#include <mutex>

namespace vel::sdmain {

[[noreturn]] void Error(const QString &Msg);
[[noreturn]] void ErrorFmt(const QString &Fmt, std::initializer_list<TVarRec> Args);

// A growable array of records of one size, copied in and out by value.
class TRecordList {
public:
    // The size in bytes must be positive and holds for the list's life; callers' buffers must be
    // at least that long.
    explicit TRecordList(int ItemSize);
    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    int Add(const void *Item);
    void Insert(int Index, const void *Item);
    void Delete(int Index);
    int Remove(const void *Item);
    int IndexOf(const void *Item) const;
    void Get(int Index, void *Item) const;
    void Put(int Index, const void *Item);
    void First(void *Item) const { Get(0, Item); }
    // On an empty list this asks for index -1 and raises the range error, as First does for index
    // 0.
    void Last(void *Item) const { Get(FCount - 1, Item); }
    void Clear();

private:
    void CheckIndex(int Index) const;
    void Grow();
    int FItemSize;
    int FCount = 0;
    int FCapacity = 0;
    QByteArray FData;
};

enum TNotifyAction : qint32 {
    naAdd = 0,
    naChange,
    naRemove,
    naStateChanged,
    naSubItemAdd,
    naSubItemChanged,
    naSubItemRemove,
    naUserAction,
};

// The registry and the debugger hold plain pointers and never delete a program, so its owner must
// remove it from both before destroying it.
class TScriptProject {
public:
    virtual ~TScriptProject() = default;
    virtual void Attach() {}
    virtual void Detach() {}
    virtual void DebuggerClosing() {}
};

using TDebuggerEvent = std::function<void(TScriptProject *Project, TNotifyAction Action, void *SubItem)>;

// Hold this around a walk from 0 to GetProjectCount, so that the indexes stay valid; each call
// needs its UnLockProjectList on the same thread.
void LockProjectList();
void UnLockProjectList();
int AddProject(TScriptProject *P);
void RemoveProject(TScriptProject *P);
int GetProjectCount();
// Null for an empty slot or an index out of range; GetProjectCount counts empty slots too.
TScriptProject *GetProject(int Index);
void CloseDebugger();
// Returns a key for UnRegisterProjectHandler.
int RegisterProjectHandler(TDebuggerEvent Handler);
void UnRegisterProjectHandler(int Key);
void UpdateProject(TScriptProject *P);
void ProjectStateChanged(TScriptProject *P);
void AddProjectUnit(TScriptProject *P, void *Unit);
void UpdateUnitText(TScriptProject *P, void *Unit);
void RemoveProjectUnit(TScriptProject *P, void *Unit);
void OnConnectDebuggerToProject(TScriptProject *P);

using TBreakEvent = std::function<void(TScriptProject *Project, qint32 AUnitHandle, qint32 ALine)>;
using TSimpleEvent = std::function<void(TScriptProject *Project)>;
using TExceptionEvent = std::function<void(TScriptProject *Project, const QString &ExceptStr, qint32 AUnitHandle, qint32 ALine)>;
using TGetStackFramesProc = std::function<void(qint32 AUnitHandle, qint32 ALine, const QString &Str)>;
enum TProjectAction : qint32 { paConnectDebuggerToProject = 0 };

class TDelphiDebugger {
public:
    TBreakEvent OnBreakPoint;
    TSimpleEvent OnClose;
    TExceptionEvent OnException;
    TScriptProject *Project() const { return FProject; }
    void DoBreakPoint(qint32 Unit, qint32 Line) { if (OnBreakPoint) OnBreakPoint(FProject, Unit, Line); }
    void DoClose() { if (OnClose) OnClose(FProject); }
    void DoException(const QString &E, qint32 Unit, qint32 Line) { if (OnException) OnException(FProject, E, Unit, Line); }
    void SetProject(TScriptProject *P);
    // Forgets the program without calling Detach, unlike SetProject(nullptr).
    void DoProjectClosed(TScriptProject *P) { if (P == FProject) FProject = nullptr; }

private:
    TScriptProject *FProject = nullptr;
};

} // namespace vel::sdmain
