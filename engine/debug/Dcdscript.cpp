// The debug-enabled scripter's state per DelphiScript program (units, breakpoints, call stack,
// resume requests) and the link to the debugger.
#include "engine/debug/Dcdscript.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include "engine/pascal/DelphiRunner.h"
#include "platform/axdebug/DebugProtocol.h"
#include <QRegularExpression>
#include "engine/registry/VarConv.h"
#include "engine/scripter/AppName.h"
#include "platform/com/Dispatch.h"
#include "platform/rtl/DroppedError.h"
#include "platform/settings/SettingsRegistry.h"
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <thread>

namespace vel {

VEL_PUBLISHED(TDSBreakPoint) {}
VEL_PUBLISHED(TDebugDCScripter) {}

// ---------------------------------------------------------------- handles

namespace {

// Maps whole numbers to live objects. The table holds plain pointers and owns nothing, so an
// object enters itself in its constructor and must take itself out in its destructor.
struct THandleTable {
    std::mutex Lock;
    QHash<qint32, std::pair<TDSHandleKind, void *>> Objects;
    // The last number given out. It starts at 0, so the first handle is 1 and 0 is free to mean
    // "no object".
    qint32 Next = 0;
};

THandleTable &Handles()
{
    static THandleTable t;
    return t;
}

// Links in order of registration, which is also the order in which OnLastUnitLoaded tries them.
// The pointers are not owned.
struct TLinkList {
    std::mutex Lock;
    QList<TDSDebuggerLink *> Links;
};

TLinkList &Links()
{
    static TLinkList l;
    return l;
}

// Root scripter -> the program whose units it runs (the scripter's debug slot).
struct TDebugRuns {
    std::mutex Lock;
    // The value belongs to the unit that first called Init for that root (its FOwnProject), so the
    // entry must go before that unit does.
    QHash<const TDCScripter *, TDSProjectRun *> Runs;
};

TDebugRuns &DebugRuns()
{
    static TDebugRuns r;
    return r;
}

// Only the digits are upper-cased: address 0xab12 becomes "$AB12".
QString HexRef(const void *p) { return QStringLiteral("$") + QString::number(quintptr(p), 16).toUpper(); }

// The class name of a dispatch object when it answers "ClassName" with a string.
bool ReadClassName(IDispatch *Disp, QString &Name)
{
    // Name is written only on success; on each false return the caller's text stays as it was.
    if (!Disp)
        return false;
    const QString member = QStringLiteral("ClassName");
    DISPID id = DISPID_UNKNOWN;
    if (Failed(Disp->GetIDsOfNames(IID_NULL, &member, 1, LOCALE_USER_DEFAULT, &id)))
        return false;
    DISPPARAMS none{};
    Variant result;
    // Both flags are passed so that ClassName may be either a property or a method without
    // arguments.
    if (Failed(Disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &result,
                            nullptr, nullptr)))
        return false;
    // The answer may be a reference to another variant, so the type is checked on what it refers
    // to.
    const Variant &v = result.Deref();
    if (v.VarType() != varOleStr && v.VarType() != varString)
        return false;
    Name = v.VString();
    return true;
}

} // namespace

qint32 DSHandleRegister(TDSHandleKind Kind, void *Object)
{
    std::lock_guard lock(Handles().Lock);
    THandleTable &t = Handles();
    // Numbers still in use are skipped, and after INT32_MAX the count goes back to 1. With Next at
    // INT32_MAX and handle 1 still live, the new handle is 2. Handles are therefore always
    // positive.
    do
        t.Next = t.Next == INT32_MAX ? 1 : t.Next + 1;
    while (t.Objects.contains(t.Next));
    t.Objects.insert(t.Next, {Kind, Object});
    return t.Next;
}

void DSHandleUnregister(qint32 Handle)
{
    std::lock_guard lock(Handles().Lock);
    Handles().Objects.remove(Handle);
}

// The kind must match as well as the number: a unit's handle looked up as a breakpoint gives null.
// The table's lock is released on return, so it does not keep the object alive for the caller.
void *DSHandleFind(TDSHandleKind Kind, qint32 Handle)
{
    std::lock_guard lock(Handles().Lock);
    const auto it = Handles().Objects.constFind(Handle);
    return it != Handles().Objects.cend() && it->first == Kind ? it->second : nullptr;
}

// Held while a program leaves, in the destructor of TDSProjectRun and in OnFirstUnitUnLoaded, so a
// thread that owns it keeps a program from going that way in the middle of its work. It is
// recursive because the owning thread may come back to it in nested calls.
std::recursive_mutex &DSProgramsLock()
{
    static std::recursive_mutex m;
    return m;
}

void RegisterDSDebuggerLink(TDSDebuggerLink *Link)
{
    std::lock_guard lock(Links().Lock);
    // Registering the same link twice has no effect, so a program is not offered to it twice.
    if (!Links().Links.contains(Link))
        Links().Links.append(Link);
}

void UnregisterDSDebuggerLink(TDSDebuggerLink *Link)
{
    std::lock_guard lock(Links().Lock);
    Links().Links.removeAll(Link);
}

// ---------------------------------------------------------------- breakpoints

