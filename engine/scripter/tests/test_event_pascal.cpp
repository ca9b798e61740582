// Events bound to procedures of a Pascal script: a button's click and a key
// event with a var parameter bound by handler name, and event items of four
// shapes with CallExisting off and on.
#include "test_event_kit.h"
#include "engine/pascal/DelphiRunner.h"
#include "platform/forms/StdCtrls.h"
#include "engine/scripter/tests/ScriptText.h"

namespace vel::test {

namespace {

// Gives each test a form and a DelphiScript scripter that has the form as its module. Both are
// made without an owner, so TearDown must free them itself. The base fixture's SetUp and TearDown
// enclose this work.
class PascalEventTest : public EventLinkTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first. The Delphi runner has to be registered before a script
        // runs, since the scripter finds its runner by the language name set below.
        EventLinkTest::SetUp();
        RegisterDelphiRunner();
        Form = new TEventForm(nullptr);
        S = new TDCScripter(nullptr);
        S->SetLanguage(QStringLiteral("DelphiScript"));
        S->SetModule(Form);
    }
    void TearDown() override
    {
        // The scripter goes before the form, because the form is its module. Buttons made with the
        // form as owner are left for the form to free.
        S->Free();
        Form->Free();
        EventLinkTest::TearDown();
    }
    void SetText(const QString &text) { SetScriptText(S, text); }
    // Button1 on the form, its OnClick bound by name to the script's Button1Click.
    TButton *Button1()
    {
        auto *button = new TButton(Form);
        button->SetName(QStringLiteral("Button1"));
        // The event holds a handler name and the form, not a native method. Two such values made
        // from the same name and form compare equal, which the first test uses after Stop.
        button->OnClick = NamedMethod(QStringLiteral("Button1Click"), Form);
        return button;
    }
    TEventForm *Form = nullptr;
    TDCScripter *S = nullptr;
};

} // namespace

// Drives both name-bound events through the controls' own Click and KeyDown, so the path from
// control to script procedure and back is covered, including the value that returns through the
// var parameter.
TEST_F(PascalEventTest, HandlersNamedInTheFormRunTheScriptProceduresOfThoseNames)
{
    TButton *button = Button1();
    auto *panel = new TEventPanel(Form);
    panel->SetName(QStringLiteral("Panel1"));
    panel->FOnKeyDown = NamedMethod(QStringLiteral("Panel1KeyDown"), Form);
    SetText(QStringLiteral("var clicks, who;\n"
                           "procedure Button1Click(Sender);\n"
                           "begin\n"
                           "  clicks := clicks + 1;\n"
                           "  who := Sender.Name;\n"
                           "end;\n"
                           "procedure Panel1KeyDown(Sender; var Key; Shift);\n"
                           "begin\n"
                           "  if Key = 13 then Key := 0 else Key := Key + Shift;\n"
                           "end;\n"
                           "begin\n"
                           "  clicks := 0;\n"
                           "end."));
    // Set before Run, and the clicks come after it: the main block puts 0 in clicks, so two clicks
    // count 0, 1, 2.
    S->SetHookAllEvents(true);
    S->Run();
    button->Click();
    button->Click();
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("clicks")).AsInteger(), 2);
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("who")).AsString(), QStringLiteral("Button1"));
    // Key 13 takes the first branch, which writes 0. KeyDown returns the changed value, so the var
    // parameter must travel back out of the script.
    EXPECT_EQ(panel->KeyDown(13, {}), 0);
    // The shift set reaches the script as a number with one bit for each member, so ssAlt alone
    // adds 1 << ssAlt to 65 in the else branch.
    EXPECT_EQ(panel->KeyDown(65, TShiftState{ssAlt}), 65 + (1 << ssAlt));
    S->Stop();
    // After Stop the event must hold the name-bound value again, not a link into the stopped
    // script.
    EXPECT_EQ(button->OnClick, NamedMethod(QStringLiteral("Button1Click"), Form));
}

