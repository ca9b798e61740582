// The script component over the test language: loading, calling, stopping,
// the name space, user variables, syntax checks and its lifetime.
#include "ScripterFixture.h"
#include "platform/forms/Forms.h"
#include <QBuffer>
#include <QCoreApplication>

namespace vel::test {

namespace {

// A dispatch that counts its references.
class TCountedDispatch : public DispatchObject<IDispatch> {
public:
    // Knows no name at all. The tests need this object for its reference count, not for calls.
    HRESULT GetIDsOfNames(const TGUID &, const QString *, uint32_t, LCID, DISPID *Ids) override
    {
        Ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    // Refuses every call, in line with GetIDsOfNames, which hands out no usable id.
    HRESULT Invoke(DISPID, const TGUID &, LCID, uint16_t, DISPPARAMS *, Variant *, EXCEPINFO *, uint32_t *) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

} // namespace

// The first Run compiles and the later calls reuse that runner, while the main block is executed
// on each Run.
TEST_F(ScripterTest, RunTwiceCompilesOnceAndRunsTheMainBlockTwice)
{
    SetText(QStringLiteral("main 7\nproc Twice 14"));
    EXPECT_EQ(S->Run(), Variant(7));
    EXPECT_EQ(S->Run(), Variant(7));
    EXPECT_EQ(Fake().Compiles, 1);
    EXPECT_EQ(Fake().Calls, 2);
    // The routine is declared as Twice, so the lower-case name shows that case does not matter.
    EXPECT_EQ(S->CallNoParamsMethod(QStringLiteral("twice")), Variant(14));
    EXPECT_EQ(Fake().Compiles, 1);
    EXPECT_FALSE(S->RunFailed());
    // Loaded scripters are listed once, however many times they have run.
    EXPECT_EQ(LoadedScripters().count(S), 1);
}

TEST_F(ScripterTest, AChangedScriptStopsOnceAndRecompiles)
{
    SetText(QStringLiteral("main 1"));
    EXPECT_EQ(S->Run(), Variant(1));
    // Kept for comparing addresses. The call to Later frees this runner, so it must not be used
    // after that.
    TScriptRunner *first = S->ScriptRun();
    // Editing the text marks the script as changed, and the next call replaces the runner: one
    // freed, two compiled.
    S->Script()->Add(QStringLiteral("proc Later 2"));
    EXPECT_TRUE(S->ScriptChanged());
    EXPECT_EQ(S->ScriptRun(), first);  // nothing happens before the next call
    EXPECT_EQ(S->CallNoParamsMethod(QStringLiteral("Later")), Variant(2));
    EXPECT_EQ(Fake().Freed, 1);
    EXPECT_EQ(Fake().Compiles, 2);
    EXPECT_FALSE(S->ScriptChanged());
    // The language alone marks nothing.
    S->SetLanguage(QStringLiteral("testscript"));
    // The new spelling names the same language, so the loaded runner stays and the count remains
    // 2.
    S->Run();
    EXPECT_EQ(Fake().Compiles, 2);
}

TEST_F(ScripterTest, AnUnknownNameGivesUnassignedWithoutError)
{
    SetText(QStringLiteral("main 1"));
    // The call loads the script but finds no such name, and the arguments are dropped with it.
    const Variant r = S->DispatchMethod(QStringLiteral("Nowhere"), {Variant(1), Variant(2)});
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(S->RunFailed());
    // Calls stays at 0, so loading for a routine call does not run the main block either.
    EXPECT_EQ(Fake().Calls, 0);
    EXPECT_TRUE(S->GetScriptVar(QStringLiteral("Nowhere")).IsEmpty());
}

TEST_F(ScripterTest, ACompileFailureLeavesNoRunnerAndTheNextCallCompilesAgain)
{
    int errors = 0;
    // Counts the errors and leaves them unhandled, which stops the run without a box or an
    // exception.
    S->OnError = TScriptErrorHandler::FromFunction(
        [&](TObject *, const EXCEPINFO &, qint32, qint32, bool &Handled) { ++errors; Handled = false; });
    SetText(QStringLiteral("syntax 2 3 bad token"));
    EXPECT_TRUE(S->Run().IsEmpty());
    EXPECT_TRUE(S->RunFailed());
    EXPECT_EQ(S->ScriptRun(), nullptr);
    EXPECT_EQ(LoadedScripters().count(S), 0);
    // The failed load must also give back its globals object, not just the runner.
    EXPECT_EQ(RunnerGlobalsCount(), 0);
    // The failure is not remembered as a result: the same text is compiled and reported a second
    // time.
    EXPECT_TRUE(S->Run().IsEmpty());
    EXPECT_EQ(Fake().Compiles, 2);
    EXPECT_EQ(errors, 2);
    SetText(QStringLiteral("main 5"));
    // A corrected text is enough to recover, and a successful run clears the failure mark.
    EXPECT_EQ(S->Run(), Variant(5));
    EXPECT_FALSE(S->RunFailed());
    EXPECT_EQ(Fake().Compiles, 3);
}

TEST_F(ScripterTest, ScriptVariablesReadAndWriteThroughTheRunner)
{
    SetText(QStringLiteral("var Count 3"));
    EXPECT_TRUE(S->GetScriptVar(QStringLiteral("Count")).IsEmpty());  // nothing loaded yet
    S->Run();
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("count")), Variant(3));
    // Written under one spelling and read under another, the value must land in the same variable
    // of the runner.
    S->SetScriptVar(QStringLiteral("Count"), Variant(9));
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("Count")), Variant(9));
    TStringList vars;
    S->ScriptRun()->GetVarList(vars);
    // The list has one name per line, in the spelling of the declaration, each ended by CR LF.
    EXPECT_EQ(vars.Text(), QStringLiteral("Count\r\n"));
}