TDSBreakPoint::TDSBreakPoint(TDSUnit *Unit, qint32 ALine) : TCustomBreakPoint(nullptr)
{
    // The unit is kept as a handle, not a pointer: once the unit is gone the lookup gives null
    // instead of a dangling address.
    UnitHandle = Unit ? Unit->Handle() : 0;
    Line = ALine;
    Enabled = true;
    FHandle = DSHandleRegister(TDSHandleKind::BreakPoint, this);
}

TDSBreakPoint::~TDSBreakPoint()
{
    if (FHandle)
        DSHandleUnregister(FHandle);
}

TDSUnit *TDSBreakPoint::GetDSUnit() const
{
    // The cast from void* holds because the TDSUnit constructor registers its own this pointer
    // under the kind Unit.
    return static_cast<TDSUnit *>(DSHandleFind(TDSHandleKind::Unit, UnitHandle));
}

QString TDSBreakPoint::GetFileName() const
{
    TDSUnit *u = GetDSUnit();
    return u ? u->GetName() : QString();
}

// A blank condition counts as met, and a condition whose unit is gone as not met. Errors of the
// expression pass through to CheckBreakPoint, which reports them to the debugger.
bool TDSBreakPoint::CheckCondition()
{
    if (Condition.trimmed().isEmpty())
        return true;
    TDSUnit *u = GetDSUnit();
    if (!u)
        return false;
    return u->_Evaluate(Condition).AsBoolean();
}

// ---------------------------------------------------------------- units

TDSUnit::TDSUnit(TScriptRunner *Runner) : FRunner(Runner), FOwnProject(std::make_unique<TDSProjectRun>())
{
    // Each unit carries a project of its own, but only the first unit of a root scripter puts it
    // to use; see Init.
    FHandle = DSHandleRegister(TDSHandleKind::Unit, this);
}

TDSUnit::~TDSUnit()
{
    DSHandleUnregister(FHandle);
    // A unit that joined another unit's project must leave that list. Its own project needs no
    // such step, as it is destroyed together with the unit.
    if (FProject && FProject != FOwnProject.get())
        FProject->RemoveUnit(this);
    std::lock_guard lock(DebugRuns().Lock);
    // The search goes by value and not by root, so it does not have to ask the runner for a
    // scripter. It must come before FOwnProject is freed, as the table holds its bare address.
    for (auto it = DebugRuns().Runs.begin(); it != DebugRuns().Runs.end();)
        it = it.value() == FOwnProject.get() ? DebugRuns().Runs.erase(it) : std::next(it);
}

// Scripters that belong to one project all give that project here, so their units share one key
// and end up in one program. Null when there is no runner or no scripter.
TDCScripter *TDSUnit::Root() const
{
    TDCScripter *s = FRunner ? FRunner->Scripter() : nullptr;
    if (s && s->Project())
        s = s->Project();
    return s;
}

// Units A and B with the same root: A finds no entry and enters its own project, B finds A's and
// joins it. Without a root only the text is kept and the unit belongs to no program.
void TDSUnit::Init(const QString &Text)
{
    FText = Text;
    TDCScripter *root = Root();
    if (!root)
        return;
    TDSProjectRun *run = nullptr;
    {
        std::lock_guard lock(DebugRuns().Lock);
        run = DebugRuns().Runs.value(root);
        if (!run) {
            run = FOwnProject.get();
            DebugRuns().Runs.insert(root, run);
            // Set once, by the unit that creates the entry. The handler holds the bare pointer,
            // which is why ClearRootDebugRun removes it along with the entry.
            root->OnUnitsLoaded = TNotifyEvent::FromFunction([run](TObject *s) { run->OnLastUnitLoaded(s); });
        }
    }
    // Done after the table's lock is released, since AddUnit takes the unit list's lock and may
    // call into the unit.
    run->AddUnit(this);
}

IDebugProject *TDSUnit::Project() const
{
    return FProject;
}

void TDSUnit::ClearRootDebugRun()
{
    TDCScripter *root = Root();
    if (!root)
        return;
    std::lock_guard lock(DebugRuns().Lock);
    // Only the unit whose project is the entered one may clear it; for units that merely joined,
    // this does nothing.
    if (DebugRuns().Runs.value(root) == FOwnProject.get()) {
        DebugRuns().Runs.remove(root);
        root->OnUnitsLoaded = TMethod();
    }
}

QString TDSUnit::GetName() const
{
    // The runner's own script name comes first, then the scripter's file, then a fixed text. The
    // scripter is asked only while ScripterDestroyed is false, because a non-null pointer alone
    // does not show that it still lives.
    if (FRunner && !FRunner->ScriptName().isEmpty())
        return FRunner->ScriptName();
    if (FRunner && FRunner->Scripter() && !FRunner->ScripterDestroyed && !FRunner->Scripter()->ScriptFile().isEmpty())
        return FRunner->Scripter()->ScriptFile();
    return QStringLiteral("Delphi Script Block");
}

Variant TDSUnit::_Evaluate(const QString &Expr)
{
    return FRunner->EvaluateExpression(Expr);
}

