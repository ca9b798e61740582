// Generated event handlers on one component: arguments to the script and var
// parameters back, chaining to the handler they replaced, where names come
// from, unregistered types, stacking and restoring, and the live list.
#include "test_event_kit.h"
#include "engine/registry/CompWrapper.h"
#include "engine/registry/VarConv.h"
#include <memory>

namespace vel::test {

namespace {

// Upcasts so that both sides of an EXPECT_EQ have the same pointer type as VarToObject,
// ModuleObject and the Data half of a method.
TObject *AsObject(TComponent *c)
{
    return c;
}

// Form and panel, freed with the test.
struct TPanelOnForm {
    // The order of the two members matters: Panel's initialiser reads Form, so Form has to be
    // declared first. Panel stays a raw pointer because the form owns it, and the deleter goes
    // through Free() as the other components here do.
    std::unique_ptr<TEventForm, void (*)(TEventForm *)> Form{new TEventForm(nullptr), [](TEventForm *f) { f->Free(); }};
    TEventPanel *Panel = new TEventPanel(Form.get());
};

// The script's key handler calls the panel's KeyDown again for key 1 (its answer lands in
// inner) and gives back key * 10; the inner call removes the handlers first when asked.
void ReenterKeyDownOnce(TEventPanel *panel, Word &inner, bool removeInInner)
{
    // Body stays in Script() after this function returns, and inner is captured by reference, so
    // the caller's Word must outlive the calls. KeyDown(1) fires KeyDown(2) from inside the
    // script; the inner call writes 20 and the outer one then writes 10.
    Script().Body = [=, &inner](const QString &, int, Variant *Params) {
        const int key = Params[1].Value().AsInteger();
        if (key == 1)
            inner = panel->KeyDown(2, {});
        else if (removeInInner)
            RestoreEventHandlers(panel);
        // Runs after the nested call has returned, so it also checks that the outer Params still
        // refer to the outer key.
        Params[1].AssignThroughRef(Variant(key * 10));
        return Variant();
    };
}

// What the script sees for each shape and writes back; CallExisting off and on.
class EventShapes : public EventLinkTest, public ::testing::WithParamInterface<bool> {};

// The sender is passed by value, and while the script runs the current module object is the form,
// which is the object half of the method that was replaced.
TEST_P(EventShapes, NotifyPassesTheSenderAndChainsAfterTheScript)
{
    const bool chain = GetParam();
    TPanelOnForm f;
    const TMethod native = TNotifyEvent::Bind<&TEventForm::PanelClick>(f.Form.get());
    f.Panel->FOnClick = native;
    ASSERT_TRUE(CreateEventHandler(f.Panel, QStringLiteral("OnClick"), Script().Dispatcher(), chain,
                                   QStringLiteral("ScriptClick")));
    EXPECT_TRUE(IsEventCode(f.Panel->FOnClick.Code.get()));
    EXPECT_EQ(f.Panel->FOnClick.Data, AsObject(f.Form.get())) << "the object half stays";

    f.Panel->Click();
    EXPECT_EQ(CallLog(), chain ? QStringList({"script:ScriptClick", "native:PanelClick"})
                               : QStringList({"script:ScriptClick"}));
    ASSERT_EQ(Script().Args.size(), 1);
    EXPECT_EQ(VarToObject(Script().Args[0]), AsObject(f.Panel));
    EXPECT_FALSE(Script().ByRef[0]);
    EXPECT_EQ(Script().ModuleObject, AsObject(f.Form.get()));

    // Compares code and object together, so a restore that brought back just one half would fail
    // here.
    RestoreOldEvent(f.Panel, GetPropInfo(f.Panel, QStringLiteral("OnClick")));
    EXPECT_EQ(f.Panel->FOnClick, native);
}

// The script turns 65 into 13. Chained, the native handler then sees 13 and adds 1000, so the
// caller gets 1013. Unchained it never runs: KeySeen keeps its initial 0 and the caller gets 13.
TEST_P(EventShapes, VarWordReachesTheCallerAndThePreviousHandlerChanged)
{
    const bool chain = GetParam();
    TPanelOnForm f;
    f.Panel->FOnKeyDown = TKeyEvent::Bind<&TEventForm::PanelKeyDown>(f.Form.get());
    Script().Body = [](const QString &, int Count, Variant *Params) {
        EXPECT_EQ(Count, 3);
        Params[1].AssignThroughRef(Variant(13));  // Key; Params[0] is Shift, Params[2] Sender
        return Variant();
    };
    CreateEventHandler(f.Panel, QStringLiteral("OnKeyDown"), Script().Dispatcher(), chain, QStringLiteral("K"));

    const Word key = f.Panel->KeyDown(65, TShiftState{ssShift, ssCtrl});
    ASSERT_EQ(Script().Args.size(), 3);
    EXPECT_EQ(Script().Args[1].AsInteger(), 65);
    // Args and ByRef run first argument first while Params run last first; Key has index 1 in both
    // because it is the middle one of three.
    EXPECT_EQ(Script().ByRef, QList<bool>({false, true, false}));
    // A set reaches the script as an integer with one bit for each element it contains.
    EXPECT_EQ(Script().Args[2].AsInteger(), (1 << ssShift) | (1 << ssCtrl));
    if (chain) {
        EXPECT_EQ(f.Form->KeySeen, 13);
        EXPECT_EQ(f.Form->ShiftSeen, (1 << ssShift) | (1 << ssCtrl));
        EXPECT_EQ(key, 1013) << "the previous handler's write wins";
    } else {
        EXPECT_EQ(f.Form->KeySeen, 0);
        EXPECT_EQ(key, 13);
    }
    RestoreOldEvent(f.Panel, GetPropInfo(f.Panel, QStringLiteral("OnKeyDown")));
}

// With two parameters the action is Params[0] and the sender Params[1]. The native handler leaves
// the action alone, so the caller gets caFree either way, and ActionSeen tells whether that
// handler ran: it stays -1 when it did not.
TEST_P(EventShapes, VarEnumerationIsWrittenBack)
{
    const bool chain = GetParam();
    TPanelOnForm f;
    f.Panel->FOnClose = TCloseEvent::Bind<&TEventForm::PanelClose>(f.Form.get());
    Script().Body = [](const QString &, int, Variant *Params) {
        EXPECT_EQ(Params[0].Value().AsInteger(), int(caHide));
        Params[0].AssignThroughRef(Variant(int(caFree)));
        return Variant();
    };
    CreateEventHandler(f.Panel, QStringLiteral("OnClose"), Script().Dispatcher(), chain, QStringLiteral("C"));
    EXPECT_EQ(f.Panel->Close(caHide), caFree);
    EXPECT_EQ(f.Form->ActionSeen, chain ? int(caFree) : -1);
    RestoreOldEvent(f.Panel, GetPropInfo(f.Panel, QStringLiteral("OnClose")));
}

// The script answers true and the native handler false, so the result tells whose answer was kept.
// Chained, the native handler runs last and its false replaces the script's true.
TEST_P(EventShapes, FunctionResultIsTheScriptsUnlessChained)
{
    const bool chain = GetParam();
    TPanelOnForm f;
    f.Panel->FOnQuery = TQueryEvent::Bind<&TEventForm::PanelQuery>(f.Form.get());
    f.Form->NativeAnswer = false;
    Script().Body = [](const QString &, int, Variant *) { return Variant(true); };
    CreateEventHandler(f.Panel, QStringLiteral("OnQuery"), Script().Dispatcher(), chain, QStringLiteral("Q"));
    EXPECT_EQ(f.Panel->Query(QStringLiteral("abc")), !chain);
    // Args.value(1) gives an empty Variant when there are too few arguments, so a short list fails
    // the comparison instead of indexing out of range.
    EXPECT_EQ(Script().Args.value(1), Variant(QStringLiteral("abc")));
    RestoreOldEvent(f.Panel, GetPropInfo(f.Panel, QStringLiteral("OnQuery")));
}

// The panel passes null in and must get back the very pointer the script assigned, not some
// wrapper of it. Args still shows null afterwards, because it was filled before Body wrote.
TEST_P(EventShapes, VarObjectIsWrittenBackAsTheComponentItself)
{
    const bool chain = GetParam();
    TPanelOnForm f;
    auto *other = new TEventPanel(f.Form.get());
    f.Panel->FOnPick = TPickEvent::Bind<&TEventForm::PanelPick>(f.Form.get());
    Script().Body = [other](const QString &, int, Variant *Params) {
        Params[0].AssignThroughRef(VarFromObject(other));
        return Variant();
    };
    CreateEventHandler(f.Panel, QStringLiteral("OnPick"), Script().Dispatcher(), chain, QStringLiteral("P"));
    EXPECT_EQ(f.Panel->Pick(nullptr), other);
    EXPECT_EQ(VarToObject(Script().Args.value(1)), nullptr);
    EXPECT_EQ(f.Form->PickedSeen, chain ? other : nullptr);
    RestoreOldEvent(f.Panel, GetPropInfo(f.Panel, QStringLiteral("OnPick")));
}

// Body is unset here, so the script side returns an empty Variant, which a bool event must turn
// into false. There is no previous handler, so chaining changes nothing; Calls shows that the
// false did come from a script call.
TEST_P(EventShapes, ProcedureWithoutResultGivesTheEmptyResult)
{
    TPanelOnForm f;
    CreateEventHandler(f.Panel, QStringLiteral("OnQuery"), Script().Dispatcher(), GetParam(), QStringLiteral("Q"));
    EXPECT_FALSE(f.Panel->Query(QStringLiteral("abc")));
    EXPECT_EQ(Script().Calls, 1);
    RestoreEventHandlers(f.Panel);
}

INSTANTIATE_TEST_SUITE_P(CallExisting, EventShapes, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "On" : "Off"; });

} // namespace

