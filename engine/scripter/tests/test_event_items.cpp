// A script component's event items and the binding of its module to its
// runner: hooking and unhooking with the scripter's state, the designer's
// operations, components that go away, stored items, and stacked bindings.
#include "test_event_kit.h"
#include "engine/registry/VarConv.h"
#include "engine/scripter/DCOleControl.h"
#include "platform/vcl/Filer.h"
#include "engine/scripter/tests/ScriptText.h"

namespace vel::test {

namespace {

class EventItemTest : public EventLinkTest {
protected:
    void SetUp() override
    {
        EventLinkTest::SetUp();
        TNamedForm named = MakeNamedForm();
        Form = named.Form;
        Panel = named.Panel;
        S = NewScripter();
    }
    void TearDown() override
    {
        // Scripters are freed while the form still exists, because their items are hooked into its
        // components. A test that frees the form itself must set Form to null, or it is freed
        // twice.
        for (TDCScripter *s : Scripters)
            s->Free();
        if (Form)
            Form->Free();
        EventLinkTest::TearDown();
    }
    // The default text names the procedures the tests bind to. The scripter goes on the list that
    // TearDown frees, so a test that gives it another owner must take it off again.
    TDCScripter *NewScripter(const QString &Procs = QStringLiteral("ScriptKey\nScriptClose\nScriptA\nScriptB\n"
                                                                   "ScriptC\nPanelClick\nPanelKeyDown\nItemClick"))
    {
        auto *s = new TDCScripter(nullptr);
        s->SetLanguage(QStringLiteral("EventScript"));
        SetScriptText(s, Procs);
        Scripters << s;
        return s;
    }
    TEventItem *Item(int i) const { return S->Events()->GetItem(i); }