namespace {

// An object at $1A2B of class TButton shows as "TButton($1A2B)", but as plain "$1A2B" when a
// format specifier was given or ObjectAsRef is set. Values other than dispatch ones go through
// ConvertVarToStr.
QString ValueText(const Variant &Value, bool Specified, TEvaluateSpecifier Spec, qint32 Digits, bool ObjectAsRef)
{
    const Variant &v = Value.Deref();
    if (v.VarType() == varDispatch) {
        // A wrapped object shows its own class and reference.
        TObject *obj = nullptr;
        try {
            obj = VarToObject(v);
        } catch (const std::exception &) {
            DropError("a dispatch value that wraps no object of ours shows its interface reference");
        }
        const void *ref = obj ? static_cast<const void *>(obj) : static_cast<const void *>(v.VDispatch());
        QString cls;
        if (obj)
            cls = obj->ClassName();
        // ReadClassName runs only for an interface that wraps no object of ours, as it has to call
        // into that interface. When it gets no name, the bare reference is shown.
        if (!Specified && !ObjectAsRef && (obj || ReadClassName(v.VDispatch(), cls)))
            return cls + QStringLiteral("(") + HexRef(ref) + QStringLiteral(")");
        return HexRef(ref);
    }
    return ConvertVarToStr(v, Spec, Digits, kscDelphiScript, true, nullptr);
}

} // namespace

QString TDSUnit::Evaluate(const QString &Expr)
{
    // "Name := Expression" gives a variable of the module a new value (a debugger's edit).
    static const QRegularExpression assignment(QStringLiteral(R"(^\s*([A-Za-z_]\w*)\s*:=\s*(.+)$)"),
                                               QRegularExpression::DotMatchesEverythingOption);
    // "Count := Count + 1" splits into "Count" and "Count + 1". It is taken as an assignment only
    // when the runner knows the name; otherwise the whole text is evaluated as an ordinary
    // expression.
    if (const QRegularExpressionMatch m = assignment.match(Expr); m.hasMatch() && FRunner->GetIDByName(m.captured(1)) != -1) {
        const Variant v = _Evaluate(m.captured(2).trimmed());
        FRunner->SetVarValue(m.captured(1), v);
        // The variable is read back, so the debugger sees what it holds after the store and not
        // merely what was computed.
        return ValueText(FRunner->GetVarValue(m.captured(1)), false, evsNone, 0, false);
    }
    // A copy, because ExpressionToSpecifier may change the text it is given; what it leaves is
    // then evaluated.
    QString expr = Expr;
    qint32 digits = 0;
    const TEvaluateSpecifier spec = ExpressionToSpecifier(expr, digits);
    return ValueText(_Evaluate(expr), spec != evsNone, spec, digits, false);
}

void TDSUnit::GetVarList(TStrings &Strings)
{
    TStringList names;
    FRunner->GetVarList(names);
    for (int i = 0; i < names.Count(); ++i) {
        QString name = names.Strings(i);
        // Cuts a qualified name down to its last part: "Unit1.Count" becomes "Count". Without a
        // dot lastIndexOf gives -1, so mid(0) keeps the whole name.
        name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        try {
            // Evaluate runs before Add, so a name that fails leaves no half-made entry behind.
            Strings.Add(name + QStringLiteral("=") + Evaluate(name));
        } catch (const std::exception &) {
            DropError("a name that cannot be evaluated is left out of the list");
        }
    }
}

// ---------------------------------------------------------------- the program

// The application's title, ", ", and its main form's caption (none without a main form).
QString ApplicationNameText()
{
    QString caption;
    if (TApplicationRef::Exists())
        if (TCustomForm *main = Application->MainForm())
            caption = main->Caption();
    // The separator stays even when there is no main form, giving "Title, ". Without an
    // application object AppName takes the title's place.
    return (TApplicationRef::Exists() ? Application->Title() : AppName) + QStringLiteral(", ") + caption;
}

// Raises and activates the main window (else the active one). An X11 window manager grants
// it; a Wayland compositor decides for itself and may only mark the window as wanting
// attention.
void BringApplicationToFront()
{
    QWidget *w = nullptr;
    if (TApplicationRef::Exists())
        if (TCustomForm *main = Application->MainForm())
            w = main->Peer();
    if (!w)
        w = QApplication::activeWindow();
    // A hidden window is left hidden.
    if (!w || !w->isVisible())
        return;
    // A minimized window has to be restored first; raising it alone would not bring it back on
    // screen.
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
}

TDSProject::TDSProject() = default;

TDSProject::~TDSProject()
{
    // The project owns its breakpoints, so they are deleted here and their handles go with them.
    ClearCallStack();
    ClearBreakPoints();
}

// Takes no lock itself: the caller must hold FBreakPoints for as long as it uses the index. A null
// unit matches breakpoints stored with handle 0.
int TDSProject::FindBreakPoint(const TDSUnit *Unit, qint32 Line)
{
    const qint32 unit = Unit ? Unit->Handle() : 0;
    for (int i = 0; i < FBreakPoints.GetCount(); ++i) {
        const TDSBreakPoint *b = FBreakPoints.Get(i);
        if (b->UnitHandle == unit && b->Line == Line)
            return i;
    }
    return -1;
}