// CreateEvent gets no procedure name and has to take it from the method already in the property.
// That needs both a published name and an object: a closure has no such name, and a bare name with
// a null object is not enough.
TEST_F(EventLinkTest, WithoutAProcedureNameThePreviousHandlersPublishedNameIsCalled)
{
    TPanelOnForm f;
    struct TCase {
        const char *What;
        TMethod Previous;
        QString Expected;  // empty: no handler is made
    } cases[] = {
        {"name kept from a stream", NamedMethod(QStringLiteral("PanelClick"), f.Form.get()), "PanelClick"},
        {"published method", TNotifyEvent::Bind<&TEventForm::PanelClick>(f.Form.get()), "PanelClick"},
        {"closure without a name", TNotifyEvent::FromFunction([](TObject *) {}, f.Form.get()), ""},
        {"name without an object", NamedMethod(QStringLiteral("PanelClick"), nullptr), ""},
        {"no handler", TMethod(), ""},
    };
    const TPropInfo *onClick = GetPropInfo(f.Panel, QStringLiteral("OnClick"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        f.Panel->FOnClick = c.Previous;
        const TEventHandlerPtr h = CreateEvent(f.Panel, onClick, Script().Dispatcher(), true);
        EXPECT_EQ(h ? h->ScriptMethodName() : QString(), c.Expected);
        if (!h) {
            // When no handler is made, the property must keep exactly what it held.
            EXPECT_EQ(f.Panel->FOnClick, c.Previous);
            continue;
        }
        // A generated handler has no published name: nothing stacks on it by name.
        EXPECT_FALSE(CreateEvent(f.Panel, onClick, Script().Dispatcher(), true));
        // Takes the handler off before the next case overwrites the property; TearDown also
        // expects the number of live handlers to be back where it started.
        RestoreOldEvent(f.Panel, onClick);
        EXPECT_EQ(f.Panel->FOnClick, c.Previous);
    }
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty());
}

