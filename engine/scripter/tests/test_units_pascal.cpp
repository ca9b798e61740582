// End to end with the Pascal-like language: a script using a unit from a file,
// a form unit with its form file, a second instance of the form made by the
// script, a compiled stream saved, loaded and run, and evaluation while the
// script is stopped inside a routine.
#include "ScripterFixture.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/NativeThunks.h"
#include "platform/forms/Application.h"
#include "platform/forms/StdCtrls.h"
#include "platform/vcl/ObjectText.h"
#include <QBuffer>
#include <QFile>

namespace vel::test {

namespace {

// A host object with one method, "Pause", that calls back into the test.
class TPauser : public DispatchObject<IDispatch> {
public:
    // Has to be set before a script calls Pause: an empty std::function throws when called.
    std::function<void()> OnPause;
    // Looks at the first name only and leaves argument names alone. The comparison ignores case,
    // as names in the script language may be written either way.
    HRESULT GetIDsOfNames(const TGUID &, const QString *Names, uint32_t, LCID, DISPID *Ids) override
    {
        Ids[0] = SameText(Names[0], QStringLiteral("Pause")) ? 1 : DISPID_UNKNOWN;
        return Ids[0] == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    // The callback runs inside the script's own call, so for as long as OnPause lasts the script
    // stands still at that statement with its routine active. Arguments and call flags are
    // ignored.
    HRESULT Invoke(DISPID Id, const TGUID &, LCID, uint16_t, DISPPARAMS *, Variant *Result, EXCEPINFO *,
                   uint32_t *) override
    {
        if (Id != 1)
            return DISP_E_MEMBERNOTFOUND;
        OnPause();
        // A caller that wants no value passes a null Result.
        if (Result)
            *Result = Variant();
        return S_OK;
    }
};

} // namespace

// Script errors do not reach a test by themselves: the handler gathers them in Errors, so a test
// checks that the list is empty and prints its text when it is not.
class PascalUnitsTest : public ScripterTest {
protected:
    void SetUp() override
    {
        ScripterTest::SetUp();
        RegisterDelphiRunner();
        RegisterFormsClasses();
        RegisterNativeEvent<TNotifyEvent>();  // what the form bindings register in a program
        S->SetLanguage(QString());
        // An entry reads "line: description". Handled stays false, so recording an error here does
        // not mark it as dealt with.
        S->OnError = TScriptErrorHandler::FromFunction(
            [this](TObject *, const EXCEPINFO &Info, qint32, qint32 LineNo, bool &Handled) {
                Errors << QStringLiteral("%1: %2").arg(LineNo).arg(Info.bstrDescription);
                Handled = false;
            });
    }
    QString Write(const QString &Name, const QString &Text) { return WriteScript(Name, Text); }
    // Unlike the helper of the same name in the modules tests, this one leaves the scripter's file
    // name alone; the test sets that itself with a script of the same base name.
    void WriteForm(const QString &Name, const QString &Text)
    {
        QFile dfm(ScriptDir.path() + QLatin1Char('/') + Name);
        ASSERT_TRUE(dfm.open(QIODevice::WriteOnly));
        dfm.write(ObjectTextToBinary(Text));
    }
    QStringList Errors;
};

// The unit's main block has to run before the script's, because it sets Counter to 5. Then
// Twice(5) + common.Twice(1) = 10 + 2 = 12, with the function reached once by its bare name and
// once through the unit's name.
TEST_F(PascalUnitsTest, AScriptUsesAUnitFromAFileWithAndWithoutItsName)
{
    Write(QStringLiteral("common.pas"), QStringLiteral("var Counter;\n"
                                                       "function Twice(a);\nbegin\n  result := a * 2;\nend;\n"
                                                       "begin\n  Counter := 5;\nend."));
    S->SetFileName(Write(QStringLiteral("main.pas"),
                         QStringLiteral("uses common;\nvar r;\n"
                                        "begin\n  r := Twice(Counter) + common.Twice(1);\nend.")));
    S->Run();
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join(QLatin1Char('\n')));
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("r")), Variant(12));
    EXPECT_EQ(S->UsedUnits(), QStringList{QStringLiteral("common")});
}