// Returns the new handle, or -1 when the line already has a breakpoint, whose Enabled state is
// then left as it is. One lock covers both search and insertion, so two threads cannot add the
// same line twice.
qint32 TDSProject::AddBreakPoint(TDSUnit *Unit, qint32 Line, bool Enabled)
{
    FBreakPoints.Lock();
    auto unlock = qScopeGuard([this] { FBreakPoints.UnLock(); });
    if (FindBreakPoint(Unit, Line) >= 0)
        return -1;
    auto *b = new TDSBreakPoint(Unit, Line);
    b->Enabled = Enabled;
    FBreakPoints.Add(b);
    return b->Handle();
}

bool TDSProject::RemoveBreakPoint(TDSBreakPoint *BreakPoint)
{
    FBreakPoints.Lock();
    auto unlock = qScopeGuard([this] { FBreakPoints.UnLock(); });
    // Only a breakpoint found in this project's list is deleted; with any other pointer the method
    // returns false and leaves it alone.
    if (FBreakPoints.Remove(BreakPoint) < 0)
        return false;
    delete BreakPoint;
    return true;
}

void TDSProject::ClearBreakPoints()
{
    FBreakPoints.Lock();
    auto unlock = qScopeGuard([this] { FBreakPoints.UnLock(); });
    for (int i = 0; i < FBreakPoints.GetCount(); ++i)
        delete FBreakPoints.Get(i);
    FBreakPoints.Clear();
}

QString TDSProject::GetUnitName(const TDSUnit *Unit)
{
    FUnits.Lock();
    auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
    // The pointer is looked up in the list before it is used, so a request naming a unit that has
    // already left the program gets an empty name.
    return FUnits.IndexOf(Unit) >= 0 ? Unit->GetName() : QString();
}

QString TDSProject::GetUnitText(const TDSUnit *Unit)
{
    FUnits.Lock();
    auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
    return FUnits.IndexOf(Unit) >= 0 ? Unit->GetText() : QString();
}

void TDSProject::GetStackFrame(int Index, qint32 &UnitHandle, qint32 &Line, QString &Text) const
{
    // An index out of range leaves the three outputs untouched, so the caller has to preset them.
    // Index 0 is the outermost call, as new calls are appended.
    if (Index < 0 || Index >= int(FCallStack.size()))
        return;
    const TCall &c = FCallStack.at(Index);
    UnitHandle = c.Item.DSUnit() ? c.Item.DSUnit()->Handle() : 0;
    Line = c.Item.Line();
    Text = c.Text;
}

void TDSProject::GetVarList(TDSUnit *Unit, TStrings &Strings)
{
    if (!Unit)
        return;
    // While the script is stopped its values are read on its own thread; otherwise they are read
    // here on the caller's.
    if (!RunOnScriptThread([&] { Unit->GetVarList(Strings); }))
        Unit->GetVarList(Strings);
}

QString TDSProject::GetApplicationName() const
{
    return FApplicationName;
}

QString TDSProject::GetName()
{
    FUnits.Lock();
    auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
    return FUnits.GetCount() ? FUnits.First()->GetName() : QString();
}

// Units whose runner is not a TDelphiRunner, or has no program yet, are passed over. The unit list
// stays locked during Action, so Action must not wait for a thread that needs the list.
void TDSProject::ForEachProgram(const std::function<void(TInterpreter &)> &Action)
{
    FUnits.Lock();
    auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
    for (int i = 0; i < FUnits.GetCount(); ++i)
        if (auto *r = dynamic_cast<TDelphiRunner *>(FUnits.Get(i)->Runner()); r && r->Prog())
            Action(*r->Prog());
}

void TDSProject::AbortEvaluation()
{
    // Held until the stop requests are out, so the evaluation cannot finish in between and leave a
    // stop meant for it to hit the script itself. The order is FEvalLock first, then the unit
    // list, as at the end of Evaluate.
    std::lock_guard l(FEvalLock);
    if (FEvalThread == std::thread::id())
        return;
    FEvalAborted = true;
    // Aimed at the thread that evaluates, which may be the stopped script's own thread.
    ForEachProgram([this](TInterpreter &p) { p.RequestStopOf(FEvalThread); });
}

void TDSProject::Evaluate(TDSUnit *Unit, const QString &Expr, bool &IsError, QString &Result)
{
    // May run on the script's thread while using this call's variables by reference. That works
    // because RunOnScriptThread returns only once the body has finished or can no longer start.
    auto body = [&] {
        {
            std::lock_guard l(FEvalLock);
            FEvalThread = std::this_thread::get_id();
            FEvalAborted = false;
        }
        // An aborted evaluation's stop request must not end the stopped run it sits in.
        auto aborted = qScopeGuard([&] {
            std::lock_guard l(FEvalLock);
            FEvalThread = {};
            if (std::exchange(FEvalAborted, false)) {
                ForEachProgram([](TInterpreter &p) { p.RequestStop(false); });
                // This guard runs after the try block below, so the abort text replaces the error
                // text or result written there.
                Result = axdebug::SEvaluationAborted;
                IsError = true;
            }
        });
        const TBreakResumeType before = FResumeType;
        FResumeType = brtEvaluate;
        auto restore = qScopeGuard([&] { FResumeType = before == brtEvaluate ? brtNone : brtNone; });
        try {
            // Raised inside the try, so a missing unit is reported like a failed expression:
            // "[Unknown unit]" with IsError set.
            if (!Unit)
                throw Exception(QStringLiteral("Unknown unit"));
            Result = Unit->Evaluate(Expr);
            IsError = false;
        } catch (const Exception &e) {
            Result = QStringLiteral("[") + e.Message() + QStringLiteral("]");
            IsError = true;
        } catch (const std::exception &e) {
            Result = QStringLiteral("[") + QString::fromUtf8(e.what()) + QStringLiteral("]");
            IsError = true;
        }
    };
    // False means the body was never started, so running it here does not evaluate the expression
    // twice.
    if (!RunOnScriptThread(body))
        body();
}