// The refusal is the same in both passes: no handler, and the property stays unassigned. The
// global flag decides only whether a message is shown, and TearDown sets it back to true for the
// tests that follow.
TEST_F(EventLinkTest, UnregisteredEventTypeBindsNothingAndWarnsOnlyWhenAsked)
{
    TPanelOnForm f;
    for (const bool warn : {true, false}) {
        SCOPED_TRACE(warn);
        // The list of messages adds up, so without this the second pass would still count the one
        // from the first.
        TDialogService::Instance().ClearAsked();
        DCShowWarnIfNoEventType = warn;
        EXPECT_FALSE(CreateEventHandler(f.Panel, QStringLiteral("OnUnregistered"), Script().Dispatcher(), true,
                                        QStringLiteral("Proc")));
        EXPECT_FALSE(f.Panel->FOnUnregistered);
        const auto &asked = TDialogService::Instance().Asked();
        ASSERT_EQ(asked.size(), warn ? 1 : 0);
        if (warn) {
            EXPECT_EQ(asked[0].Request.Text,
                      QStringLiteral("Event TUnregisteredEvent is not registered with RegisterEvent"));
        }
    }
}

// Three ways to name no event: a null component, a property that is not an event, and a name that
// does not exist. Each gives a null handler without a message, although SetUp has left warnings
// on.
TEST_F(EventLinkTest, NoHandlerForAMissingPropertyOrObject)
{
    TPanelOnForm f;
    EXPECT_FALSE(CreateEventHandler(nullptr, QStringLiteral("OnClick"), Script().Dispatcher(), true, QStringLiteral("P")));
    EXPECT_FALSE(CreateEventHandler(f.Panel, QStringLiteral("Name"), Script().Dispatcher(), true, QStringLiteral("P")));
    EXPECT_FALSE(CreateEventHandler(f.Panel, QStringLiteral("OnNothing"), Script().Dispatcher(), true, QStringLiteral("P")));
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty());
}