// The circle a, b, a has to end. FromA gives 1, FromB gives 1 + 1 = 2 and AskB gives 2 * 10 = 20,
// so calls go both ways between the units.
TEST_F(PascalUnitsTest, UnitsThatUseEachOtherCallEachOtherAndGoWithTheirUser)
{
    Write(QStringLiteral("a.pas"), QStringLiteral("uses b;\nfunction FromA;\nbegin\n  result := 1;\nend;\n"
                                                  "function AskB;\nbegin\n  result := FromB * 10;\nend;"));
    Write(QStringLiteral("b.pas"), QStringLiteral("uses a;\nfunction FromB;\nbegin\n  result := FromA + 1;\nend;"));
    S->SetFileName(Write(QStringLiteral("main.pas"), QStringLiteral("uses a;\nvar r;\nbegin\n  r := AskB;\nend.")));
    S->Run();
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join(QLatin1Char('\n')));
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("r")), Variant(20));
    // value(0) gives null for an empty list, so a missing unit fails the assertion below instead
    // of reading out of range.
    QPointer<TDCScripter> a = S->UsedScripters().value(0);
    ASSERT_TRUE(a);
    QPointer<TDCScripter> b = a->UsedScripters().value(0);
    ASSERT_TRUE(b);
    // The scripter of b does not list a although its text uses it: a is already there as the unit
    // that brought b in. Ownership thus runs one way, from S to a to b, and stopping S frees both.
    EXPECT_TRUE(b->UsedScripters().isEmpty());
    S->Stop();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

// The form must be loaded before the main block runs, since that block already reads
// Button1.Caption and sets Form1.Caption. MakeAnother then calls TForm1.Create, and the instance
// is named Form1_1 because Form1 is taken.
TEST_F(PascalUnitsTest, AFormUnitComesUpWithItsFormAndMakesASecondInstance)
{
    WriteForm(QStringLiteral("form1.dfm"), QStringLiteral("object Form1: TForm1\n"
                                                          "  ClientHeight = 120\n  ClientWidth = 200\n"
                                                          "  object Button1: TButton\n    Caption = 'OK'\n  end\n"
                                                          "end\n"));
    S->SetFileName(Write(QStringLiteral("form1.pas"),
                         QStringLiteral("var c;\n"
                                        "function MakeAnother;\nvar f;\nbegin\n"
                                        "  f := TForm1.Create(nil);\n  result := f.Name;\nend;\n"
                                        "begin\n  c := Button1.Caption;\n  Form1.Caption := 'Set';\nend.")));
    S->Run();
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join(QLatin1Char('\n')));
    auto *form = dynamic_cast<TForm *>(S->Module());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ClassName(), QStringLiteral("TForm1"));
    EXPECT_EQ(form->Caption(), QStringLiteral("Set"));
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("c")), Variant(QStringLiteral("OK")));

    EXPECT_EQ(S->CallNoParamsMethod(QStringLiteral("MakeAnother")), Variant(QStringLiteral("Form1_1")));
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join(QLatin1Char('\n')));
    // The form loaded with the script is S->Module() and is not counted here; the one entry is the
    // instance made by MakeAnother.
    ASSERT_EQ(S->UnitModules().size(), 1);
    TComponent *second = S->UnitModules().first();
    EXPECT_EQ(second->ClassName(), QStringLiteral("TForm1"));
    EXPECT_NE(second->FindComponent(QStringLiteral("Button1")), nullptr);
    // Created with a nil owner, so the test frees it.
    second->Free();
}

// Both forms read OnClick = Button1Click from the same stream, and both buttons have to reach the
// one routine and its one set of globals: a click on each makes clicks 2.
TEST_F(PascalUnitsTest, TheEventsOfEveryInstanceRunTheSameScript)
{
    WriteForm(QStringLiteral("form1.dfm"), QStringLiteral("object Form1: TForm1\n"
                                                          "  ClientHeight = 120\n  ClientWidth = 200\n"
                                                          "  object Button1: TButton\n    Caption = 'OK'\n"
                                                          "    OnClick = Button1Click\n  end\n"
                                                          "end\n"));
    S->SetFileName(Write(QStringLiteral("form1.pas"),
                         QStringLiteral("var clicks, last;\n"
                                        "procedure Button1Click(Sender);\nbegin\n"
                                        "  clicks := clicks + 1;\n  last := Sender.Caption;\nend;\n"
                                        "function MakeAnother;\nbegin\n  result := TForm1.Create(nil);\nend;\n"
                                        "begin\n  clicks := 0;\nend.")));
    S->Run();
    auto *first = dynamic_cast<TButton *>(S->Module()->FindComponent(QStringLiteral("Button1")));
    ASSERT_NE(first, nullptr);
    first->Click();
    S->CallNoParamsMethod(QStringLiteral("MakeAnother"));
    ASSERT_EQ(S->UnitModules().size(), 1);
    QPointer<TComponent> second = S->UnitModules().first();
    auto *other = dynamic_cast<TButton *>(second->FindComponent(QStringLiteral("Button1")));
    ASSERT_NE(other, nullptr);
    // Both buttons start with the caption OK. Renaming this one lets the script's last show that
    // the sender of the second click was the second form's button.
    other->SetCaption(QStringLiteral("Second"));
    other->Click();
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join(QLatin1Char('\n')));
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("clicks")), Variant(2));
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("last")), Variant(QStringLiteral("Second")));
    // Once the scripter stops, the second form's button no longer reaches a script.
    S->Stop();
    ASSERT_TRUE(second);
    // The form outlives the stop, but its handler has no script behind it any more. The click has
    // only to return normally; there is nothing left to read a result from.
    other->Click();
    second->Free();
}