void TDSProject::ResumeFromBreakPoint(TBreakResumeType ResumeType)
{
    // Must be set before the resume: ResumeThread picks the stepping flags from it, and
    // WaitForResume reads it on the script's thread as soon as that wakes.
    FResumeType = ResumeType;
    ResumeThread();
    StartFrontTimer();
}

// 100 ms after a resume the application comes back in front of the debugger, unless it
// stopped again meanwhile; the timer runs on the application's thread.
void TDSProject::StartFrontTimer()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Each start and each stop raises the number. A start that got 5 followed by a stop leaves 6,
    // so the timer finds 5 out of date and does nothing.
    const quint64 generation = ++*FFrontTimer;
    // The project may be gone before the timer fires, so the timer holds only a weak pointer to
    // the counter and never the project.
    std::weak_ptr<std::atomic<quint64>> timer = FFrontTimer;
    // Queued because the caller may be on another thread, while the timer needs the event loop of
    // the application's thread.
    QMetaObject::invokeMethod(app, [timer, generation] {
        QTimer::singleShot(100, QCoreApplication::instance(), [timer, generation] {
            const auto t = timer.lock();
            if (t && *t == generation)
                BringApplicationToFront();
        });
    }, Qt::QueuedConnection);
}

void TDSProject::StopFrontTimer() { ++*FFrontTimer; }

void TDSProject::RunToLine(TDSUnit *Unit, qint32 Line)
{
    if (!FAttached)
        return;
    // Drops a pending single step, which would otherwise compete with the wanted line. FResumeType
    // stays as it is; after a stop it is brtNone, for which ResumeThread touches no stepping flag.
    FBreakAtNextLine = false;
    FRunToLine = {Line, Unit, true};
    ResumeThread();
    StartFrontTimer();
}

// Only leaves a request and does not wait for the script to stop.
void TDSProject::CauseBreak()
{
    if (!FAttached)
        return;
    // A step over still in force would make OnLeaveProcedure assign FBreakAtNextLine anew and so
    // wipe out the request below.
    FResumeType = brtNone;
    FBreakAtNextLine = true;
}

void TDSProject::ConnectDebugger()
{
    // Set before the list is walked, so a unit that joins meanwhile is told either by this loop or
    // by AddUnit.
    FAttached = true;
    FConnected = true;
    FUnits.Lock();
    auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
    for (int i = 0; i < FUnits.GetCount(); ++i)
        FUnits.Get(i)->DoDebuggerConnect();
}

void TDSProject::DisconnectDebugger()
{
    {
        FUnits.Lock();
        auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
        for (int i = 0; i < FUnits.GetCount(); ++i)
            FUnits.Get(i)->DoDebuggerDisconnect();
    }
    FConnected = false;
    ClearBreakPoints();
    // An abort the debugger answered just before it went still ends the run; steps go on.
    if (FResumeType != brtAbort)
        FResumeType = brtContinue;
    FBreakAtNextLine = false;
    FRunToLine.Active = false;
    // Has to come before FAttached is cleared, as ResumeThread does nothing for a program without
    // a debugger.
    ResumeThread();
    FAttached = false;
    // A program stopped after the attach flag went (a race with the script thread) goes on too.
    SetSuspended(false);
}

void TDSProject::OnDebuggerClose()
{
    // Here the link's connection itself is ended with Disconnect, whereas CloseLink only closes
    // this one program on it.
    FRegistered = false;
    if (FLink)
        FLink->Disconnect();
    FLink = nullptr;
}

void TDSProject::ConnectToDebugger()
{
    if (FRegistered && FLink) {
        try {
            FLink->ConnectDebuggerToProject(static_cast<TDSProjectRun *>(this));
        } catch (const std::exception &) {
            DropError("the debugger refused the project: it runs unlinked", TDropKind::Noteworthy);
            FLink->CloseProject(static_cast<TDSProjectRun *>(this));
            FLink = nullptr;
            FRegistered = false;
        }
    }
}

bool TDSProject::Suspended()
{
    std::lock_guard lock(FWaitLock);
    return FSuspended;
}

void TDSProject::SetSuspended(bool Value)
{
    {
        std::lock_guard lock(FWaitLock);
        FSuspended = Value;
    }
    // Wakes everyone, since two kinds of waiters share the condition: the stopped script's thread
    // and callers inside RunOnScriptThread.
    FWaitCond.notify_all();
}

