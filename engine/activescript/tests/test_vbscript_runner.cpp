// The VBScript runner through the script component: a module's controls by
// name, Item_Event procedures on their events, the global module to the host,
// errors at their line through the component and the error log, the message
// box through the dialog service, language switching, stopping a runaway
// script; and the runner's own rules (site, debug documents, engine classes).
#include "engine/activescript/AxDebugState.h"
#include "engine/activescript/AxScriptRunner.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/NativeThunks.h"
#include "engine/scripter/AppName.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/ErrorLog.h"
#include "engine/scripter/RunnerRegistry.h"
#include "platform/axscript/ProcessDebugManager.h"
#include "platform/com/ComObject.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/StdCtrls.h"
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>
#include "engine/scripter/tests/ScriptText.h"

namespace vel {
namespace {

// Drives script text through a headless component and through bare runners, then checks what comes
// out: return values, the button's caption, collected errors, dialogs asked and debug documents.
// The fixture gives a scripter a module with one button and appends every reported error to
// Errors. Its tests set a text, call Run so the top-level code executes and the procedures exist,
// and only then call procedures or click the button. The plain tests build runners without a
// scripter. Registrations, the dialog service, AppName and the debug application are process-wide,
// so tests that depend on their state set or reset it first.
struct TError {
    QString Description;
    int Line, Column;
};

class VbsRunnerTest : public ::testing::Test {
protected:
    // Builds the fixture in dependency order: languages are registered before SetLanguage asks for
    // one by name, and the module and button have their names before a script looks them up.
    void SetUp() override
    {
        RegisterDelphiRunner();
        RegisterVbScriptRunner();
        RegisterNativeEvent<TNotifyEvent>();
        qputenv("VELMORA_LOG_DIR", LogDir.path().toUtf8());
        // The dialog service is one instance for the whole process, so answers and records left by
        // an earlier test are dropped here. Headless mode lets queued answers stand in for a user.
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        Module = new TDataModule(nullptr);
        Module->SetName(QStringLiteral("Data1"));
        Button = new TButton(Module);
        Button->SetName(QStringLiteral("Button1"));
        S = new TDCScripter(nullptr);
        S->SetLanguage(QStringLiteral("VBScript"));
        S->SetModule(Module);
        // The handler receives the column before the line, while TError stores the line before the
        // column, so the two are swapped when the record is filled.
        S->OnError = TScriptErrorHandler::FromFunction(
            [this](TObject *, const EXCEPINFO &Info, qint32 CharNo, qint32 LineNo, bool &Handled) {
                Errors.append({Info.bstrDescription, LineNo, CharNo});
                Handled = false;
            });
    }
    // The scripter goes first because it still refers to the module. The button is not freed here,
    // since the module owns it.
    void TearDown() override
    {
        S->Free();
        Module->Free();
        qunsetenv("VELMORA_LOG_DIR");
    }
    void SetText(const QString &text) { test::SetScriptText(S, text); }