TEST_F(ScripterTest, NamedItemsReachEveryNewRunnerAndSurviveStop)
{
    // The ComPtr holds the first reference, so any count above 1 below belongs to the scripter or
    // its runner.
    ComPtr<TCountedDispatch> d(new TCountedDispatch);
    S->AddItem(QStringLiteral("Host"), true, d.Get());
    SetText(QStringLiteral("main 1"));
    S->Run();
    TScriptRunner *r = S->ScriptRun();
    // Items added before the script was loaded have to be handed to the runner when it is made.
    ASSERT_NE(r->FindItem(QStringLiteral("host")), nullptr);
    EXPECT_GE(r->GlobalItems().IndexOf(QStringLiteral("Host")), 0);
    // "vcl" and the globals object come first in every runner.
    EXPECT_NE(r->FindItem(QStringLiteral("vcl")), nullptr);
    EXPECT_NE(r->FindItem(QStringLiteral("@@@")), nullptr);
    EXPECT_EQ(RunnerGlobalsCount(), 1);
    // Stop frees the runner and its globals object, but the scripter keeps its own list of items
    // for the next runner.
    S->Stop();
    EXPECT_EQ(RunnerGlobalsCount(), 0);
    EXPECT_EQ(d->RefCount(), 2u);  // ours and the scripter's
    S->Run();
    EXPECT_NE(S->ScriptRun()->FindItem(QStringLiteral("Host")), nullptr);
    // Removal works on the loaded runner as well as on the scripter's list, so the count falls to
    // 1 and just the test's reference is left.
    S->RemoveItem(QStringLiteral("HOST"));
    EXPECT_EQ(S->ScriptRun()->FindItem(QStringLiteral("Host")), nullptr);
    EXPECT_EQ(S->ScriptRun()->GlobalItems().IndexOf(QStringLiteral("Host")), -1);
    EXPECT_EQ(d->RefCount(), 1u);
}

// Works on the runner directly, below the scripter's own list, and follows the reference counts of
// two objects added under one name.
TEST_F(ScripterTest, ADuplicateItemKeepsTheFirstAndLeaksNoReference)
{
    SetText(QStringLiteral("main 1"));
    S->Run();
    ComPtr<TCountedDispatch> first(new TCountedDispatch), second(new TCountedDispatch);
    TScriptRunner *r = S->ScriptRun();
    // The runner can hold global items of its own already, so the checks compare with this number
    // instead of with 0.
    const int globals = r->GlobalItems().Count();
    r->AddItem(QStringLiteral("Item"), true, first.Get());
    // Differs from the first name in case alone, so it is a duplicate. The first object stays, and
    // the second must be back at one reference.
    r->AddItem(QStringLiteral("ITEM"), true, second.Get());
    EXPECT_EQ(r->FindItem(QStringLiteral("item")), first.Get());
    EXPECT_EQ(r->GlobalItems().Count(), globals + 1);
    EXPECT_EQ(second->RefCount(), 1u);
    r->RemoveItem(QStringLiteral("Item"));
    EXPECT_EQ(first->RefCount(), 1u);
    EXPECT_EQ(r->GlobalItems().Count(), globals);
    // Adding a null object must not fail, and looking it up gives nullptr like an unknown name.
    r->AddItem(QStringLiteral("Nothing"), true, nullptr);
    EXPECT_EQ(r->FindItem(QStringLiteral("Nothing")), nullptr);
}