// Runs on the script's thread and serves queued tasks for as long as the stop lasts. Tasks come
// before the check of FSuspended, so one queued just before a resume is still served.
void TDSProject::WaitWhileSuspended()
{
    std::unique_lock lock(FWaitLock);
    for (;;) {
        while (!FTasks.empty()) {
            std::function<void()> task = std::move(FTasks.front());
            FTasks.pop_front();
            // The task takes FWaitLock itself, and other threads must be able to queue work or
            // resume while it runs.
            lock.unlock();
            task();
            lock.lock();
        }
        if (!FSuspended)
            return;
        FWaitCond.wait(lock);
    }
}

// The task runs on the stopped script's thread; false (the caller runs it itself) when the
// program is not stopped, or leaves its stop before taking the task (a report that failed):
// waiting on then would wait for good, the script's thread may be waiting for us.
bool TDSProject::RunOnScriptThread(const std::function<void()> &Task)
{
    struct TState {
        bool Started = false, Done = false, Cancelled = false;
    };
    // Shared, because a cancelled task can stay in the queue after this call has returned and must
    // still be able to read its state.
    auto state = std::make_shared<TState>();
    std::unique_lock lock(FWaitLock);
    // Call this from another thread than the stopped one: the stopped thread would queue the task
    // and then wait for itself.
    if (!FSuspended)
        return false;
    FTasks.push_back([this, &Task, state] {
        {
            std::lock_guard l(FWaitLock);
            // Checked under the lock that also covers the setting of Cancelled, so a task is
            // either started or cancelled, never both. Past this point Task, held by reference, is
            // valid because its caller waits for Done.
            if (state->Cancelled)
                return;
            state->Started = true;
        }
        try {
            Task();
        } catch (...) {
            DropError("a task run while the script is stopped failed; its caller gets no result",
                      TDropKind::Noteworthy);
        }
        std::lock_guard l(FWaitLock);
        // Set even when the task threw, so the caller is released and gets true: the result means
        // "it ran", not "it succeeded".
        state->Done = true;
        FWaitCond.notify_all();
    });
    FWaitCond.notify_all();
    // A task that has started is waited for even if the script is resumed meanwhile; only one not
    // yet started is given up.
    FWaitCond.wait(lock, [&] { return state->Done || (!FSuspended && !state->Started); });
    if (state->Done)
        return true;
    state->Cancelled = true;
    return false;
}

// ---------------------------------------------------------------- the running program

TDSProjectRun::TDSProjectRun()
{
    FHandle = DSHandleRegister(TDSHandleKind::Project, this);
}

TDSProjectRun::~TDSProjectRun()
{
    std::lock_guard programs(DSProgramsLock());
    // The handle goes first, so a lookup by number no longer finds a program that is being
    // destroyed.
    DSHandleUnregister(FHandle);
    if (FRegistered && FLink) {
        try {
            FLink->RemoveDelphiProject(this);
        } catch (const std::exception &) {
            DropError("the debugger is gone; the project closes without it");
        }
        // Reached whether or not RemoveDelphiProject failed, so the link is told in both cases.
        FLink->CloseProject(this);
    }
}

void TDSProjectRun::CloseLink()
{
    if (FLink)
        FLink->CloseProject(this);
    FLink = nullptr;
    FRegistered = false;
    // Deletes the breakpoints and wakes the script if it is stopped, so that it can run on without
    // a debugger.
    if (FAttached)
        DisconnectDebugger();
}

void TDSProjectRun::OnLastUnitLoaded(TObject *)
{
    if (FRegistered)
        return;
    FApplicationName = ApplicationNameText();
    QList<TDSDebuggerLink *> links;
    {
        std::lock_guard lock(Links().Lock);
        // Links are called from a copy, so the list is not locked while a link tries to reach its
        // debugger.
        links = Links().Links;
    }
    for (TDSDebuggerLink *link : links) {
        if (!link->Connect())
            continue;
        FLink = link;
        FRegistered = true;
        try {
            link->AddDelphiProject(this);
        } catch (const std::exception &) {
            DropError("the debugger refused the project: it runs unlinked", TDropKind::Noteworthy);
            CloseLink();
        }
        // The first link that connects is the only one used: later links are not tried, even if
        // this one then refused the program.
        return;
    }
}

void TDSProjectRun::OnFirstUnitUnLoaded()
{
    std::lock_guard programs(DSProgramsLock());
    if (FRegistered && FLink) {
        try {
            // Only an attached debugger hears of the closing; a program that was merely registered
            // is just removed.
            if (FAttached)
                FLink->ProjectOnClose(this);
            FRegistered = false;
            FLink->RemoveDelphiProject(this);
        } catch (const std::exception &) {
            DropError("the debugger is gone; the project closes without it");
        }
        FLink->CloseProject(this);
        FLink = nullptr;
    }
    FRegistered = false;
    FUnits.Lock();
    auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
    // Units forget the program here, so their destructors no longer try to leave its list.
    for (int i = 0; i < FUnits.GetCount(); ++i)
        FUnits.Get(i)->SetDSProject(nullptr);
    FUnits.Clear();
}