// The handler remembers the Sender's wrapper between events: another object, or a new
// one made where a freed one was, must still be the Sender the script sees.
TEST_F(PascalEventTest, TheSenderIsTheObjectEachEventWasRaisedWith)
{
    TButton *button = Button1();
    // Names are joined with a semicolon, so one string shows the order and the number of the
    // events as well as their senders.
    SetText(QStringLiteral("var who;\n"
                           "procedure Button1Click(Sender); begin who := who + Sender.Name + ';'; end;\n"
                           "begin who := ''; end."));
    S->SetHookAllEvents(true);
    S->Run();
    button->Click();
    QString expected = QStringLiteral("Button1;");
    for (int i = 0; i < 3; ++i) {
        // The button lives for one event and is freed at once, so the next one may be made at the
        // same address. A wrapper looked up by address alone could then answer Other0 where Other1
        // is expected.
        auto *other = new TButton(Form);
        other->SetName(QStringLiteral("Other%1").arg(i));
        // Raises Button1's handler with a different Sender, so the same handler sees a changing
        // object.
        TNotifyEvent::Call(button->OnClick, other);
        other->Free();
        expected += QStringLiteral("Other%1;").arg(i);
    }
    // Going back to the first object checks that its wrapper is right after the others are gone.
    // The whole string is Button1;Other0;Other1;Other2;Button1;
    button->Click();
    expected += QStringLiteral("Button1;");
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("who")).AsString(), expected);
}

// A handler keeps the routine its name resolved to: a changed script (the routine
// elsewhere, another body, then without the parameter) must be what the next event runs.
TEST_F(PascalEventTest, AHandlerFollowsItsProcedureAcrossChangesOfTheScript)
{
    TButton *button = Button1();
    SetText(QStringLiteral("var n;\n"
                           "procedure Button1Click(Sender); begin n := n + 1; end;\n"
                           "begin n := 0; end."));
    S->SetHookAllEvents(true);
    S->Run();
    // The first click can resolve the routine and the second can use what was kept, so both ways
    // count towards the 2.
    button->Click();
    button->Click();
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("n")).AsInteger(), 2);
    // Here pad stands before n and Other before Button1Click, so the variable and the routine both
    // change place. A position kept from the first text would hit the wrong one, and the old body
    // would add 1 in place of 10.
    SetText(QStringLiteral("var pad, n;\n"
                           "procedure Other(a, b); begin pad := a + b; end;\n"
                           "procedure Button1Click(Sender); begin n := n + 10; end;\n"
                           "begin n := 0; end."));
    // This run takes up the new text and its main block sets n to 0 again, so the 10 comes from a
    // single click.
    S->Run();
    button->Click();
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("n")).AsInteger(), 10);
    // The procedure now has no parameter although the event still passes a Sender. The expected 0
    // says that its body does not run for such an event, and that the click raises no error into
    // the test.
    SetText(QStringLiteral("var n;\n"
                           "procedure Button1Click; begin n := n + 100; end;\n"
                           "begin n := 0; end."));
    S->Run();
    button->Click();
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("n")).AsInteger(), 0);
    // A repeated click must give the same outcome, so the mismatch is handled alike on the first
    // event and on later ones.
    button->Click();
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("n")).AsInteger(), 0);
}