// Each new handler remembers the code it replaced, which forms a chain: Upper, then Lower, then
// the native method. The log follows it from the top, and GetOldEventCode steps down one link at a
// time.
TEST_F(EventLinkTest, StackedHandlersRestoreTopFirstAndCanLeaveFromTheMiddle)
{
    TPanelOnForm f;
    const TPropInfo *onClick = GetPropInfo(f.Panel, QStringLiteral("OnClick"));
    const TMethod native = TNotifyEvent::Bind<&TEventForm::PanelClick>(f.Form.get());
    f.Panel->FOnClick = native;
    const TEventHandlerPtr lower = CreateEventHandler(f.Panel, QStringLiteral("OnClick"), Script().Dispatcher(), true,
                                                      QStringLiteral("Lower"));
    const TEventHandlerPtr upper = CreateEventHandler(f.Panel, QStringLiteral("OnClick"), Script().Dispatcher(), true,
                                                      QStringLiteral("Upper"));
    f.Panel->Click();
    EXPECT_EQ(CallLog(), QStringList({"script:Upper", "script:Lower", "native:PanelClick"}));
    EXPECT_EQ(GetOldEventCode(upper.get()), lower);
    EXPECT_EQ(GetOldEventCode(lower.get()), native.Code);

    // Marks the handler as belonging to an item. RestoreOldEvent then passes it over, while
    // RestoreOldEventHandler takes it off regardless.
    upper->SetItemInstalled(true);
    RestoreOldEvent(f.Panel, onClick);
    EXPECT_EQ(f.Panel->FOnClick.Code, upper) << "an item's handler stays without force";
    RestoreOldEventHandler(f.Panel, onClick);
    EXPECT_EQ(f.Panel->FOnClick.Code, lower);
    // The local upper still holds the pointer, so the false answer comes from the handler having
    // been taken out of use, not from the pointer being gone.
    EXPECT_FALSE(IsEventCode(upper.get()));

    // Taken out from under another handler: the one above chains past it.
    const TEventHandlerPtr top = CreateEventHandler(f.Panel, QStringLiteral("OnClick"), Script().Dispatcher(), true,
                                                    QStringLiteral("Top"));
    // At this point the chain is Top, Lower, native. Removing Lower must link Top straight to the
    // native method, or the next click would still log script:Lower.
    RemoveEventHandler(lower);
    CallLog().clear();
    f.Panel->Click();
    EXPECT_EQ(CallLog(), QStringList({"script:Top", "native:PanelClick"}));
    RemoveEventHandler(top);
    EXPECT_EQ(f.Panel->FOnClick, native);
}

// Asking about or freeing a foreign code, or null, must be harmless: the queries answer false or
// null, and the number of live handlers does not move.
TEST_F(EventLinkTest, CodesThatAreNotGeneratedHandlersAreLeftAlone)
{
    const TMethod native = TNotifyEvent::FromFunction([](TObject *) {});
    EXPECT_FALSE(IsEventCode(native.Code.get()));
    EXPECT_FALSE(IsEventCode(nullptr));
    EXPECT_EQ(GetOldEventCode(native.Code.get()), nullptr);
    FreeEventCode(native.Code.get());
    FreeEventCode(nullptr);
    EXPECT_EQ(EventCodeCount(), Codes);
}

TEST_F(EventLinkTest, AssignAndRestoreByDispatcherCompareItsObjectToo)
{
    TNamedForm named = MakeNamedForm();
    std::unique_ptr<TEventForm, void (*)(TEventForm *)> hold(named.Form, [](TEventForm *f) { f->Free(); });
    TEventPanel *panel = named.Panel;
    // Saved before any handler is made, so the end of the test can check that names and objects
    // come back unchanged.
    const TMethod click = panel->FOnClick, key = panel->FOnKeyDown;

    AssignEventHandlers(panel, Script().Dispatcher(), true);
    EXPECT_EQ(EventCodeCount(), Codes + 2) << "only the events that have a named handler";
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty()) << "events without a handler are not looked up";
    // Only the script logs, because the method underneath is a kept name and not a bound native
    // handler.
    panel->Click();
    EXPECT_EQ(CallLog(), QStringList({"script:PanelClick"}));

    // Its dispatcher has the same Code as Script()'s but another Data. A restore that compared
    // Code alone would remove both handlers here, and the count would drop to Codes.
    TScriptSide otherRunner;  // the same code on another object
    RestoreDispatcherHandlers(panel, otherRunner.Dispatcher());
    EXPECT_EQ(EventCodeCount(), Codes + 2);
    RestoreDispatcherHandlers(panel, Script().Dispatcher());
    EXPECT_EQ(panel->FOnClick, click);
    EXPECT_EQ(panel->FOnKeyDown, key);
}

