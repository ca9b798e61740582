// Both script languages as debuggees of the debug manager's socket: documents, stops, frames,
// stepping and evaluation.
#include "engine/debug/ScriptDebugging.h"
#include "engine/debug/Dcdsclient.h"
#include "engine/debug/Dcdscript.h"
#include "platform/axdebug/DebugManager.h"
#include "platform/axscript/ProcessDebugManager.h"
#include "platform/vbscript/VbsEngine.h"
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <thread>

namespace vel {

using namespace axdebug;

namespace {

TDebugManager &Manager() { return TDebugManager::Instance(); }

// ---------------------------------------------------------------- DelphiScript

class TDelphiDebuggee final : public TDSDebuggerLink, public IDebuggee {
public:
    // ---- TDSDebuggerLink: what the programs report ----
    bool Connect() override { return Manager().Started(); }
    void Disconnect() override {}
    void AddDelphiProject(TDSProjectRun *P) override
    {
        QList<std::pair<TDSUnit *, QString>> units;
        P->LockUnits();
        for (int i = 0; i < P->GetUnitCount(); ++i)
            units.append({P->GetUnits(i), P->GetUnits(i)->GetName()});
        P->UnLockUnits();
        for (const auto &[unit, name] : units)
            Manager().AddDocument(this, 0, name, name, QStringLiteral("DelphiScript"), unit->GetText(),
                                  [&, unit = unit](int32_t doc) {
                                      std::lock_guard l(FLock);
                                      FDocs.insert(doc, {P->Handle(), unit->Handle()});
                                  });
        {
            std::lock_guard l(FLock);
            FPrograms.insert(P->Handle());
        }
        if (Manager().DebuggerAttached()) {
            P->ConnectDebugger();
            // Every program that starts while the break stands is asked: the first to run stops.
            if (Manager().BreakPending())
                P->CauseBreak();
        }
    }
    void ConnectDebuggerToProject(TDSProjectRun *) override {}
    void ProjectOnBreakPoint(TDSProjectRun *P, TDSUnit *U, qint32 Line) override { Stop(P, U, Line, srBreakpoint, {}); }
    void ProjectOnClose(TDSProjectRun *) override {}
    void RemoveDelphiProject(TDSProjectRun *P) override
    {
        QList<int32_t> docs;
        {
            std::lock_guard l(FLock);
            FPrograms.remove(P->Handle());
            for (auto it = FDocs.begin(); it != FDocs.end();)
                if (it->first == P->Handle()) {
                    docs << it.key();
                    it = FDocs.erase(it);
                } else
                    ++it;
        }
        for (int32_t d : docs)
            Manager().RemoveDocument(d);
    }
    void ProjectOnException(TDSProjectRun *P, const QString &Message, TDSUnit *U, qint32 Line) override
    {
        Stop(P, U, Line, srError, Message);
    }
    void CloseProject(TDSProjectRun *P) override { RemoveDelphiProject(P); }