// Follows a user variable from its name to an id of the scripter, and from there to the host's own
// id and handlers.
TEST_F(ScripterTest, UserVariablesGoToTheHost)
{
    QStringList asked;
    Variant stored;
    // No id has been given out yet, so even 0 is refused.
    EXPECT_EQ(S->SetUserVar(0, Variant(1)), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(S->GetUserVarID(QStringLiteral("Total")), -1);  // no handler
    // The host answers by writing ID. For a name it does not know it leaves ID alone, and the
    // caller then gets -1.
    S->OnGetUserVarID = TGetUserVarIDProc::FromFunction([&](const QString &Name, qint32 &ID) {
        asked << Name;
        if (Name == QLatin1String("Total"))
            ID = 40;
    });
    S->OnGetUserVar = TGetUserVarProc::FromFunction(
        [](const QString &Name, qint32 ID, Variant &Value) { Value = Variant(Name + QString::number(ID)); });
    S->OnSetUserVar = TSetUserVarProc::FromFunction([&](const QString &, qint32 ID, const Variant &V) {
        stored = V;
        EXPECT_EQ(ID, 40);
    });
    // Asking twice gives two different ids for one variable. Both lead to the host's id 40, so
    // reading through b and writing through a reach the same one.
    const int a = S->GetUserVarID(QStringLiteral("Total"));
    const int b = S->GetUserVarID(QStringLiteral("Total"));
    EXPECT_NE(a, b);
    EXPECT_EQ(S->GetUserVarID(QStringLiteral("Other")), -1);
    EXPECT_EQ(S->GetUserVar(b), Variant(QStringLiteral("Total40")));
    EXPECT_EQ(S->SetUserVar(a, Variant(5)), S_OK);
    EXPECT_EQ(stored, Variant(5));
    // For an id that was not given out a write returns an error code, while a read gives an empty
    // value.
    EXPECT_EQ(S->SetUserVar(-1, Variant(5)), DISP_E_MEMBERNOTFOUND);
    EXPECT_TRUE(S->GetUserVar(17).IsEmpty());
    S->Stop();
    // The ids belong to the loaded script and are dropped by Stop, so they must not be kept across
    // it.
    EXPECT_EQ(S->UserVarCount(), 0);
}

// Checks a text while another runs: the check must not touch the runner, the notifiers or the
// dialogs.
TEST_F(ScripterTest, CheckSyntaxReportsOneBasedPositionsAndLeavesTheRunningScriptAlone)
{
    SetText(QStringLiteral("main 1"));
    S->Run();
    TScriptRunner *running = S->ScriptRun();
    int line = 0, column = 0;
    // Filled beforehand, to prove that a successful check clears the text and does not just leave
    // it.
    QString text = QStringLiteral("stale");
    EXPECT_TRUE(S->CheckSyntaxEx2(line, column, text, false));
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(text.isEmpty());
    S->Script()->SetText(QStringLiteral("syntax 4 2 missing end"));
    EXPECT_FALSE(S->CheckSyntaxEx2(line, column, text, true));
    EXPECT_EQ(line, 5);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(text, QStringLiteral("missing end"));
    // The text has changed by now, yet the running script is still the old one; replacing it is
    // left to the next call.
    EXPECT_EQ(S->ScriptRun(), running);
    EXPECT_TRUE(Notices.isEmpty());  // a check shows no error
    EXPECT_EQ(TDialogService::Instance().Asked().size(), 0);
}

// Stops and edits the script from inside its own call, where freeing the runner would take away
// code that is still executing.
TEST_F(ScripterTest, StopInsideACallOnTheSameThreadWaitsForTheOutermostCall)
{
    QStringList order;
    FakeHooks()[QStringLiteral("Inner")] = [&](TFakeRunner *) {
        S->Stop();
        order << QStringLiteral("stop asked");
        // A nested call still reaches the old runner.
        EXPECT_EQ(S->CallNoParamsMethod(QStringLiteral("Value")), Variant(3));
        EXPECT_EQ(Fake().Freed, 0);
        // A changed text normally makes the next call compile again. Inside this call that must
        // wait, so Added is not found yet.
        S->Script()->Add(QStringLiteral("proc Added 4"));
        EXPECT_TRUE(S->CallNoParamsMethod(QStringLiteral("Added")).IsEmpty());  // still the old text
        order << QStringLiteral("left");
    };
    SetText(QStringLiteral("hook Inner\nproc Value 3"));
    S->CallNoParamsMethod(QStringLiteral("Inner"));
    // Freed once, as the outermost call returned, although two nested calls had ended before that.
    EXPECT_EQ(Fake().Freed, 1);
    EXPECT_EQ(S->ScriptRun(), nullptr);
    // With the old runner gone, the same name now loads the changed text and finds the new
    // routine.
    EXPECT_EQ(S->CallNoParamsMethod(QStringLiteral("Added")), Variant(4));
    // Shows that the hook ran to its end, and did so once.
    EXPECT_EQ(order, QStringList({QStringLiteral("stop asked"), QStringLiteral("left")}));
}

TEST_F(ScripterTest, AReleaseInsideACallFreesAfterTheCallReturns)
{
    // A QPointer turns null when its object is destroyed, so the test can ask about the scripter
    // without touching freed memory.
    QPointer<TDCScripter> watch(S);
    FakeHooks()[QStringLiteral("Drop")] = [&](TFakeRunner *) {
        // The count reaches 0, but the scripter has to outlive the call that is running on it.
        EXPECT_EQ(S->Release(), 0);
        EXPECT_FALSE(watch.isNull());
        EXPECT_EQ(Fake().Freed, 0);
    };
    SetText(QStringLiteral("hook Drop"));
    S->CallNoParamsMethod(QStringLiteral("Drop"));
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(Fake().Freed, 1);
    // The object is gone, so the fixture must not find the old pointer.
    S = nullptr;
}

TEST_F(ScripterTest, RefCountingFreesOnTheLastRelease)
{
    QPointer<TDCScripter> watch(S);
    // A new scripter starts with one reference, held by its creator. Two releases are thus needed
    // after one AddRef.
    EXPECT_EQ(S->RefCount(), 1);
    EXPECT_EQ(S->AddRef(), 2);
    EXPECT_EQ(S->Release(), 1);
    EXPECT_FALSE(watch.isNull());
    S->Release();
    EXPECT_TRUE(watch.isNull());
    S = nullptr;
}

TEST_F(ScripterTest, DestroyingTheModuleOfARootScripterFreesItAfterTheWalk)
{
    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    S->SetModule(form);
    // Being its own project makes this the root scripter. Such a scripter goes with its module,
    // unlike the plain one in a later test.
    S->SetProject(S);
    SetText(QStringLiteral("main 1"));
    S->Run();
    QPointer<TDCScripter> watch(S);
    form->Free();
    EXPECT_FALSE(watch.isNull());  // not in the middle of the form's notifications
    // Runs the posted events, among them the delayed free of the scripter. Without this the
    // scripter would still be there at the next check.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(Fake().Freed, 1);
    S = nullptr;
}

// The form is reachable from the script by its own name, is listed among the global items, and
// serves as the default object.
TEST_F(ScripterTest, TheModuleIsTheScriptsGlobalDefaultObject)
{
    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    S->SetModule(form);
    SetText(QStringLiteral("main 1"));
    S->Run();
    TScriptRunner *r = S->ScriptRun();
    EXPECT_NE(r->FindItem(QStringLiteral("Form1")), nullptr);
    EXPECT_GE(r->GlobalItems().IndexOf(QStringLiteral("Form1")), 0);
    EXPECT_EQ(r->DefaultObject(), form);
    EXPECT_EQ(r->FindItem(QStringLiteral("self")), nullptr);  // this language has no alias
    S->Stop();
    form->Free();
}

// With no project set, freeing the form ends the run but leaves the scripter alive, without a
// module or a runner.
TEST_F(ScripterTest, ThePlainScripterLosesItsModuleAndRunner)
{
    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    S->SetModule(form);
    SetText(QStringLiteral("main 1"));
    S->Run();
    form->Free();
    EXPECT_EQ(S->Module(), nullptr);
    EXPECT_EQ(S->ScriptRun(), nullptr);
    // The stop request stays set after the form has gone, yet it must not block the next Run,
    // which loads a new runner.
    EXPECT_TRUE(S->StopRequested());
    EXPECT_EQ(S->Run(), Variant(1));  // later calls still load and run
}

TEST_F(ScripterTest, GetModuleFindsTheFormOrDataModuleThatHoldsTheScripter)
{
    auto *form = new TForm(nullptr);
    // The form is the owner here, not a module set by hand, so GetModule has to find it through
    // the ownership.
    auto *owned = new TDCScripter(form);
    EXPECT_EQ(owned->GetModule(), form);
    // Turning the use of a module off hides the form even though it still owns the scripter.
    owned->SetUseModule(false);
    EXPECT_EQ(owned->GetModule(), nullptr);
    EXPECT_EQ(S->GetModule(), nullptr);
    // Frees the owned scripter as well.
    form->Free();
}

TEST_F(ScripterTest, RunModuleMakesAndFreesTheRunnerAtOnce)
{
    TStringList script;
    script.SetText(QStringLiteral("main 1"));
    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form2"));
    // Compiles the text for the form without a scripter of its own. Calls stays 0 as the main
    // block is not run, and the runner and its globals object are gone on return.
    RunModule(FakeRunnerClass(), form, false, script, TMethod());
    EXPECT_EQ(Fake().Compiles, 1);
    EXPECT_EQ(Fake().Freed, 1);
    EXPECT_EQ(Fake().Calls, 0);
    EXPECT_EQ(RunnerGlobalsCount(), 0);
    form->Free();
}

// The second StopScripts and the Finish after it find nothing left to stop and must do no harm.
TEST_F(ScripterTest, StopScriptsRunsOnce)
{
    SetText(QStringLiteral("main 1"));
    S->Run();
    S->StopScripts();
    EXPECT_TRUE(S->StopRequested());
    S->StopScripts();
    S->Finish();
    EXPECT_EQ(S->ScriptRun(), nullptr);
}

TEST_F(ScripterTest, RunnerBaseOperations)
{
    SetText(QStringLiteral("main 1"));
    S->Run();
    TScriptRunner *r = S->ScriptRun();
    QString hex, quote;
    // The prefixes that watches put before hexadecimal numbers and strings when the runner does
    // not define its own.
    r->GetWatchesPreffixes(hex, quote);
    EXPECT_EQ(hex, QStringLiteral("0x"));
    EXPECT_EQ(quote, QStringLiteral("\""));
    EXPECT_EQ(r->EvaluateExpression(QStringLiteral("x")), Variant(1));
    // No script line is being executed between calls, which is reported as -1.
    EXPECT_EQ(r->CurrentExecutionLine(), -1);
    EXPECT_EQ(r->ScriptName(), QString());
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Saving and loading compiled scripts is optional for a runner: the base operations raise this
    // error until a language provides them.
    try {
        r->SaveToStream(buffer);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не реализовано"));
    }
    EXPECT_THROW(r->LoadFromStream(buffer), Exception);
    EXPECT_EQ(r->RunnerClass(), TFakeRunner::StaticClass());
}

} // namespace vel::test