void TDSProjectRun::OnEnterProcedure(const IDebugUnit *Unit, qint32 Line, const QString &CallName, qint32 ArgCount,
                                     const Variant *Args)
{
    const IDebugUnit *u = Line == 0 ? FPrevUnit : Unit;
    const qint32 line = Line == 0 ? FPrevLine : Line;
    const bool fromHost = Line == 0 && FCallStack.isEmpty();
    QString text = CallName;
    if (ArgCount > 0 && Args) {
        QStringList args;
        for (int i = 0; i < ArgCount; ++i) {
            try {
                // Objects are shown as bare references here, so noting a call never asks a foreign
                // object for its class name. A finished text looks like "Add(2,3)".
                args << ValueText(Args[i], false, evsNone, 0, true);
            } catch (const std::exception &) {
                DropError("an argument whose value cannot be shown shows as '?'");
                args << QStringLiteral("?");
            }
        }
        text += QStringLiteral("(") + args.join(QLatin1Char(',')) + QStringLiteral(")");
    }
    FCallStack.append({text, TDSStackItem(static_cast<const TDSUnit *>(u), line), fromHost});
}

void TDSProjectRun::OnLeaveProcedure()
{
    if (FCallStack.isEmpty())
        return;
    const TCall last = FCallStack.takeLast();
    FLeftUnit = last.Item.DSUnit();
    FLeftLine = last.Item.Line();
    // Stepping out at 3 frames sets the depth to 3. Returning from a deeper call, 4 to 3, changes
    // nothing; leaving the procedure itself, 3 to 2, asks for a break at the next line.
    if (FStepOutDepth > 0 && qint32(FCallStack.size()) < FStepOutDepth) {
        FStepOutDepth = 0;
        FBreakAtNextLine = true;
    }
    if (FResumeType == brtStepOver) {
        // After the outermost call returns there is no caller left to stop in. The target becomes
        // 1, the depth the next call from outside will have.
        if (FCallStack.isEmpty() && FStackDepthTarget != 0)
            FStackDepthTarget = 1;
        else
            FBreakAtNextLine = qint32(FCallStack.size()) + 1 == FStackDepthTarget;
    }
}

void TDSProjectRun::SetPrevParams(const IDebugUnit *Unit, qint32 Line)
{
    FPrevUnit = Unit;
    FPrevLine = Line;
}

void TDSProjectRun::SetStackState(qint32 Count)
{
    // Drops frames without OnLeaveProcedure, so no step is completed by it: with 5 frames and a
    // Count of 2 the last 3 just go. A shorter stack stays as it is, but the target still becomes
    // Count.
    while (qint32(FCallStack.size()) > Count && !FCallStack.isEmpty())
        FCallStack.removeLast();
    FStackDepthTarget = Count;
}

void TDSProjectRun::ResumeThread()
{
    if (!FAttached)
        return;
    switch (FResumeType) {
    case brtContinue:
    case brtAbort: FBreakAtNextLine = false; break;
    case brtStepInto: FBreakAtNextLine = true; break;
    // Remembers the depth at which the step began; OnLeaveProcedure compares against it.
    case brtStepOver: FStackDepthTarget = qint32(FCallStack.size()); break;
    default: break;
    }
    // Comes last, because the script's thread may run on at once and must find the flags already
    // set.
    SetSuspended(false);
}

void TDSProjectRun::StepOut()
{
    // Set before the resume for the same reason. With an empty stack it is 0, which
    // OnLeaveProcedure ignores, so the step acts as a plain continue.
    FStepOutDepth = qint32(FCallStack.size());
    ResumeFromBreakPoint(brtContinue);
}

// Clears every pending step, run-to-line and skip request, even without a debugger, so nothing
// from before this stop acts after it. Returns whether the script is now really suspended.
bool TDSProjectRun::MarkStopped(const IDebugUnit *Unit, qint32 Line)
{
    FBreakUnit = Unit;
    FBreakLine = Line;
    FBreakAtNextLine = false;
    FRunToLine.Active = false;
    FLeftLine = -1;
    FResumeType = brtNone;
    FStepOutDepth = 0;
    FSkipError = false;
    if (!FAttached)
        return false;
    StopFrontTimer();
    SetSuspended(true);
    return true;
}

// Call only after MarkStopped returned true; if a resume has already come, this serves queued
// tasks and returns without blocking.
void TDSProjectRun::WaitForResume()
{
    WaitWhileSuspended();
    // An abort ends the run: the runner stops at its next instruction.
    if (FResumeType == brtAbort)
        if (TDSUnit *u = StopUnit(); u && u->Runner())
            u->Runner()->DoInterrupt();
}

bool TDSProjectRun::SuspendThread(const IDebugUnit *Unit, qint32 Line, bool IsException)
{
    // The stop is marked before the report goes out, so a debugger that resumes at once is not
    // missed.
    if (!MarkStopped(Unit, Line))
        return false;
    if (!IsException) {
        try {
            if (!FLink)
                throw Exception(QStringLiteral("Not connected"));
            FLink->ProjectOnBreakPoint(this, StopUnit(), Line);
        } catch (const std::exception &) {
            DropError("the debugger link failed at a breakpoint; the script runs on without it", TDropKind::Noteworthy);
            // The script's thread is the one running here, so it takes back its own stop before
            // the link is closed and then goes on.
            SetSuspended(false);
            CloseLink();
            return false;
        }
    }
    WaitForResume();
    return true;
}