    QTemporaryDir LogDir;
    TDataModule *Module = nullptr;
    TButton *Button = nullptr;
    TDCScripter *S = nullptr;
    QList<TError> Errors;
};

// The button's OnClick is never assigned here: the name Button1_Click alone ties the procedure to
// the event. Run sets clicks to 0 once, and both clicks then work on the same living engine,
// giving 1 and then 2.
TEST_F(VbsRunnerTest, ControlsByNameEventsByProcedureNameAndTheModuleToTheHost)
{
    SetText(QStringLiteral("Dim clicks\n"
                           "clicks = 0\n"
                           "Sub Button1_Click(Sender)\n"
                           "  clicks = clicks + 1\n"
                           "  Button1.Caption = \"clicked \" & clicks\n"
                           "End Sub\n"
                           "Function Twice(n)\n"
                           "  Twice = n * 2\n"
                           "End Function\n"));
    S->Run();
    ASSERT_TRUE(Errors.isEmpty()) << Errors[0].Description.toStdString();
    EXPECT_EQ(S->DispatchMethod(QStringLiteral("Twice"), {Variant(21)}).AsInteger(), 42);
    Button->Click();
    Button->Click();
    EXPECT_EQ(Button->Caption(), QStringLiteral("clicked 2"));
    EXPECT_EQ(S->ScriptRun()->GetVarValue(QStringLiteral("clicks")).AsInteger(), 2);
    TStringList vars;
    S->ScriptRun()->GetVarList(vars);
    // The list holds script variables only, so neither the two procedures nor Button1 appears in
    // it.
    EXPECT_EQ(vars.Count(), 1);
    EXPECT_EQ(vars[0], QStringLiteral("clicks"));
}

// A handler stored in the form is found once and then called straight: a new script text
// must be what the next event runs, and the handler's errors still reach the component.
// A control reached by name at one place of the script is the one of that name when the
// line runs: another made under the name after the first is freed, and none once it is gone.
TEST_F(VbsRunnerTest, AControlByNameIsTheCurrentOneEachTime)
{
    // Each member access in these functions is a separate call site that may remember what it
    // found. Shown reads two members as values and Upper passes one as an argument, so both uses
    // are covered.
    SetText(QStringLiteral("Function Shown() : Shown = Button1.Caption & \"/\" & Button1.Name : End Function\n"
                           "Function Upper() : Upper = UCase(Button1.Caption) : End Function\n"));
    S->Run();
    Button->SetCaption(QStringLiteral("first"));
    EXPECT_EQ(S->DispatchMethod(QStringLiteral("Shown"), {}).AsString(), QStringLiteral("first/Button1"));
    EXPECT_EQ(S->DispatchMethod(QStringLiteral("Upper"), {}).AsString(), QStringLiteral("FIRST"));
    // The first calls have already filled the call sites. The old button is freed before the new
    // one takes its name, and a site that kept using the old member would show "first" or touch a
    // freed object.
    Button->Free();
    Button = new TButton(Module);
    Button->SetName(QStringLiteral("Button1"));
    Button->SetCaption(QStringLiteral("second"));
    EXPECT_EQ(S->DispatchMethod(QStringLiteral("Shown"), {}).AsString(), QStringLiteral("second/Button1"));
    EXPECT_EQ(S->DispatchMethod(QStringLiteral("Upper"), {}).AsString(), QStringLiteral("SECOND"));
    ASSERT_TRUE(Errors.isEmpty()) << Errors[0].Description.toStdString();
    Button->Free();
    Button = nullptr;
    // With no Button1 left, the failed call hands back an Empty value and reports one error
    // through the handler; no exception reaches the caller.
    EXPECT_TRUE(S->DispatchMethod(QStringLiteral("Shown"), {}).IsEmpty());
    EXPECT_EQ(Errors.size(), 1);
}

TEST_F(VbsRunnerTest, AStoredHandlerRunsTheCurrentScriptsProcedureAndReportsItsErrors)
{
    S->SetHookAllEvents(true);
    // The procedure is named Button1Click, without the underscore of the Item_Event form, so it is
    // reached through this named method stored in the event.
    Button->OnClick = NamedMethod(QStringLiteral("Button1Click"), Module);
    SetText(QStringLiteral("Sub Button1Click(Sender)\n  Sender.Caption = Sender.Caption & \"a\"\nEnd Sub\n"));
    S->Run();
    // Starting from an empty caption, each click appends one "a" through Sender, so "aa" proves
    // two runs and that Sender is the clicked button.
    Button->SetCaption(QString());
    Button->Click();
    Button->Click();
    ASSERT_TRUE(Errors.isEmpty()) << Errors[0].Description.toStdString();
    EXPECT_EQ(Button->Caption(), QStringLiteral("aa"));

    SetText(QStringLiteral("Dim n\nSub Button1Click(Sender)\n  n = n + 1\n  Sender.Caption = \"b\" & n\n"
                           "  If n = 2 Then x = 1 / 0\nEnd Sub\n"));
    S->Run();
    Button->Click();
    EXPECT_EQ(Button->Caption(), QStringLiteral("b1"));
    Button->Click();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0].Description, QStringLiteral("Division by zero"));
    EXPECT_EQ(Errors[0].Line, 5);