namespace vel::test {

// Two loaded scripters, one of them with an extra holder, show that shutdown gives up one
// reference each and does not destroy by force.
TEST_F(ScripterTest, ShutdownReleasesEveryLoadedScripter)
{
    auto *other = new TDCScripter(nullptr);
    other->SetLanguage(QStringLiteral("TestScript"));
    other->Script()->SetText(QStringLiteral("main 2"));
    SetText(QStringLiteral("main 1"));
    S->Run();
    other->Run();
    QPointer<TDCScripter> a(S), b(other);
    // Raises the count to 2, so the shutdown leaves this one at 1 and alive.
    other->AddRef();  // someone else still holds this one
    ReleaseLoadedScripters();
    EXPECT_TRUE(a.isNull());
    // Ends the test if the scripter is gone, because the next lines use the pointer.
    ASSERT_FALSE(b.isNull());
    EXPECT_FALSE(LoadedScripters().contains(other));
    // One runner has been freed, that of S. The scripter still held elsewhere keeps its runner for
    // now, although it is off the list.
    EXPECT_EQ(Fake().Freed, 1);
    // Gives back the extra reference, which is the last one, and so destroys the scripter.
    other->Release();
    EXPECT_TRUE(b.isNull());
    S = nullptr;
}

} // namespace vel::test