// Events whose parameters are all values, of no and of several parameters: each argument
// reaches the script in its place, and an object argument never gets the wrapper of
// another one (the handler remembers the wrapper it made last).
TEST_F(EventLinkTest, ValueParametersOfEveryCountReachTheScriptInOrder)
{
    TPanelOnForm f;
    auto *source = new TEventPanel(f.Form.get());
    ASSERT_TRUE(CreateEventHandler(f.Panel, QStringLiteral("OnDrop"), Script().Dispatcher(), false, QStringLiteral("D")));
    ASSERT_TRUE(CreateEventHandler(f.Panel, QStringLiteral("OnPulse"), Script().Dispatcher(), false, QStringLiteral("P")));
    const struct {
        TObject *Source;
        int X, Y;
    } drops[] = {{source, 3, 4}, {f.Panel, 5, 6}, {source, 7, 8}, {nullptr, 9, 10}, {source, 11, 12}};
    // The order of the rows is deliberate. The source changes from call to call, equals the sender
    // in the second row and is null in the fourth, so a remembered wrapper used for the wrong
    // object would show up as a wrong argument.
    for (const auto &d : drops) {
        f.Panel->Drop(d.Source, d.X, d.Y);
        ASSERT_EQ(Script().Args.size(), 4);
        EXPECT_EQ(VarToObject(Script().Args[0]), AsObject(f.Panel));
        EXPECT_EQ(VarToObject(Script().Args[1]), d.Source);
        EXPECT_EQ(Script().Args[2].AsInteger(), d.X);
        EXPECT_EQ(Script().Args[3].AsInteger(), d.Y);
        EXPECT_EQ(Script().ByRef, QList<bool>({false, false, false, false}));
    }
    // An event without parameters must leave Args empty, with nothing left over from the four
    // arguments of the last drop.
    f.Panel->Pulse();
    EXPECT_TRUE(Script().Args.isEmpty());
    EXPECT_EQ(CallLog(), QStringList({"script:D", "script:D", "script:D", "script:D", "script:D", "script:P"}));
    RestoreEventHandlers(f.Panel);
}

// The inner call must not disturb the outer one's arguments: key 2 gives 20 and key 1 still gives
// 10. Nothing is added to either, since the method underneath is only a name and there is no
// native code to chain to.
TEST_F(EventLinkTest, ReenteredHandlerKeepsEachCallsArgumentsAndModuleObject)
{
    TPanelOnForm f;
    f.Panel->FOnKeyDown = NamedMethod(QStringLiteral("PanelKeyDown"), f.Form.get());
    Word inner = 0;
    ReenterKeyDownOnce(f.Panel, inner, false);
    CreateEvent(f.Panel, GetPropInfo(f.Panel, QStringLiteral("OnKeyDown")), Script().Dispatcher(), true);
    TEventPanel outsider(nullptr);
    // Set to something other than the form, so that a handler which cleared the module object or
    // left the form there would be noticed.
    SetCurrentModuleObject(&outsider);
    EXPECT_EQ(f.Panel->KeyDown(1, {}), 10);
    EXPECT_EQ(inner, 20);
    EXPECT_EQ(CurrentModuleObject(), AsObject(&outsider)) << "the caller's module object comes back";
    // outsider is a local, so the global must let go of it before the test returns.
    SetCurrentModuleObject(nullptr);
    RestoreEventHandlers(f.Panel);
}

// RestoreEventHandlers takes off the very handler that is running. The call must still finish with
// it: the script's 3 is written back, the native handler sees 3 and adds 1000, and the caller gets
// 1003. By then the property holds the native method again.
TEST_F(EventLinkTest, ScriptThatRemovesItsOwnHandlerWhileItRunsStillChains)
{
    TPanelOnForm f;
    f.Panel->FOnKeyDown = TKeyEvent::Bind<&TEventForm::PanelKeyDown>(f.Form.get());
    TEventPanel *panel = f.Panel;
    Script().Body = [panel](const QString &, int, Variant *Params) {
        RestoreEventHandlers(panel);
        Params[1].AssignThroughRef(Variant(3));
        return Variant();
    };
    CreateEventHandler(f.Panel, QStringLiteral("OnKeyDown"), Script().Dispatcher(), true, QStringLiteral("K"));
    EXPECT_EQ(f.Panel->KeyDown(1, {}), 1003);
    EXPECT_EQ(f.Form->KeySeen, 3);
    EXPECT_FALSE(IsEventCode(f.Panel->FOnKeyDown.Code.get()));
}