    // a procedure that takes no sender: the language's argument error, not a crash
    Errors.clear();
    // The event still passes its sender, so a procedure declared without parameters gets one
    // argument too many.
    SetText(QStringLiteral("Sub Button1Click()\nEnd Sub\n"));
    S->Run();
    Button->Click();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].Description.contains(QStringLiteral("Wrong number of arguments"))) << Errors[0].Description.toStdString();
}

TEST_F(VbsRunnerTest, AnErrorIsReportedAtItsLineAndColumnAndLogged)
{
    // x - 1 is 0, so the third line fails while running. The column is 1, where the statement
    // starts, not the place of the division.
    SetText(QStringLiteral("x = 1\ny = 2\nz = 10 / (x - 1)\n"));
    S->Run();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0].Description, QStringLiteral("Division by zero"));
    EXPECT_EQ(Errors[0].Line, 3);
    EXPECT_EQ(Errors[0].Column, 1);

    Errors.clear();
    // This one fails in parsing, and the column marks where the operand is missing: four spaces
    // and the eight characters of "c = (3 +" make 12, so the error stands at column 13.
    SetText(QStringLiteral("a = 1\nb = 2\n    c = (3 +\n"));
    S->Run();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0].Description, QStringLiteral("Expected expression"));
    EXPECT_EQ(Errors[0].Line, 3);
    EXPECT_EQ(Errors[0].Column, 13);
}

TEST_F(VbsRunnerTest, WithoutAHandlerTheErrorBoxShowsThePositionAndTheLogKeepsIt)
{
    // An empty method takes the fixture's handler away, which sends the error to the message box.
    S->OnError = TMethod();
    // The answer has to be queued before Run, because the box is asked for while Run is still
    // executing.
    TDialogService::Instance().QueueAnswer(mrCancel);
    SetText(QStringLiteral("x = 1\ny = 2\nz = 10 / (x - 1)\n"));
    S->Run();
    const TDialogRecord &box = TDialogService::Instance().LastAsked();
    EXPECT_TRUE(box.Request.Text.contains(QStringLiteral("Division by zero"))) << box.Request.Text.toStdString();
    // The box gives line and column in Russian, with the same numbers the handler gets for this
    // text.
    EXPECT_TRUE(box.Request.Text.contains(QStringLiteral("Строка:3, Столбец:1"))) << box.Request.Text.toStdString();
    QFile log(ErrorLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Division by zero"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Data1")));
}

TEST_F(VbsRunnerTest, MessageBoxesGoThroughTheDialogService)
{
    // The queued mrNo must come back to the script as VBScript's own constant for No, which is 7.
    TDialogService::Instance().QueueAnswer(mrNo);
    SetText(QStringLiteral("Function Ask()\n  Ask = MsgBox(\"Print the receipt?\", vbYesNo + vbQuestion, \"Till\")\nEnd Function"));
    S->Run();
    EXPECT_EQ(S->DispatchMethod(QStringLiteral("Ask"), {}).AsInteger(), 7);  // vbNo
    const TDialogRecord &asked = TDialogService::Instance().LastAsked();
    EXPECT_EQ(asked.Request.Caption, QStringLiteral("Till"));
    EXPECT_EQ(asked.Request.Text, QStringLiteral("Print the receipt?"));
    // The vbQuestion icon flag is what becomes the confirmation dialog type.
    EXPECT_EQ(asked.Request.DlgType, mtConfirmation);
}