bool TDSProjectRun::CheckBreakPoint(const IDebugUnit *Unit, qint32 Line)
{
    QString failure;
    {
        FBreakPoints.Lock();
        auto unlock = qScopeGuard([this] { FBreakPoints.UnLock(); });
        const int i = FindBreakPoint(static_cast<const TDSUnit *>(Unit), Line);
        if (i < 0)
            return false;
        TDSBreakPoint *b = FBreakPoints.Get(i);
        // The order matters: a disabled breakpoint does not reach CheckPassCount, and the
        // condition is evaluated only once the pass count allows a stop.
        if (!b->Enabled || !b->CheckPassCount())
            return false;
        try {
            return b->CheckCondition();
        } catch (const Exception &e) {
            failure = QStringLiteral("Invalid breakpoint condition: ") + b->Condition +
                      QStringLiteral(". Error message: ") + e.Message();
        } catch (const std::exception &e) {
            failure = QStringLiteral("Invalid breakpoint condition: ") + b->Condition +
                      QStringLiteral(". Error message: ") + QString::fromUtf8(e.what());
        }
    }
    // Reported once the list is free: the stop waits for a debugger that edits breakpoints.
    OnException(Exception(failure), Unit, Line);
    // The stop for a bad condition has already taken place in OnException, so the line must not
    // stop a second time.
    return false;
}

void TDSProjectRun::AddUnit(TDSUnit *Unit)
{
    FUnits.Lock();
    auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
    if (FUnits.IndexOf(Unit) < 0)
        FUnits.Add(Unit);
    Unit->SetDSProject(this);
    // A unit loaded while the debugger is attached missed the round made by ConnectDebugger, so it
    // is told here.
    if (FAttached)
        Unit->DoDebuggerConnect();
}

void TDSProjectRun::RemoveUnit(TDSUnit *Unit)
{
    FUnits.Lock();
    auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
    FUnits.Remove(Unit);
    // The place of the last stop must not keep pointing at a unit that is leaving.
    if (FBreakUnit == Unit)
        FBreakUnit = nullptr;
}

bool TDSProjectRun::OnException(const Exception &E, const IDebugUnit *Unit, qint32 Line)
{
    // Stopped before the report goes: a debugger may resume at once, on another thread, and
    // a resume that came before the stop was marked would be lost and the wait never end.
    const bool stops = MarkStopped(Unit, Line);
    try {
        if (!FLink)
            throw Exception(QStringLiteral("Not connected"));
        FLink->ProjectOnException(this, E.Message(), const_cast<TDSUnit *>(static_cast<const TDSUnit *>(Unit)), Line);
    } catch (const std::exception &) {
        DropError("the debugger link failed at an exception; the script runs on without it", TDropKind::Noteworthy);
        if (stops)
            SetSuspended(false);
        CloseLink();
        return false;
    }
    // Without an attached debugger the error is still reported to the link, but the script does
    // not wait for an answer.
    if (!stops)
        return false;
    WaitForResume();
    // True means the debugger asked to pass over the error. An abort outweighs that wish.
    return FSkipError && FResumeType != brtAbort;
}

// Folders are ignored and case counts: "a/Main.pas" finds "b/Main.pas" but not "main.pas", and the
// first match wins. It takes no lock, so the caller should hold the unit list.
int TDSProjectRun::GetUnitIndexFromName(const QString &Name)
{
    const QString file = QFileInfo(Name).fileName();
    for (int i = 0; i < FUnits.GetCount(); ++i)
        if (QFileInfo(FUnits.Get(i)->GetName()).fileName() == file)
            return i;
    return -1;
}

TDSUnit *TDSProjectRun::GetUnitFromName(const QString &Name)
{
    FUnits.Lock();
    auto unlock = qScopeGuard([this] { FUnits.UnLock(); });
    return FUnits.Get(GetUnitIndexFromName(Name));
}

// True says only that the user's settings have the entry; Path may still be empty, which
// RunDebugger checks.
bool TDSProjectRun::CheckDebuggerInSystem(QString &Path)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(QStringLiteral("Software\\VevorScriptDebugger")))
        return false;
    Path = reg.ReadString(QStringLiteral("Path"));
    return true;
}

void TDSProjectRun::RunDebugger()
{
    QString path;
    if (!CheckDebuggerInSystem(path))
        throw Exception(QStringLiteral("The script debugger is not installed"));
    // The entry names the program itself: never a command line for a shell.
    if (path.isEmpty() || !QFileInfo(path).isExecutable())
        throw Exception(QStringLiteral("The script debugger \"%1\" cannot be started").arg(path));
    // Started without arguments and detached, so the debugger goes on running after this program
    // ends.
    if (!QProcess::startDetached(path, {}))
        throw Exception(QStringLiteral("The script debugger \"%1\" cannot be started").arg(path));
}

// ---------------------------------------------------------------- installation

void InstallDSDebugUnits()
{
    static std::once_flag once;
    // Repeated calls have no effect. From the first one on, the factory gives a runner a TDSUnit
    // as its debug unit.
    std::call_once(once, [] {
        SetDebugUnitFactory([](TScriptRunner *r) -> std::unique_ptr<IDebugUnit> { return std::make_unique<TDSUnit>(r); });
    });
}

} // namespace vel