    TEventForm *Form = nullptr;
    TEventPanel *Panel = nullptr;
    TDCScripter *S = nullptr;
    QList<TDCScripter *> Scripters;
};

} // namespace

TEST_F(EventItemTest, ItemCallsTheProcedureThenThePreviousHandlerWithTheScriptsValue)
{
    Panel->FOnKeyDown = TKeyEvent::Bind<&TEventForm::PanelKeyDown>(Form);
    // The handler's key is passed by reference: 65 goes in, the script stores 7, and the native
    // handler called afterwards has to see the 7.
    Script().Body = [](const QString &, int, Variant *Params) {
        Params[1].AssignThroughRef(Variant(7));
        return Variant();
    };
    S->CreateEvent(Panel, QStringLiteral("OnKeyDown"), QStringLiteral("ScriptKey"), true);
    S->CreateEvent(Panel, QStringLiteral("onkeydown"), QStringLiteral("SCRIPTKEY"), true);
    ASSERT_EQ(S->Events()->Count(), 1) << "the same binding in other letter case is one item";
    // Event and procedure names are kept in upper case, which is how a binding is recognised
    // whatever its spelling. The call log still shows the name as the script declares it.
    EXPECT_EQ(Item(0)->Event(), QStringLiteral("ONKEYDOWN"));
    EXPECT_EQ(Item(0)->ScriptMethod(), QStringLiteral("SCRIPTKEY"));
    EXPECT_TRUE(Item(0)->Hooked());
    EXPECT_EQ(Item(0)->GetScripter(), S);

    EXPECT_EQ(Panel->KeyDown(65, {}), 1007);
    EXPECT_EQ(CallLog(), QStringList({"script:ScriptKey", "native:PanelKeyDown"}));
    EXPECT_EQ(Form->KeySeen, 7);

    CallLog().clear();
    Script().Body = nullptr;
    S->CreateEvent(Panel, QStringLiteral("OnClose"), QStringLiteral("ScriptClose"), false);
    // A null component adds no item, so the count stays at two: the key item and the close item.
    S->CreateEvent(nullptr, QStringLiteral("OnClose"), QStringLiteral("ScriptClose"), false);
    EXPECT_EQ(S->Events()->Count(), 2);
    EXPECT_EQ(Panel->Close(caHide), caHide);
    EXPECT_EQ(CallLog(), QStringList({"script:ScriptClose"}));
}

TEST_F(EventItemTest, CallExistingOffAndTheCreationEventNeverChain)
{
    struct TCase {
        const char *Event;
        bool CallExisting;
        QStringList Log;
    } cases[] = {
        {"OnClick", false, {"script:ScriptA"}},
        {"OnClick", true, {"script:ScriptA", "native:PanelClick"}},
        {"OnCreate", true, {"script:ScriptA"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Event);
        CallLog().clear();
        // Both events get a native handler again in each round, so the missing native call in the
        // OnCreate case is due to the event and not to an empty field.
        Panel->FOnClick = TNotifyEvent::Bind<&TEventForm::PanelClick>(Form);
        Panel->FOnCreate = TNotifyEvent::Bind<&TEventForm::PanelClick>(Form);
        S->CreateEvent(Panel, QString::fromLatin1(c.Event), QStringLiteral("ScriptA"), c.CallExisting);
        TNotifyEvent::Call(QLatin1String(c.Event) == QLatin1String("OnClick") ? Panel->FOnClick : Panel->FOnCreate,
                           Panel);
        EXPECT_EQ(CallLog(), c.Log);
        // Renaming to an empty name deletes the item, so that the next case starts with none.
        S->RenameEvent(QStringLiteral("ScriptA"), QString());
        EXPECT_EQ(S->Events()->Count(), 0);
    }
}

TEST_F(EventItemTest, RenameMovesOrDeletesEveryItemOfTheProcedure)
{
    const TMethod close = TCloseEvent::Bind<&TEventForm::PanelClose>(Form);
    Panel->FOnClose = close;
    S->CreateEvent(Panel, QStringLiteral("OnClick"), QStringLiteral("ScriptA"), true);
    S->CreateEvent(Panel, QStringLiteral("OnClose"), QStringLiteral("ScriptA"), true);
    S->CreateEvent(Panel, QStringLiteral("OnKeyDown"), QStringLiteral("ScriptB"), true);

    // Both items of ScriptA move, although the name is given in other letter case. The click logs
    // no native call because the panel's own OnClick is a named handler without code behind it.
    S->RenameEvent(QStringLiteral("scripta"), QStringLiteral("ScriptC"));
    Panel->Click();
    EXPECT_EQ(CallLog(), QStringList({"script:ScriptC"}));

    S->RenameEvent(QStringLiteral("SCRIPTC"), QString());
    ASSERT_EQ(S->Events()->Count(), 1);
    // The item of ScriptB belongs to another procedure and must survive the deletion of the two
    // ScriptC items.
    EXPECT_EQ(Item(0)->ScriptMethod(), QStringLiteral("SCRIPTB"));
    EXPECT_EQ(Panel->FOnClose, close) << "a deleted item takes its handler with it";
    EXPECT_EQ(Panel->FOnClick.Code, NamedMethodCode(QStringLiteral("PanelClick")));
}

TEST_F(EventItemTest, EventDeletedDropsItemsWhoseEventIsEmpty)
{
    S->CreateEvent(Panel, QStringLiteral("OnQuery"), QStringLiteral("ScriptA"), true);   // nothing there before
    S->CreateEvent(Panel, QStringLiteral("OnClick"), QStringLiteral("ScriptB"), true);   // a named handler
    S->EventDeleted(QString());
    EXPECT_EQ(S->Events()->Count(), 2) << "hooked items fill their event";
    // Designing unhooks the items, so the events show what was there before: OnQuery is empty
    // again and OnClick has its named handler back. That is why the next call drops the first item
    // and keeps the second.
    S->BeginDesign();
    EXPECT_FALSE(Panel->FOnQuery);
    S->EventDeleted(QString());
    ASSERT_EQ(S->Events()->Count(), 1);
    EXPECT_EQ(Item(0)->Event(), QStringLiteral("ONCLICK"));
    S->EndDesign();
}

TEST_F(EventItemTest, ItemsFollowLinkEventsAndDesigning)
{
    const TMethod click = Panel->FOnClick;
    S->CreateEvent(Panel, QStringLiteral("OnClick"), QStringLiteral("ScriptA"), true);
    // The steps build on one another, so their order matters: hooking is tried between BeginDesign
    // and EndDesign, and an item without a procedure comes last.
    struct TStep {
        const char *What;
        std::function<void()> Do;
        bool Hooked;
    } steps[] = {
        {"LinkEvents off", [&] { S->SetLinkEvents(false); }, false},
        {"LinkEvents on", [&] { S->SetLinkEvents(true); }, true},
        {"BeginDesign", [&] { S->BeginDesign(); }, false},
        {"hook while designed", [&] { S->HookEvents(); }, false},
        {"EndDesign", [&] { S->EndDesign(); }, true},
        {"another procedure", [&] { Item(0)->SetScriptMethod(QStringLiteral("ScriptB")); }, true},
        {"no procedure", [&] { Item(0)->SetScriptMethod(QString()); }, false},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        EXPECT_EQ(Item(0)->Hooked(), step.Hooked);
        // The event field is checked beside the item's own flag, as the two could drift apart.
        EXPECT_EQ(IsEventCode(Panel->FOnClick.Code.get()), step.Hooked);
        if (!step.Hooked) {
            EXPECT_EQ(Panel->FOnClick, click);
        }
    }
    // An item that lost its procedure stays in the collection, and giving it one hooks it again
    // without a call to HookEvents.
    Item(0)->SetScriptMethod(QStringLiteral("ScriptB"));
    CallLog().clear();
    Panel->Click();
    EXPECT_EQ(CallLog(), QStringList({"script:ScriptB"})) << "the named handler does nothing itself";
}

TEST_F(EventItemTest, ComponentThatGoesAwayIsLetGoWithoutBeingTouched)
{
    auto *loose = new TEventPanel(nullptr);  // watched: it has no owner
    S->CreateEvent(loose, QStringLiteral("OnClick"), QStringLiteral("ScriptA"), true);
    S->CreateEvent(Panel, QStringLiteral("OnClick"), QStringLiteral("ScriptB"), true);  // owned: not watched
    ASSERT_TRUE(Item(0)->Hooked());
    // Freeing the component clears the item's reference at once and marks it unhooked; the second
    // item keeps its place at index 1.
    loose->Free();
    EXPECT_EQ(Item(0)->Component(), nullptr);
    EXPECT_FALSE(Item(0)->Hooked());

    // The form owns Panel and frees it too. Clearing Form keeps TearDown from freeing it again.
    Form->Free();
    Form = nullptr;
    EXPECT_EQ(Item(1)->Component(), nullptr);
    // The panel no longer exists here, so unhooking may change the item's state but must not write
    // an event back.
    S->SetLinkEvents(false);  // unhooks an item whose component is gone
    EXPECT_FALSE(Item(1)->Hooked());
}

TEST_F(EventItemTest, SettingEventsCopiesTheItemsWhichHookForTheirOwnScripter)
{
    Panel->FOnClick = TNotifyEvent::Bind<&TEventForm::PanelClick>(Form);
    S->CreateEvent(Panel, QStringLiteral("OnClick"), QStringLiteral("ScriptA"), true);
    TDCScripter *copy = NewScripter(QStringLiteral("ScriptA"));
    copy->SetEvents(S->Events());
    ASSERT_EQ(copy->Events()->Count(), 1);
    EXPECT_EQ(copy->Events()->GetItem(0)->GetScripter(), copy);
    EXPECT_TRUE(copy->Events()->GetItem(0)->Hooked());
    Panel->Click();
    // The copy hooked last, so it sits on top: its ScriptA runs first, then the handler it
    // replaced, which is the first scripter's item, and at the end the native handler.
    EXPECT_EQ(CallLog(), QStringList({"script:ScriptA", "script:ScriptA", "native:PanelClick"}));
    EXPECT_EQ(FindEventCode(Panel->FOnClick.Code.get())->Dispatcher(), ScripterDispatcher(copy));

    // Null clears the collection, and removing the top item uncovers the first scripter's handler
    // again.
    copy->SetEvents(nullptr);
    EXPECT_EQ(copy->Events()->Count(), 0);
    EXPECT_EQ(FindEventCode(Panel->FOnClick.Code.get())->Dispatcher(), ScripterDispatcher(S));
}

TEST_F(EventItemTest, ItemsAreStoredWithTheScripterAndHookedOnceRead)
{
    // The copy is looked up by this name after reading.
    S->SetName(QStringLiteral("Scripter1"));
    // From here on the form owns the scripter, so it must leave the list or TearDown would free it
    // a second time.
    Scripters.removeOne(S);
    Form->InsertComponent(S);
    S->CreateEvent(Panel, QStringLiteral("OnKeyDown"), QStringLiteral("ScriptKey"), false);
    const QByteArray bytes = ComponentToBytes(Form);

    auto *copy = static_cast<TEventForm *>(BytesToComponent(bytes, nullptr));
    auto *panel = static_cast<TEventPanel *>(copy->FindComponent(QStringLiteral("Panel1")));
    auto *scripter = static_cast<TDCScripter *>(copy->FindComponent(QStringLiteral("Scripter1")));
    ASSERT_TRUE(panel && scripter);
    ASSERT_EQ(scripter->Events()->Count(), 1);
    TEventItem *item = scripter->Events()->GetItem(0);
    EXPECT_EQ(item->Component(), panel);
    EXPECT_EQ(item->Event(), QStringLiteral("ONKEYDOWN"));
    EXPECT_EQ(item->ScriptMethod(), QStringLiteral("SCRIPTKEY"));
    EXPECT_FALSE(item->CallExisting());
    // Nothing hooks the item by hand: reading the form has to do it once the component reference
    // is resolved.
    EXPECT_TRUE(item->Hooked());
    CallLog().clear();
    panel->KeyDown(1, {});
    EXPECT_EQ(CallLog(), QStringList({"script:ScriptKey"}));
    // Read without an owner, so the copied form is freed here, together with the panel and
    // scripter in it.
    copy->Free();
}

TEST_F(EventItemTest, HookAllBindsNamedHandlersToTheRunnerUntilItStops)
{
    // The original methods are kept to compare whole after Stop, object and code alike.
    const TMethod click = Panel->FOnClick, key = Panel->FOnKeyDown;
    S->SetModule(Form);
    S->SetHookAllEvents(true);
    S->Run();
    EXPECT_TRUE(IsEventCode(Panel->FOnClick.Code.get()));
    EXPECT_FALSE(Panel->FOnClose) << "events without a handler stay empty";
    Panel->Click();
    // With hook-all the procedure is found by the handler's own name: OnClick held PanelClick, so
    // the script's PanelClick runs.
    EXPECT_EQ(CallLog(), QStringList({"script:PanelClick"}));
    EXPECT_EQ(Script().ModuleObject, static_cast<TObject *>(Form));
    S->Stop();
    EXPECT_EQ(Panel->FOnClick, click);
    EXPECT_EQ(Panel->FOnKeyDown, key);
    // Stopping also clears the record of what to restore, so no entry for the panel is left
    // behind.
    EXPECT_FALSE(EventRestorer()->Contains(Panel));
}

TEST_F(EventItemTest, AnItemOnTopOfAHookAllHandlerLeavesNothingCallingAFreedRunner)
{
    S->SetModule(Form);
    S->SetHookAllEvents(true);
    S->Run();
    // Holding the shared pointer keeps the handler's address valid after Stop, where the test asks
    // whether it still counts as an event handler.
    const TEventHandlerPtr hookAll = FindEventCode(Panel->FOnClick.Code.get());
    ASSERT_TRUE(hookAll);
    S->CreateEvent(Panel, QStringLiteral("OnClick"), QStringLiteral("ItemClick"), true);
    Panel->Click();
    EXPECT_EQ(CallLog(), QStringList({"script:ItemClick", "script:PanelClick"}));

    S->SetLinkEvents(false);
    EXPECT_EQ(Panel->FOnClick.Code, hookAll) << "unhooking the item uncovers the hook-all handler";
    S->SetLinkEvents(true);
    // The runner's handler now lies under the item's, so restoring the event field would not be
    // enough; it has to be taken out of the middle of the chain.
    S->Stop();
    EXPECT_FALSE(IsEventCode(hookAll.get()));
    const TEventHandlerPtr item = FindEventCode(Panel->FOnClick.Code.get());
    ASSERT_TRUE(item);
    // The item's link to the previous handler now skips the removed one: item to hook-all to
    // PanelClick has become item to PanelClick.
    EXPECT_EQ(GetOldEventCode(item.get()), NamedMethodCode(QStringLiteral("PanelClick")));
}

TEST_F(EventItemTest, StoppingOneRunnerLeavesAnotherRunnersHandlersOnTheSameModule)
{
    S->SetModule(Form);
    S->SetHookAllEvents(true);
    S->Run();
    // This scripter shares the module but does not turn on hook-all, so its Stop has no handlers
    // of its own to take off and must leave those of S.
    TDCScripter *second = NewScripter(QStringLiteral("Other"));
    second->SetModule(Form);
    second->Run();
    second->Stop();
    EXPECT_TRUE(IsEventCode(Panel->FOnClick.Code.get()));
    Panel->Click();
    EXPECT_EQ(CallLog(), QStringList({"script:PanelClick"}));
}

TEST_F(EventItemTest, ForeignControlsGetTheDispatcherOfWhoeverBindsThem)
{
    // Owned by the form, so it needs no freeing here. It gets a dispatcher as a whole and passes
    // events by procedure name.
    auto *ole = new TCustomDCOleControl(Form);
    S->SetModule(Form);
    S->HookEvents();
    EXPECT_EQ(ole->EventDispatcher(), ScripterDispatcher(S));
    ole->FireEvent(QStringLiteral("ScriptA"), 0, nullptr);
    EXPECT_EQ(CallLog(), QStringList({"script:ScriptA"}));
    S->UnHookEvents();
    EXPECT_FALSE(ole->EventDispatcher());

    S->Stop();  // the call above loaded the script without hook-all
    S->SetHookAllEvents(true);
    S->Run();
    // With hook-all the runner binds the module, so the control reports to the runner and no
    // longer to the scripter.
    EXPECT_EQ(ole->EventDispatcher(), RunnerDispatcher(S->GetScriptRun()));
    S->Stop();
    EXPECT_FALSE(ole->EventDispatcher());
    // Without a dispatcher the event goes nowhere and gives an empty value.
    EXPECT_EQ(ole->FireEvent(QStringLiteral("ScriptA"), 0, nullptr), Variant());
}

} // namespace vel::test