TEST_F(VbsRunnerTest, OneScripterSwitchesBetweenDelphiScriptAndVBScript)
{
    // The language is changed before the text is set, so each text goes to the runner meant for
    // it. The casts after each Run show that the runner object itself was replaced, and the second
    // text also proves that Button1 is known to the new runner.
    S->SetLanguage(QStringLiteral("DelphiScript"));
    SetText(QStringLiteral("function Lang; begin Result := 'pascal' end;\nbegin end."));
    S->Run();
    EXPECT_EQ(S->DispatchMethod(QStringLiteral("Lang"), {}).AsString(), QStringLiteral("pascal"));
    EXPECT_NE(dynamic_cast<TDelphiRunner *>(S->ScriptRun()), nullptr);

    S->SetLanguage(QStringLiteral("VBScript"));
    SetText(QStringLiteral("Function Lang()\n Lang = \"vbs \" & Button1.Name\nEnd Function"));
    S->Run();
    EXPECT_EQ(S->DispatchMethod(QStringLiteral("Lang"), {}).AsString(), QStringLiteral("vbs Button1"));
    EXPECT_NE(dynamic_cast<TVbScriptRunner *>(S->ScriptRun()), nullptr);
    EXPECT_TRUE(Errors.isEmpty());
}

// A host object whose method runs a callback (to stop a script from inside).
class TCallback : public DispatchObject<IDispatch> {
public:
    // Must be set before a script calls the object, since calling an empty std::function throws.
    std::function<void()> Body;
    // Any name resolves to the same id, so Signal.Go and Host.Stop both end up in Body. Only the
    // first id is written, which is enough for calls without named arguments.
    HRESULT GetIDsOfNames(const TGUID &, const QString *, uint32_t, LCID, DISPID *ids) override { ids[0] = 1; return S_OK; }
    HRESULT Invoke(DISPID, const TGUID &, LCID, uint16_t, DISPPARAMS *, Variant *, EXCEPINFO *, uint32_t *) override
    {
        Body();
        return S_OK;
    }
};

// Spin has no exit of its own, so DispatchMethod returns only if the interrupt works; a failure
// shows as a hang rather than a failed check.
TEST_F(VbsRunnerTest, ARunawayScriptStopsOnInterruptFromAnotherThread)
{
    std::atomic<bool> started{false};
    ComPtr<TCallback> signal(new TCallback);
    signal->Body = [&] { started = true; };
    SetText(QStringLiteral("Sub Spin()\n  Signal.Go\n  Do\n  Loop\nEnd Sub"));
    S->Run();
    // The item can be added after Run because Run only defines Spin; the name Signal is looked up
    // when Spin executes.
    S->ScriptRun()->AddItem(QStringLiteral("Signal"), false, signal.Get());
    std::thread stopper([&] {
        // Waits until the script has called Signal.Go, so the interrupt arrives during the run and
        // not before it.
        while (!started)
            std::this_thread::yield();
        S->ScriptRun()->DoInterrupt();
    });
    S->DispatchMethod(QStringLiteral("Spin"), {});
    // The thread uses started by reference and must end before that variable does; destroying an
    // unjoined std::thread would also terminate the process.
    stopper.join();
    EXPECT_TRUE(started);
    // the engine still answers afterwards
    SetText(QStringLiteral("Function One()\n One = 1\nEnd Function"));
    S->Run();
    EXPECT_EQ(S->DispatchMethod(QStringLiteral("One"), {}).AsInteger(), 1);
}