// Sends a plain notification, a var key, a var action and a function result through event items,
// once with the script alone and once with the native handler called too.
TEST_F(PascalEventTest, FourEventShapesThroughItemsWithCallExistingOffAndOn)
{
    // Each routine logs a word and changes what it can: the key is doubled, the action becomes 2,
    // the query answers true. The results below can thus be traced to the script.
    SetText(QStringLiteral("var log;\n"
                           "procedure PanelClick(Sender); begin log := log + 'click;'; end;\n"
                           "procedure PanelKey(Sender; var Key; Shift); begin log := log + 'key;'; Key := Key * 2; end;\n"
                           "procedure PanelClose(Sender; var Action); begin log := log + 'close;'; Action := 2; end;\n"
                           "function PanelQuery(Sender; Text); begin log := log + 'query:' + Text + ';'; "
                           "result := true; end;\n"
                           "begin log := ''; end."));
    // Both passes share the form, the scripter and the script text, so the end of the body has to
    // undo what a pass leaves behind.
    for (const bool callExisting : {false, true}) {
        SCOPED_TRACE(callExisting);
        auto *panel = new TEventPanel(Form);
        // The native handlers are in place before CreateEvent, as they are the existing handlers
        // that callExisting decides about.
        panel->FOnClick = TNotifyEvent::Bind<&TEventForm::PanelClick>(Form);
        panel->FOnKeyDown = TKeyEvent::Bind<&TEventForm::PanelKeyDown>(Form);
        panel->FOnClose = TCloseEvent::Bind<&TEventForm::PanelClose>(Form);
        panel->FOnQuery = TQueryEvent::Bind<&TEventForm::PanelQuery>(Form);
        // The native answer is the opposite of the script's true, so the value Query returns tells
        // whose answer the caller got.
        Form->NativeAnswer = false;
        // The routine name comes from the event name: mid(2) cuts "On", and KeyDown is shortened
        // to Key. OnKeyDown thus gives PanelKey and OnClose gives PanelClose, which shows that an
        // item's name need not match its event.
        for (const char *e : {"OnClick", "OnKeyDown", "OnClose", "OnQuery"})
            S->CreateEvent(panel, QString::fromLatin1(e),
                           QStringLiteral("Panel") + QString::fromLatin1(e).mid(2).replace(QLatin1String("KeyDown"),
                                                                                       QLatin1String("Key")),
                           callExisting);
        S->Run();
        // Emptied after Run, so the list holds what the four events below cause and nothing
        // earlier.
        CallLog().clear();

        panel->Click();
        // The script turns 5 into 10. Without the native handler 10 comes back; with it the native
        // handler sees 10 and the caller gets 1010.
        const Word key = panel->KeyDown(5, {});
        const TCloseAction action = panel->Close(caHide);
        const bool answer = panel->Query(QStringLiteral("x"));

        // The main block empties log on each Run, so the same string is expected in both passes.
        EXPECT_EQ(S->GetScriptVar(QStringLiteral("log")).AsString(), QStringLiteral("click;key;close;query:x;"));
        if (callExisting) {
            EXPECT_EQ(CallLog(), QStringList({"native:PanelClick", "native:PanelKeyDown", "native:PanelClose",
                                              "native:PanelQuery"}));
            EXPECT_EQ(Form->KeySeen, 10) << "the native handler runs after the script, with its value";
            EXPECT_EQ(key, 1010);
            // The native handler receives the action already changed by the script, not the caHide
            // passed to Close.
            EXPECT_EQ(Form->ActionSeen, int(caFree));
            EXPECT_FALSE(answer) << "the caller gets the native handler's result";
        } else {
            EXPECT_TRUE(CallLog().isEmpty());
            EXPECT_EQ(key, 10);
            EXPECT_TRUE(answer);
        }
        EXPECT_EQ(action, caFree);
        // The four names are given up before the panel is freed, since the next pass creates items
        // of the same names on a new panel.
        S->RenameEvent(QStringLiteral("PanelClick"), QString());
        S->RenameEvent(QStringLiteral("PanelKey"), QString());
        S->RenameEvent(QStringLiteral("PanelClose"), QString());
        S->RenameEvent(QStringLiteral("PanelQuery"), QString());
        panel->Free();
        // Resets what the native handlers recorded, so that a value left by one pass cannot
        // satisfy a check in the next.
        Form->KeySeen = 0;
        Form->ActionSeen = -1;
    }
}

} // namespace vel::test