// The handler goes in the inner of two calls of it: both calls finish on it, and it is freed once.
TEST_F(EventLinkTest, HandlerRemovedInsideItsReenteredCallOutlivesBothCalls)
{
    TPanelOnForm f;
    f.Panel->FOnKeyDown = TKeyEvent::Bind<&TEventForm::PanelKeyDown>(f.Form.get());
    Word inner = 0;
    ReenterKeyDownOnce(f.Panel, inner, true);
    CreateEventHandler(f.Panel, QStringLiteral("OnKeyDown"), Script().Dispatcher(), true, QStringLiteral("K"));
    // The inner call removes the handler, writes 20 and chains to get 1020. The outer call then
    // goes on with the same handler, writes 10 and chains to get 1010, so the handler has to stay
    // alive until the outermost call is done.
    EXPECT_EQ(f.Panel->KeyDown(1, {}), 1010);
    EXPECT_EQ(inner, 1020);
    EXPECT_FALSE(IsEventCode(f.Panel->FOnKeyDown.Code.get()));
    EXPECT_EQ(f.Panel->KeyDown(7, {}), 1007) << "the native handler alone is left";
}

// The script writes 99 and then throws. The caller's key must still be 5, so a write through the
// reference may not reach it until the script has succeeded. KeySeen stays 0 because a failed
// script does not chain.
TEST_F(EventLinkTest, ScriptFailureLeavesTheVariablesAsTheyWere)
{
    TPanelOnForm f;
    f.Panel->FOnKeyDown = TKeyEvent::Bind<&TEventForm::PanelKeyDown>(f.Form.get());
    Script().Body = [](const QString &, int, Variant *Params) -> Variant {
        Params[1].AssignThroughRef(Variant(99));
        throw EInvalidOperation(QStringLiteral("script failed"));
    };
    CreateEventHandler(f.Panel, QStringLiteral("OnKeyDown"), Script().Dispatcher(), true, QStringLiteral("K"));
    Word key = 5;
    // Fires the event directly, because the panel's KeyDown works on its own copy of the key and
    // the exception would take that copy with it.
    EXPECT_THROW(TKeyEvent::Call(f.Panel->FOnKeyDown, f.Panel, key, TShiftState{}), EInvalidOperation);
    EXPECT_EQ(key, 5);
    EXPECT_EQ(f.Form->KeySeen, 0);
    RestoreEventHandlers(f.Panel);
}

// Freeing the panel alone must drop both of its handlers, without any call to unhook them.
TEST_F(EventLinkTest, HandlersOfADestroyedComponentGoWithIt)
{
    TNamedForm named = MakeNamedForm();
    auto *scripter = new TDCScripter(nullptr);
    HookAllEvents(named.Form, scripter);
    EXPECT_EQ(EventCodeCount(), Codes + 2);
    EXPECT_TRUE(EventRestorer()->Contains(named.Panel));
    named.Panel->Free();
    EXPECT_EQ(EventCodeCount(), Codes);
    // Unhooking after the panel has gone must cope with a form whose hooked component no longer
    // exists.
    UnhookAllEvents(named.Form);
    named.Form->Free();
    scripter->Free();
}

// Only the form is passed in, yet the handlers sit on the panel it owns, so hooking and unhooking
// both have to walk the owned components. Afterwards the method equals the saved one and the
// restorer has no record of the panel.
TEST_F(EventLinkTest, UnhookAllRestoresEveryOwnedComponent)
{
    TNamedForm named = MakeNamedForm();
    auto *scripter = new TDCScripter(nullptr);
    const TMethod click = named.Panel->FOnClick;
    HookAllEvents(named.Form, scripter);
    EXPECT_NE(named.Panel->FOnClick, click);
    UnhookAllEvents(named.Form);
    EXPECT_EQ(named.Panel->FOnClick, click);
    EXPECT_FALSE(EventRestorer()->Contains(named.Panel));
    named.Form->Free();
    scripter->Free();
}

} // namespace vel::test