// n goes 1, 2, 3, and at 3 the host calls StopScript while the script's own call is still on the
// stack. The loop has no other way out, and the stop must not be reported as an error.
TEST_F(VbsRunnerTest, AScriptClosedFromInsideStopsAtItsNextStatement)
{
    ComPtr<TCallback> stop(new TCallback);
    SetText(QStringLiteral("Dim n\nSub Run()\n  Do\n    n = n + 1\n    If n = 3 Then Host.Stop\n  Loop\nEnd Sub"));
    S->Run();
    stop->Body = [&] { S->ScriptRun()->StopScript(); };
    S->ScriptRun()->AddItem(QStringLiteral("Host"), false, stop.Get());
    S->DispatchMethod(QStringLiteral("Run"), {});
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(VbsRunnerTest, DeepRecursionIsOutOfStackSpaceNotACrash)
{
    // The recursion starts from top-level code, so the error already arrives during Run.
    SetText(QStringLiteral("Function Down(n)\n  Down = Down(n + 1)\nEnd Function\nx = Down(0)"));
    S->Run();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0].Description, QStringLiteral("Out of stack space"));
}

TEST(VbsRunner, EmptyTextStrictCheckAndSiteAnswers)
{
    RegisterVbScriptRunner();
    TVbScriptRunner r(nullptr, QStringLiteral("Main"));
    EXPECT_TRUE(r.ParseScript(QString()));
    // a strict check compiles without running: the division is never done
    r.StrictSyntaxCheck = true;
    EXPECT_TRUE(r.ParseScript(QStringLiteral("x = 1 / 0")));
    EXPECT_FALSE(r.ParseScript(QStringLiteral("x = (")));

    TActiveScriptSite *site = r.Run()->Site.Get();
    ASSERT_NE(site, nullptr);
    // A non-null dummy pointer shows that the site itself writes null for an unknown name, while
    // still answering S_OK.
    IUnknown *item = reinterpret_cast<IUnknown *>(1);
    const QString unknown = QStringLiteral("Nobody");
    EXPECT_EQ(site->GetItemInfo(&unknown, SCRIPTINFO_IUNKNOWN, &item, nullptr), S_OK);
    EXPECT_EQ(item, nullptr);
    // Differs from the runner's name "Main" in case only, and the site still recognises it.
    const QString own = QStringLiteral("main");
    IUnknown *a = nullptr, *b = nullptr;
    // Mask 3 asks for the object and its type information together; the answer is then S_OK
    // without an object. The calls below ask for the object alone and get one.
    EXPECT_EQ(site->GetItemInfo(&own, 3, &a, nullptr), S_OK);
    EXPECT_EQ(a, nullptr);
    site->GetItemInfo(&own, SCRIPTINFO_IUNKNOWN, &a, nullptr);
    site->GetItemInfo(&own, SCRIPTINFO_IUNKNOWN, &b, nullptr);
    ASSERT_NE(a, nullptr);
    // Each request yields a separate object carrying its own reference, so both are released here.
    EXPECT_NE(a, b);
    a->Release();
    b->Release();
    QString version;
    site->GetDocVersionString(&version);
    EXPECT_EQ(version, QStringLiteral("12345"));
    EXPECT_EQ(site->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&a)), E_NOINTERFACE);
    QString hex, quote;
    r.GetWatchesPreffixes(hex, quote);
    EXPECT_EQ(hex, QStringLiteral("&H"));
    EXPECT_EQ(quote, QStringLiteral("\""));
}

TEST(VbsRunner, EnginesWithoutAFactoryAreNotRegisteredAndOnlyVBScriptIsARunnerLanguage)
{
    RegisterVbScriptRunner();
    try {
        // The constructor already starts the engine, so a class identifier without a factory
        // throws here and no runner comes into being.
        TJavaScriptRunner js(nullptr, QStringLiteral("js"));
        ADD_FAILURE() << "JScript made";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode, REGDB_E_CLASSNOTREG);
    }
    // The file extension and the description must lead to the same registered class.
    EXPECT_EQ(GetScriptRunnerClass(QStringLiteral("vbs")), VbScriptRunnerClass());
    EXPECT_EQ(FindScriptRunnerByAttribute(SRunnerDescription, QStringLiteral("VBScript")), VbScriptRunnerClass());
    EXPECT_EQ(GetScriptRunnerClass(QStringLiteral("js")), nullptr);
    QString hex, quote;
    TVbScriptRunner vb(nullptr, QStringLiteral("v"));
    EXPECT_EQ(vb.GetCatID(), CATID_VBScript);
}

