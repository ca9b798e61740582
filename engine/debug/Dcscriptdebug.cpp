// TDebugObject: an in-process debugger with breakpoints by script and line and watch expressions,
// and the collections that hold them.
#include "engine/debug/Dcscriptdebug.h"
#include "engine/scripter/DCScripter.h"

namespace vel {

VEL_PUBLISHED(TBreakPointItem) {}
VEL_PUBLISHED(TBreakPointList) {}
VEL_PUBLISHED(TWatchItem) {}
VEL_PUBLISHED(TExtCollection) {}
VEL_PUBLISHED(TWatchItems) {}
VEL_PUBLISHED(TDebugObject) {}

void TBreakPointItem::Assign(TPersistent *Source)
{
    // The cast decides what can be copied: another breakpoint gives all five fields, and Changed
    // comes after the last of them, so it never reports a half-copied item. A null source or one
    // of another type goes to the base class.
    if (auto *s = dynamic_cast<TBreakPointItem *>(Source)) {
        Enabled = s->Enabled;
        Line = s->Line;
        Value2 = s->Value2;
        Text2 = s->Text2;
        ScriptName = s->ScriptName;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

TBreakPointItem *TBreakPointList::GetBreakPoint(const QString &ScriptName, qint32 Line) const
{
    for (int i = 0; i < Count(); ++i) {
        auto *b = static_cast<TBreakPointItem *>(Items(i));
        // Script names match without regard to case, lines exactly: "Main" at 12 finds "MAIN" at
        // 12 but not "Main" at 13. Disabled breakpoints are found too, so a caller that cares must
        // test Enabled.
        if (b->Line == Line && b->ScriptName.compare(ScriptName, Qt::CaseInsensitive) == 0)
            return b;
    }
    return nullptr;
}

TBreakPointItem *TBreakPointList::AddBreakPoint(const QString &ScriptName, qint32 Line)
{
    // An existing breakpoint comes back untouched, so adding one that was disabled does not enable
    // it again.
    if (TBreakPointItem *b = GetBreakPoint(ScriptName, Line))
        return b;
    auto *b = static_cast<TBreakPointItem *>(Add());
    b->ScriptName = ScriptName;
    b->Line = Line;
    b->Enabled = true;
    return b;
}

void TBreakPointList::RemoveBreakPoint(const QString &ScriptName, qint32 Line)
{
    delete GetBreakPoint(ScriptName, Line);
}

int TBreakPointList::AddChangeNotification(TBreakPointChangesHandler Handler)
{
    // The counter goes up before it is used, so the first key is 1. Removal never lowers it, so an
    // old key does not hit a later handler.
    FHandlers.append({++FNextKey, std::move(Handler)});
    return FNextKey;
}

void TBreakPointList::RemoveChangeNotification(int Key)
{
    for (int i = 0; i < FHandlers.size(); ++i)
        if (FHandlers[i].first == Key) {
            FHandlers.removeAt(i);
            return;
        }
}

// The handlers hear of every change of an item (or of the whole list, Item null).
void TBreakPointList::Update(TCollectionItem *Item)
{
    // Looping over a copy lets a handler add or remove registrations while it is called; one
    // removed during the round is still called in it.
    const auto handlers = FHandlers;
    for (const auto &h : handlers)
        h.second(this, static_cast<TBreakPointItem *>(Item));
}

void TExtCollection::Update(TCollectionItem *Item)
{
    TCollection::Update(Item);
    if (OnUpdate)
        OnUpdate(this, Item);
}

void TWatchItem::SetEnabled(bool Value)
{
    FEnabled = Value;
    Recalc();
}

void TWatchItem::SetExpression(const QString &Text)
{
    FExpression = Text;
    Recalc();
}

void TWatchItem::Recalc()
{
    // An item outside a TWatchItems has no debugger to ask and shows the same text as a disabled
    // one.
    auto *watches = dynamic_cast<TWatchItems *>(Collection());
    if (!FEnabled || !watches)
        FValue = QStringLiteral("<disabled>");
    else {
        QString expr = FExpression;
        qint32 digits = 0;
        const TEvaluateSpecifier spec = ExpressionToSpecifier(expr, digits);
        TDebugObject *d = watches->Debugger();
        if (!d || d->GetCurrentLine() < 0)
            FValue = QStringLiteral("Script is not running");
        else {
            try {
                const Variant v = d->Evaluate(expr);
                FValue = ConvertVarToStr(v, spec, digits, kscDelphiScript, true, d->MainScripter()->ScriptRun());
            } catch (const Exception &e) {
                // An expression that fails shows its error message as the value, so one bad watch
                // does not break off a recalculation of the whole list.
                FValue = e.Message();
            }
        }
    }
    Changed(false);
}

void TWatchItems::Recalc()
{
    BeginUpdate();
    // The guard calls EndUpdate even if an item throws, which keeps it paired with BeginUpdate.
    auto guard = qScopeGuard([this] { EndUpdate(); });
    for (int i = 0; i < Count(); ++i)
        GetItems(i)->Recalc();
}

void TWatchItems::SetEnableForAll(bool Value)
{
    BeginUpdate();
    auto guard = qScopeGuard([this] { EndUpdate(); });
    for (int i = 0; i < Count(); ++i)
        GetItems(i)->SetEnabled(Value);
}

TDebugObject::TDebugObject()
    : FMainScripter(new TDCScripter(nullptr)), FWatches(std::make_unique<TWatchItems>(this)),
      FBreakPoints(std::make_unique<TBreakPointList>())
{
}

TDebugObject::~TDebugObject()
{
    // Watches hold a plain pointer to this object and reach the scripter through it, so they go
    // while both still exist.
    FWatches.reset();
    FBreakPoints.reset();
    delete FMainScripter;
}

TBreakPointItem *TDebugObject::AddBreakPoint(const QString &ScriptName, qint32 Line)
{
    return FBreakPoints->AddBreakPoint(ScriptName, Line);
}

TBreakPointItem *TDebugObject::GetBreakPoint(const QString &ScriptName, qint32 Line) const
{
    return FBreakPoints->GetBreakPoint(ScriptName, Line);
}

void TDebugObject::RemoveBreakPoint(const QString &ScriptName, qint32 Line)
{
    FBreakPoints->RemoveBreakPoint(ScriptName, Line);
}

bool TDebugObject::IsBreakPoint(TDCScripter *Scripter, qint32 Line) const
{
    if (!Scripter)
        return false;
    const TBreakPointItem *b = FBreakPoints->GetBreakPoint(Scripter->ScriptName(), Line);
    return b && b->Enabled;
}

void TDebugObject::SetCurrentScripter(TDCScripter *Scripter) { FCurrentScripter = Scripter; }

TDCScripter *TDebugObject::GetCurrentScripter() const
{
    return FCurrentScripter ? FCurrentScripter.data() : FMainScripter;
}

QString TDebugObject::GetCurrentScriptName() const
{
    return GetCurrentScripter()->ScriptName();
}

qint32 TDebugObject::GetCurrentLine() const
{
    TDCScripter *s = GetCurrentScripter();
    return s ? s->CurrentExecutionLine() : -1;
}

Variant TDebugObject::Evaluate(const QString &Expr)
{
    TDCScripter *s = GetCurrentScripter();
    TScriptRunner *r = s ? s->ScriptRun() : nullptr;
    if (!r)
        return Variant();
    return r->EvaluateExpression(Expr);
}

void TDebugObject::InitScript()
{
    if (FMainScripter->ScriptRun() && FMainScripter->CurrentExecutionLine() >= 0)
        return;
    LoadMainScript(FMainScripter);
}

void TDebugObject::Go()
{
    InitScript();
    FMainScripter->Run();
    Update();
}

void TDebugObject::StepOver()
{
    InitScript();
    // Steps go to the current scripter, which may be another than the main one that Go runs and
    // Reset stops.
    GetCurrentScripter()->StepOver();
    Update();
}

void TDebugObject::TraceInto()
{
    InitScript();
    GetCurrentScripter()->TraceInto();
    Update();
}

void TDebugObject::Reset()
{
    FMainScripter->Stop();
    Update();
}

} // namespace vel