// Saving compiles without running. The main block, which sets r to Twice(21) = 42, runs only in
// the fresh scripter, so Get returning 42 shows that the loaded code ran there and reached the
// unit.
TEST_F(PascalUnitsTest, ACompiledStreamIsSavedLoadedIntoAFreshScripterAndRun)
{
    Write(QStringLiteral("common.pas"), QStringLiteral("function Twice(a);\nbegin\n  result := a * 2;\nend;"));
    S->SetFileName(Write(QStringLiteral("main.pas"), QStringLiteral("uses common;\nvar r;\n"
                                                                    "function Get;\nbegin\n  result := r;\nend;\n"
                                                                    "begin\n  r := Twice(21);\nend.")));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        S->SaveCompiledScriptToStream(buffer);
    }
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join(QLatin1Char('\n')));
    // The literal is split after \x08 because a hex escape takes as many hex digits as follow it,
    // and the c of common is one.
    ASSERT_TRUE(bytes.startsWith("DCsc3.11\x06\x08" "common\r\n"));

    // Into a scripter that has no script text of its own, only the unit beside it.
    auto *fresh = new TDCScripter(nullptr);
    fresh->SetLanguage(QStringLiteral("DelphiScript"));
    // The stream does not replace the used unit here: the fresh scripter is told under which name
    // and in which file to find it, and has to know this before loading and running.
    fresh->ObjectList().Add(QStringLiteral("common"), ScriptDir.path() + QStringLiteral("/common.pas"));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    fresh->LoadCompiledScriptFromStream(in);
    fresh->Run();
    EXPECT_EQ(fresh->CallNoParamsMethod(QStringLiteral("Get")), Variant(42));
    EXPECT_TRUE(fresh->Script()->Text().isEmpty());
    fresh->Free();
}

// Work is suspended at Debugger.Pause with Total at 20, so the second evaluation gives 40. The
// loop then adds 1 three times and returns 23, which shows that evaluating in the middle neither
// reset the global nor disturbed the routine.
TEST_F(PascalUnitsTest, EvaluateWhileTheScriptIsStoppedInARoutineLeavesItsGlobals)
{
    ComPtr<TPauser> pauser(new TPauser);
    QList<Variant> seen;
    pauser->OnPause = [&] {
        seen << S->Evaluate(QStringLiteral("1+2"));
        seen << S->Evaluate(QStringLiteral("Total * 2"));
    };
    S->SetLanguage(QStringLiteral("DelphiScript"));
    // The name given here is the one the script writes before the dot in Debugger.Pause.
    S->AddItem(QStringLiteral("Debugger"), false, pauser.Get());
    SetText(QStringLiteral("var Total;\n"
                           "function Work;\nvar i;\nbegin\n  Total := 20;\n  Debugger.Pause;\n"
                           "  for i := 1 to 3 do Total := Total + 1;\n  result := Total;\nend;"));
    EXPECT_EQ(S->CallNoParamsMethod(QStringLiteral("Work")), Variant(23));
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join(QLatin1Char('\n')));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], Variant(3));
    EXPECT_EQ(seen[1], Variant(40));
    // Nothing containing this word may be left behind in the script's text by the two evaluations.
    EXPECT_FALSE(S->Script()->Text().contains(QStringLiteral("Calculate")));
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("Total")), Variant(23));
}

// The first half evaluates with no script text set at all. The second declares x in a script and
// assigns it from outside; the assignment gives 0 as its value, not 5, and the 5 is found in the
// script's variable.
TEST_F(PascalUnitsTest, EvaluateRunRunsItsStatement)
{
    S->SetLanguage(QStringLiteral("DelphiScript"));
    ComPtr<TPauser> pauser(new TPauser);
    int paused = 0;
    pauser->OnPause = [&] { ++paused; };
    S->AddItem(QStringLiteral("Debugger"), false, pauser.Get());
    S->EvaluateRun(QStringLiteral("Debugger.Pause"));
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join(QLatin1Char('\n')));
    EXPECT_EQ(paused, 1);
    // A statement evaluated beside a script writes the script's own global.
    SetText(QStringLiteral("var x;\nbegin\nend."));
    EXPECT_EQ(S->Evaluate(QStringLiteral("x := 5")), Variant(0));
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join(QLatin1Char('\n')));
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("x")), Variant(5));
}

} // namespace vel::test