TEST(VbsRunner, RunnersShareOneDebugApplicationNamedAtItsCreation)
{
    RegisterVbScriptRunner();
    // Drops the application left by earlier tests, so the first runner creates a new one. It takes
    // the name AppName has at that moment, and the second runner joins it without renaming it.
    ShutdownProcessDebugManager();
    AppName = QStringLiteral("Касса");
    TVbScriptRunner first(nullptr, QStringLiteral("One"));
    AppName = QStringLiteral("Другое");
    TVbScriptRunner second(nullptr, QStringLiteral("Two"));
    ComPtr<IDebugApplication> app;
    {
        // The shared pointer is copied under its lock; the copy then keeps the application alive
        // for use after the lock is released.
        std::lock_guard lock(fPDMLock);
        app = _DebugApplication;
    }
    ASSERT_TRUE(app);
    EXPECT_EQ(DebugApplicationName(app.Get()), QStringLiteral("Касса"));
    EXPECT_TRUE(first.ParseScript(QStringLiteral("x = 1")));
    EXPECT_TRUE(second.ParseScript(QStringLiteral("y = 2")));
    const QList<TDebugDocumentRecord> docs = DebugDocumentsOf(app.Get());
    // One document per parsed text, in parse order; the exact count relies on the fresh
    // application made above.
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].Text, QStringLiteral("x = 1"));
    EXPECT_TRUE(docs[0].ParentShortName.isEmpty());
    EXPECT_TRUE(docs[0].ReadOnly);
    // AppName is global, so it is emptied again for the tests that follow.
    AppName.clear();
}

} // namespace
} // namespace vel

namespace vel {
namespace {

TEST_F(VbsRunnerTest, RoutineNamesComeFromTheLanguagesCodeDesigner)
{
    SetText(QStringLiteral("Sub Button1Click(Sender)\nEnd Sub\nFunction Total(a, b)\n Total = a + b\nEnd Function"));
    TStringList names;
    // Run was not called, so the names come from reading the text and not from a started engine.
    GetRoutineNames(S, &names);
    EXPECT_GE(names.IndexOf(QStringLiteral("Button1Click")), 0) << names.Text().toStdString();
    EXPECT_GE(names.IndexOf(QStringLiteral("Total")), 0) << names.Text().toStdString();
}

TEST_F(VbsRunnerTest, AScriptUnderAPascalParentIsATopLevelDebugDocument)
{
    auto *parent = new TDCScripter(nullptr);
    parent->SetLanguage(QStringLiteral("DelphiScript"));
    TStringList pas;
    pas.SetText(QStringLiteral("begin end."));
    parent->SetScript(&pas);
    parent->Run();
    S->OnGetParentScripter = TGetParentScripterProc::FromFunction(
        [parent](TObject *, TDCSimpleScripter *&P) { P = parent; });
    // Other scripts may have documents in the shared application, so a distinctive variable name
    // picks out this one.
    SetText(QStringLiteral("Dim unique_marker_7"));
    S->Run();
    ComPtr<IDebugApplication> app;
    {
        std::lock_guard lock(fPDMLock);
        app = _DebugApplication;
    }
    ASSERT_TRUE(app);
    // Guards the loop: without a matching document its checks would never execute and the test
    // would pass unnoticed.
    bool found = false;
    for (const TDebugDocumentRecord &d : DebugDocumentsOf(app.Get()))
        if (d.Text.contains(QStringLiteral("unique_marker_7"))) {
            found = true;
            EXPECT_TRUE(d.ParentShortName.isEmpty());
            EXPECT_TRUE(d.Attached);
        }
    EXPECT_TRUE(found);
    parent->Free();
}

} // namespace
} // namespace vel