    // ---- IDebuggee: what the debugger asks ----
    void SetBreakpoint(int32_t Document, int32_t Line, bool On) override
    {
        std::lock_guard programs(DSProgramsLock());
        TDSProjectRun *p;
        TDSUnit *u;
        if (!Find(Document, p, u))
            return;
        if (On)
            p->AddBreakPoint(u, Line, true);
        else {
            p->LockBreakPoints();
            const int i = p->FindBreakPoint(u, Line);
            TDSBreakPoint *b = i >= 0 ? p->GetBreakPoint(i) : nullptr;
            p->UnLockBreakPoints();
            if (b)
                p->RemoveBreakPoint(b);
        }
    }
    void DebuggerAttached(bool Attached) override
    {
        std::lock_guard programs(DSProgramsLock());
        QSet<qint32> handles;
        {
            std::lock_guard l(FLock);
            handles = FPrograms;
        }
        for (qint32 h : handles)
            if (auto *p = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, h))) {
                if (Attached)
                    p->ConnectDebugger();
                else if (p->Attached())
                    p->DisconnectDebugger();
            }
    }
    void CauseBreak() override
    {
        std::lock_guard programs(DSProgramsLock());
        std::lock_guard l(FLock);
        for (qint32 h : FPrograms)
            if (auto *p = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, h)))
                p->CauseBreak();
    }
    void WithdrawBreak(bool Stopping) override
    {
        std::lock_guard programs(DSProgramsLock());
        std::lock_guard l(FLock);
        ClearBreaksExcept(Stopping ? FStopped.load() : 0);
    }
    // On the debug manager's evaluation thread, while the program waits on its own thread.
    QString Evaluate(int32_t, const QString &Expr, bool &IsError) override
    {
        std::lock_guard programs(DSProgramsLock());
        auto *p = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, FStopped));
        QString text;
        IsError = true;
        if (!p)
            return QStringLiteral("[The program has ended]");
        {
            std::lock_guard l(FEvalLock);
            FEvaluating = p;
        }
        p->Evaluate(p->StopUnit(), Expr, IsError, text);
        std::lock_guard l(FEvalLock);
        FEvaluating = nullptr;
        return text;
    }
    void AbortEvaluation() override
    {
        // Not under the programs' lock: the evaluation holds it.
        std::lock_guard l(FEvalLock);
        if (FEvaluating)
            FEvaluating->AbortEvaluation();
    }

