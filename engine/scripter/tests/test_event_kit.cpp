/*
 * Supplies what the event tests fire at: published tables for the panel and the form, native
 * handlers, and a minimal script language. An event on the panel reaches either a form method or,
 * through a generated handler, TScriptSide::Call. Both write to the same CallLog, so the log shows
 * who ran and in which order. A dispatcher gets there through CallScriptSide, the EventScript
 * runner through Invoke. The log and Script() live as long as the process, so a test must start
 * with both cleared and the kit registered.
 */
#include "test_event_kit.h"
#include "engine/registry/CompWrapper.h"
#include "engine/registry/NativeThunks.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel::test {

QStringList &CallLog()
{
    static QStringList log;
    return log;
}

VEL_PUBLISHED(TEventPanel)
{
    p.Event<TNotifyEvent>("OnClick", &TEventPanel::FOnClick);
    p.Event<TKeyEvent>("OnKeyDown", &TEventPanel::FOnKeyDown);
    p.Event<TCloseEvent>("OnClose", &TEventPanel::FOnClose);
    p.Event<TQueryEvent>("OnQuery", &TEventPanel::FOnQuery);
    p.Event<TPickEvent>("OnPick", &TEventPanel::FOnPick);
    p.Event<TNotifyEvent>("OnCreate", &TEventPanel::FOnCreate);
    p.Event<TUnregisteredEvent>("OnUnregistered", &TEventPanel::FOnUnregistered);
    p.Event<TDropEvent>("OnDrop", &TEventPanel::FOnDrop);
    p.Event<TPulseEvent>("OnPulse", &TEventPanel::FOnPulse);
}

VEL_PUBLISHED(TEventForm)
{
    p.Method<&TEventForm::PanelClick>("PanelClick");
    p.Method<&TEventForm::PanelKeyDown>("PanelKeyDown");
    p.Method<&TEventForm::PanelClose>("PanelClose");
    p.Method<&TEventForm::PanelQuery>("PanelQuery");
    p.Method<&TEventForm::PanelPick>("PanelPick");
}

void TEventForm::PanelClick(TObject *)
{
    CallLog() << QStringLiteral("native:PanelClick");
}

// Records the key before adding 1000, so a result shows who wrote it: 65 comes back as 1065 from
// this handler alone, and as 1013 when a script put 13 there first.
void TEventForm::PanelKeyDown(TObject *, Word &Key, TShiftState Shift)
{
    CallLog() << QStringLiteral("native:PanelKeyDown");
    KeySeen = Key;
    ShiftSeen = qint64(Shift.Bits());
    Key = Key + 1000;
}

void TEventForm::PanelClose(TObject *, TCloseAction &Action)
{
    CallLog() << QStringLiteral("native:PanelClose");
    ActionSeen = Action;
}

bool TEventForm::PanelQuery(TObject *, const QString &)
{
    CallLog() << QStringLiteral("native:PanelQuery");
    return NativeAnswer;
}

void TEventForm::PanelPick(TObject *, TComponent *&Picked)
{
    CallLog() << QStringLiteral("native:PanelPick");
    PickedSeen = Picked;
}

// ---------------------------------------------------------------- script side

TScriptSide &Script()
{
    static TScriptSide side;
    return side;
}

// Copies the arguments before Body runs, so Args keeps the incoming values even when Body writes
// through a reference. A nested call overwrites them, leaving those of the call that started last.
Variant TScriptSide::Call(const QString &Name, int Count, Variant *Params)
{
    CallLog() << QStringLiteral("script:") + Name;
    ++Calls;
    ModuleObject = CurrentModuleObject();
    Args.clear();
    ByRef.clear();
    // Params come last argument first, so counting down turns them round: with three, Params[2]
    // becomes Args[0].
    for (int i = Count - 1; i >= 0; --i) {
        Args << Params[i].Value();
        ByRef << (Params[i].RefTarget() != nullptr);
    }
    return Body ? Body(Name, Count, Params) : Variant();
}

namespace {

Variant CallScriptSide(void *Data, TBoundCall *, const QString &Name, int Count, Variant *Params)
{
    return static_cast<TScriptSide *>(Data)->Call(Name, Count, Params);
}

// The compiled "EventScript": one procedure a line; every call goes to Script().
// Names resolve as the test language's do.
class TEventScript : public TFakeScript {
public:
    HRESULT Invoke(DISPID Id, const TGUID &, LCID, uint16_t, DISPPARAMS *Params, Variant *Result, EXCEPINFO *,
                   uint32_t *) override
    {
        // Ids count from 1 in the order of the script's lines.
        if (Id < 1 || Id > Names.size())
            return DISP_E_MEMBERNOTFOUND;
        Variant r = Script().Call(Names[Id - 1], int(Params->cArgs), Params->rgvarg);
        if (Result)
            *Result = r;
        return S_OK;
    }
};

class TEventRunner : public TScriptRunner {
    VEL_CLASS(TEventRunner, TScriptRunner)
public:
    TEventRunner(TDCScripter *S, const QString &N) : TScriptRunner(S, N) {}
    IDispatch *GetScriptDispatch() override { return FScript.Get(); }
    bool ParseScript(const QString &Text) override
    {
        ComPtr<TEventScript> script(new TEventScript);
        script->Names = Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &n : script->Names)
            n = n.trimmed();
        FScript = script;
        return true;
    }
    void GetVarList(TStrings &List) override { List.Clear(); }

private:
    ComPtr<TEventScript> FScript;
};

VEL_PUBLISHED(TEventRunner) {}

} // namespace

// Keeps a plain pointer to this object, which must therefore outlive the handlers made with it.
// Two sides give the same Code and differ in Data alone.
TEventDispatcher TScriptSide::Dispatcher()
{
    TEventDispatcher d;
    d.Code = &CallScriptSide;
    d.Data = this;
    return d;
}

void RegisterEventTestKit()
{
    // The initialiser of a static local runs once, so calling this from every SetUp registers
    // nothing twice.
    static const bool done = [] {
        RegisterNativeEvent<TNotifyEvent>();
        RegisterNativeEvent<TKeyEvent>();
        RegisterNativeEvent<TCloseEvent>();
        RegisterNativeEvent<TQueryEvent>();
        RegisterNativeEvent<TPickEvent>();
        RegisterNativeEvent<TDropEvent>();
        RegisterNativeEvent<TPulseEvent>();
        RegisterClasses<TEventPanel, TEventForm, TDCScripter>();
        RegisterScriptRunner(RunnerClassOf<TEventRunner>(), QStringLiteral("evs"), QStringLiteral("EventScript"));
        return true;
    }();
    (void)done;
}

// The caller frees the form, which owns the panel.
TNamedForm MakeNamedForm()
{
    auto *form = new TEventForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    auto *panel = new TEventPanel(form);
    panel->SetName(QStringLiteral("Panel1"));
    panel->FOnClick = NamedMethod(QStringLiteral("PanelClick"), form);
    panel->FOnKeyDown = NamedMethod(QStringLiteral("PanelKeyDown"), form);
    return {form, panel};
}

} // namespace vel::test
