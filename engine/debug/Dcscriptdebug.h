/*
 * Runs a main script under a host's control and shows where it stands and what its expressions are
 * worth. Go and the two step calls load the script through LoadMainScript unless a run is under
 * way, move a scripter on, then call Update. IsBreakPoint and SetCurrentScripter are the way back
 * in from the scripter side; the scripter set there is the one that later steps, line queries and
 * watch evaluations use. Stepping does not recalculate the watches by itself, so a host that shows
 * them calls their Recalc, for instance from its Update override.
 */
#pragma once
// TDebugObject: a debugger that lives in the scripts' own process: a main
// script component, breakpoints by script name and line, watch expressions.
// Offered to programs that embed the engine; nothing in the system makes one.
#include "engine/debug/Dcdslib.h"
#include "engine/scripter/InProcessDebugger.h"
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

namespace vel {

class TDCScripter;
class TDebugObject;

// The fields are plain data: writing one directly notifies nobody, while Assign reports the change
// once it has copied them all.
class TBreakPointItem : public TCollectionItem {
    VEL_CLASS(TBreakPointItem, TCollectionItem)

public:
    explicit TBreakPointItem(TCollection *Collection = nullptr) : TCollectionItem(Collection) {}
    bool Enabled = true;
    qint32 Line = 0;
    qint32 Value2 = 0;   // carried, not interpreted
    QString Text2;       // carried, not interpreted
    QString ScriptName;
    void Assign(TPersistent *Source) override;
};

using TBreakPointChangesHandler = std::function<void(TObject *Sender, TBreakPointItem *Item)>;

// AddBreakPoint keeps one item for each script and line; the inherited Add makes no such check.
class TBreakPointList : public TCollection {
    VEL_CLASS(TBreakPointList, TCollection)

public:
    // The item class given here is what the casts to TBreakPointItem in the list's methods rely
    // on.
    TBreakPointList() : TCollection(TBreakPointItem::StaticClass()) {}
    TBreakPointItem *AddBreakPoint(const QString &ScriptName, qint32 Line);
    TBreakPointItem *GetBreakPoint(const QString &ScriptName, qint32 Line) const;
    void RemoveBreakPoint(const QString &ScriptName, qint32 Line);
    // Returns a key for RemoveChangeNotification.
    int AddChangeNotification(TBreakPointChangesHandler Handler);
    void RemoveChangeNotification(int Key);
    int ChangeHandlerCount() const { return int(FHandlers.size()); }

protected:
    void Update(TCollectionItem *Item) override;

private:
    QList<std::pair<int, TBreakPointChangesHandler>> FHandlers;
    int FNextKey = 0;
};

// The value is text stored by the last Recalc, not read live. Setting the expression or the
// enabled flag recalculates at once, even when nothing changed.
class TWatchItem : public TCollectionItem {
    VEL_CLASS(TWatchItem, TCollectionItem)

public:
    explicit TWatchItem(TCollection *Collection = nullptr) : TCollectionItem(Collection) {}
    bool Enabled() const { return FEnabled; }
    QString Expression() const { return FExpression; }
    QString Value() const { return FValue; }
    void SetEnabled(bool Value);
    void SetExpression(const QString &Text);
    void Recalc();

private:
    bool FEnabled = true;
    QString FExpression;
    QString FValue;
};

using TCollectionUpdateEvent = std::function<void(TObject *Sender, TCollectionItem *Item)>;

class TExtCollection : public TCollection {
    VEL_CLASS(TExtCollection, TCollection)

public:
    explicit TExtCollection(TClass ItemClass) : TCollection(ItemClass) {}
    TCollectionUpdateEvent OnUpdate;

protected:
    void Update(TCollectionItem *Item) override;
};

class TWatchItems : public TExtCollection {
    VEL_CLASS(TWatchItems, TExtCollection)

public:
    // With a null debugger the list still works, but its enabled items show "Script is not
    // running".
    explicit TWatchItems(TDebugObject *Debugger = nullptr)
        : TExtCollection(TWatchItem::StaticClass()), FDebugger(Debugger) {}
    TDebugObject *Debugger() const { return FDebugger; }
    TWatchItem *Add() { return static_cast<TWatchItem *>(TCollection::Add()); }
    TWatchItem *GetItems(int Index) const { return static_cast<TWatchItem *>(Items(Index)); }
    void Recalc();
    void SetEnableForAll(bool Value);

private:
    TDebugObject *FDebugger;
};

// A scripter whose DebugObject is one traces its lines: at a breakpoint the run ends after
// that line's first instruction, and the scripter is the current one.
class TDebugObject : public TObject, public IInProcessDebugger {
    VEL_CLASS(TDebugObject, TObject)

public:
    TDebugObject();
    ~TDebugObject() override;

    TDCScripter *MainScripter() const { return FMainScripter; }
    TWatchItems *Watches() const { return FWatches.get(); }
    TBreakPointList *BreakPoints() const { return FBreakPoints.get(); }
    bool PauseRequested() const { return FPauseRequested; }

    TBreakPointItem *AddBreakPoint(const QString &ScriptName, qint32 Line);
    TBreakPointItem *GetBreakPoint(const QString &ScriptName, qint32 Line) const;
    void RemoveBreakPoint(const QString &ScriptName, qint32 Line);
    bool IsBreakPoint(TDCScripter *Scripter, qint32 Line) const override;
    void SetCurrentScripter(TDCScripter *Scripter) override;
    // Without a current scripter this gives the main one, so the result is not null while the
    // object lives.
    TDCScripter *GetCurrentScripter() const;
    QString GetCurrentScriptName() const;
    qint32 GetCurrentLine() const;
    Variant Evaluate(const QString &Expr);
    void Go();
    void Pause() { FPauseRequested = true; }
    void StepOver();
    void TraceInto();
    void Reset();
    void InitScript();

    // Called after Go, a step or Reset has done its work, so an override sees the new position.
    virtual void Update() {}
    // An override has to put the script into the given scripter; this default leaves it as it is.
    virtual void LoadMainScript(TDCScripter *Scripter) { (void)Scripter; }

private:
    // Owned: created without an owner and deleted by the destructor after the watches and
    // breakpoints.
    TDCScripter *FMainScripter;
    std::unique_ptr<TWatchItems> FWatches;
    std::unique_ptr<TBreakPointList> FBreakPoints;
    QPointer<TDCScripter> FCurrentScripter;  // a freed scripter is no longer current
    bool FPauseRequested = false;
};

} // namespace vel