private:
    bool Find(int32_t Document, TDSProjectRun *&P, TDSUnit *&U)
    {
        std::pair<qint32, qint32> d;
        {
            std::lock_guard l(FLock);
            if (!FDocs.contains(Document))
                return false;
            d = FDocs.value(Document);
        }
        P = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, d.first));
        U = static_cast<TDSUnit *>(DSHandleFind(TDSHandleKind::Unit, d.second));
        return P && U;
    }
    int32_t DocOf(const TDSUnit *U)
    {
        std::lock_guard l(FLock);
        for (auto it = FDocs.cbegin(); it != FDocs.cend(); ++it)
            if (U && it->second == U->Handle())
                return it.key();
        return 0;
    }
    // Innermost first: a program's position (Unit, Line), then each caller's position. Each
    // frame is named by its routine, the main block by its unit; a routine the host called
    // (an event handler) has no caller's frame below it.
    void AppendFrames(QList<TStackFrame> &Frames, TDSProjectRun *P, const TDSUnit *Unit, qint32 Line)
    {
        const int n = P->GetStackFrameCount();
        qint32 unit = 0, line = 0;
        QString text;
        auto callText = [&](int i) {
            QString t;
            qint32 uu = 0, ll = 0;
            P->GetStackFrame(i, uu, ll, t);
            return t;
        };
        const auto mainBlock = [](const TDSUnit *U) { return U ? U->GetName() : QString(); };
        Frames.append({n > 0 ? callText(n - 1) : mainBlock(Unit), DocOf(Unit), Line, 0});
        for (int i = n - 1; i >= 0; --i) {
            if (P->StackFrameFromHost(i))
                continue;
            P->GetStackFrame(i, unit, line, text);
            const auto *at = static_cast<TDSUnit *>(DSHandleFind(TDSHandleKind::Unit, unit));
            Frames.append({i > 0 ? callText(i - 1) : mainBlock(at), DocOf(at), line, 0});
        }
    }
    void Stop(TDSProjectRun *P, TDSUnit *U, qint32 Line, TStopReason Reason, const QString &Error)
    {
        QList<TStackFrame> frames;
        AppendFrames(frames, P, U, Line);
        // A unit used by the form runs as a program of its own: a step into it from a caller
        // stops here, and the caller's frames (at the call) go below this program's.
        const qint32 caller = TakeStepCaller(P->Handle());
        if (auto *c = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, caller))) {
            // This program's own outer block, where the caller's call stands (none was listed
            // when the call came in as the host's).
            if (frames.size() > 1 && !(P->GetStackFrameCount() > 0 && P->StackFrameFromHost(0)))
                frames.removeLast();
            AppendFrames(frames, c, static_cast<const TDSUnit *>(c->BreakUnit()), c->BreakLine());
        }
        FStopped = P->Handle();
        const qint32 handle = P->Handle();
        Manager().StoppedAsync(this, Reason, Reason == srError ? Line : -1, Error, frames,
                               [this, handle, caller, Reason](TResumeAction a, TErrorAction e) {
                                   std::lock_guard programs(DSProgramsLock());
                                   auto *p = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, handle));
                                   if (!p)
                                       return;
                                   p->SetSkipErrorStatement(Reason == srError && e == eaSkipStatement);
                                   // Before the program runs on: it may call into another at once.
                                   if (a == raStepInto || a == raStepOver || a == raStepOut)
                                       StepAcross(handle, caller, a == raStepInto);
                                   switch (a) {
                                   case raStepInto: p->ResumeFromBreakPoint(brtStepInto); break;
                                   case raStepOver: p->ResumeFromBreakPoint(brtStepOver); break;
                                   case raStepOut: p->StepOut(); break;
                                   case raAbort: p->ResumeFromBreakPoint(brtAbort); break;
                                   default: p->ResumeFromBreakPoint(brtContinue); break;
                                   }
                               });
    }
    // After a step of program From: with Into, the other programs stop at their next line
    // (a routine of a used unit); a step inside a stepped-into program stops in its caller
    // once it has returned. Whichever stops first takes the step (the others' breaks go).
    void StepAcross(qint32 From, qint32 Caller, bool Into)
    {
        std::lock_guard l(FLock);
        if (Into)
            for (qint32 h : FPrograms)
                if (h != From)
                    if (auto *q = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, h)))
                        q->CauseBreak();
        if (Caller)
            if (auto *c = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, Caller)))
                c->CauseBreak();
        FStepFrom = Into ? From : 0;
        FStepCaller = Caller;
    }
    // The caller of a program that stops now, when it was stepped into; the breaks a step
    // left in the other programs are taken back.
    qint32 TakeStepCaller(qint32 Program)
    {
        std::lock_guard l(FLock);
        const qint32 from = std::exchange(FStepFrom, 0), caller = std::exchange(FStepCaller, 0);
        if (from || caller)
            ClearBreaksExcept(Program);
        if (from && from != Program)
            return from;
        if (caller && caller != Program)
            return caller;
        return 0;
    }

    // Every program but Except (0: none) no longer stops at its next line; under FLock.
    void ClearBreaksExcept(qint32 Except)
    {
        for (qint32 h : FPrograms)
            if (h != Except)
                if (auto *p = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, h)))
                    p->SetBreakAtNextLine(false);
    }

    std::mutex FLock;
    QHash<int32_t, std::pair<qint32, qint32>> FDocs;  // document -> (program, unit)
    QSet<qint32> FPrograms;
    std::atomic<qint32> FStopped{0};
    qint32 FStepFrom = 0, FStepCaller = 0;  // under FLock
    // The program an evaluation runs in (alive while it runs: the evaluation holds the
    // programs' lock).
    std::mutex FEvalLock;
    TDSProjectRun *FEvaluating = nullptr;
};

// ---------------------------------------------------------------- VBScript

class TVbsDebuggee final : public IDebuggee {
    struct TScript;
    // One engine's runtime: its breakpoints and stops.
    class TRuntimeDebugger final : public vbs::TVbsDebugger {
    public:
        TRuntimeDebugger(TVbsDebuggee *Owner) : FOwner(Owner) {}
        void OnStop(vbs::TVbsRuntime &R) override { FOwner->OnStop(R, *this, nullptr); }
        bool OnError(vbs::TVbsRuntime &R, const vbs::EVbsError &E) override { return FOwner->OnStop(R, *this, &E); }

    private:
        TVbsDebuggee *FOwner;
    };
    struct TScript {
        std::weak_ptr<vbs::TVbsRuntime> Runtime;
        std::shared_ptr<TRuntimeDebugger> Debugger;
        int64_t Context = 0;
    };

public:
    void DocumentChanged(bool Attached, IDebugDocumentHelper *Helper)
    {
        if (!Attached) {
            int32_t doc = 0;
            {
                std::lock_guard l(FLock);
                doc = FHelpers.take(Helper);
                FScripts.remove(doc);
            }
            if (doc)
                Manager().RemoveDocument(doc);
            return;
        }
        uint32_t context = 0;
        const ComPtr<IActiveScript> engine = DebugDocumentEngine(Helper, &context);
        std::shared_ptr<vbs::TVbsRuntime> runtime = vbs::VbsRuntimeOf(engine.Get());
        if (!runtime)
            return;
        const TDebugDocumentRecord r = DebugDocumentOf(Helper);
        std::shared_ptr<TRuntimeDebugger> debugger;
        {
            std::lock_guard l(FLock);
            for (const TScript &s : FScripts)
                if (s.Runtime.lock() == runtime)
                    debugger = s.Debugger;
        }
        if (!debugger)
            debugger = std::make_shared<TRuntimeDebugger>(this);
        Manager().AddDocument(this, 0, r.ShortName, r.LongName, QStringLiteral("VBScript"), r.Text, [&](int32_t doc) {
            std::lock_guard l(FLock);
            FHelpers.insert(Helper, doc);
            FScripts.insert(doc, {runtime, debugger, int64_t(context)});
        });
        if (Manager().DebuggerAttached()) {
            if (Manager().BreakPending())
                debugger->RequestBreak();
            runtime->SetDebugger(debugger.get());
        }
    }

    void SetBreakpoint(int32_t Document, int32_t Line, bool On) override
    {
        std::lock_guard l(FLock);
        if (!FScripts.contains(Document))
            return;
        const TScript &s = FScripts[Document];
        s.Debugger->SetBreakpoint(s.Context, Line, On);
    }
    void DebuggerAttached(bool Attached) override
    {
        std::lock_guard l(FLock);
        for (const TScript &s : FScripts) {
            if (!Attached)
                s.Debugger->ClearBreakpoints();
            if (auto r = s.Runtime.lock())
                r->SetDebugger(Attached ? s.Debugger.get() : nullptr);
        }
    }
    void CauseBreak() override
    {
        std::lock_guard l(FLock);
        for (const TScript &s : FScripts)
            s.Debugger->RequestBreak();
    }
    void WithdrawBreak(bool Stopping) override
    {
        std::lock_guard l(FLock);
        for (const TScript &s : FScripts)
            if (!Stopping || s.Runtime.lock().get() != FStoppedRuntime)
                s.Debugger->WithdrawBreak();
    }
    QString Evaluate(int32_t Frame, const QString &Expr, bool &IsError) override
    {
        vbs::TVbsRuntime *r = FStoppedRuntime;
        IsError = true;
        if (!r)
            return QStringLiteral("[The script is not stopped]");
        {
            std::lock_guard l(FEvalLock);
            FEvaluating = r;
            FEvalAborted = false;
        }
        // An abort interrupts the runtime; the interrupt is taken back before the script goes on.
        auto done = qScopeGuard([&] {
            std::lock_guard l(FEvalLock);
            FEvaluating = nullptr;
            if (std::exchange(FEvalAborted, false))
                r->ClearInterrupt();
        });
        QString expr = Expr;
        qint32 digits = 0;
        const TEvaluateSpecifier spec = ExpressionToSpecifier(expr, digits);
        try {
            // "Name := Expression" gives a script variable a new value (a debugger's edit).
            static const QRegularExpression assignment(QStringLiteral(R"(^\s*([A-Za-z_]\w*)\s*:=\s*(.+)$)"),
                                                       QRegularExpression::DotMatchesEverythingOption);
            if (const QRegularExpressionMatch m = assignment.match(expr); m.hasMatch()) {
                r->ExecuteText(m.captured(1) + QStringLiteral(" = ") + m.captured(2).trimmed(), false);
                expr = m.captured(1);
            }
            const Variant v = r->DebugEvaluate(Frame, expr);
            IsError = false;
            return ConvertVarToStr(v, spec, digits, kscVBScript, true, nullptr);
        } catch (const vbs::EVbsError &e) {
            std::lock_guard l(FEvalLock);
            return FEvalAborted ? SEvaluationAborted : QStringLiteral("[") + e.Description + QStringLiteral("]");
        } catch (const std::exception &e) {
            return QStringLiteral("[") + QString::fromUtf8(e.what()) + QStringLiteral("]");
        }
    }
    void AbortEvaluation() override
    {
        std::lock_guard l(FEvalLock);
        if (vbs::TVbsRuntime *r = FEvaluating) {
            FEvalAborted = true;
            r->Interrupt();
        }
    }

private:
    // A stop, or an error stop when Error is given (true: its statement is to be skipped).
    bool OnStop(vbs::TVbsRuntime &R, TRuntimeDebugger &D, const vbs::EVbsError *Error)
    {
        QList<TStackFrame> frames;
        for (const vbs::TVbsDebugFrame &f : R.DebugFrames())
            frames.append({f.Name, DocOf(&R, f.Context), f.Line, f.Column});
        FStoppedRuntime = &R;
        TErrorAction errorAction = eaAbortCall;
        const TResumeAction a = Error ? Manager().Stopped(this, srError, Error->Line, Error->Description, frames, &errorAction)
                                      : Manager().Stopped(this, srBreakpoint, -1, QString(), frames);
        FStoppedRuntime = nullptr;
        switch (a) {
        case raStepInto: D.SetStep(vbs::TVbsDebugger::stInto, R.CallDepth()); break;
        case raStepOver: D.SetStep(vbs::TVbsDebugger::stOver, R.CallDepth()); break;
        case raStepOut: D.SetStep(vbs::TVbsDebugger::stOut, R.CallDepth()); break;
        case raAbort: R.Interrupt(); break;
        default: break;
        }
        return Error && errorAction == eaSkipStatement && a != raAbort;
    }
    int32_t DocOf(const vbs::TVbsRuntime *R, int64_t Context)
    {
        std::lock_guard l(FLock);
        for (auto it = FScripts.cbegin(); it != FScripts.cend(); ++it)
            if (it->Context == Context && it->Runtime.lock().get() == R)
                return it.key();
        return 0;
    }

    std::mutex FLock;
    QHash<IDebugDocumentHelper *, int32_t> FHelpers;
    QHash<int32_t, TScript> FScripts;
    std::atomic<vbs::TVbsRuntime *> FStoppedRuntime{nullptr};
    std::mutex FEvalLock;
    vbs::TVbsRuntime *FEvaluating = nullptr;  // under FEvalLock
    bool FEvalAborted = false;
};

TDelphiDebuggee &Delphi()
{
    static auto *d = new TDelphiDebuggee;
    return *d;
}

TVbsDebuggee &Vbs()
{
    static auto *v = new TVbsDebuggee;
    return *v;
}

} // namespace

bool StartScriptDebugging(const QString &ApplicationName, QString *Error)
{
    // The outside script debugger comes first: it takes only programs that find it running.
    InstallDSDebugUnits();
    dcdsclient::InstallScriptDebuggerLink();
    if (!Manager().Start(ApplicationName, Error))
        return false;
    RegisterDSDebuggerLink(&Delphi());
    Manager().AddDebuggee(&Delphi());
    Manager().AddDebuggee(&Vbs());
    SetDebugDocumentObserver([](bool attached, IDebugDocumentHelper *h) { Vbs().DocumentChanged(attached, h); });
    // A script's own request to break (the run verbs' BreakRunningScript) stops both languages'
    // scripts at their next statement while a debugger is there.
    SetDebugBreakObserver([] {
        if (!Manager().DebuggerAttached())
            return;
        Vbs().CauseBreak();
        Delphi().CauseBreak();
    });
    return true;
}

bool WaitForScriptDebugger(int Milliseconds)
{
    return Manager().WaitForDebugger(Milliseconds);
}

void StopScriptDebugging()
{
    SetDebugDocumentObserver(nullptr);
    SetDebugBreakObserver(nullptr);
    Manager().Stop();
    Manager().RemoveDebuggee(&Vbs());
    Manager().RemoveDebuggee(&Delphi());
    UnregisterDSDebuggerLink(&Delphi());
}

} // namespace vel
