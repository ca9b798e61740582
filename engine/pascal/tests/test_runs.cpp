// Scripts run end to end through a script component: the main block,
// procedures and functions called by name with arguments, script variables
// read and written from the host, and every statement form with the result a
// Pascal programmer expects.
#include "PascalFixture.h"
#include "engine/registry/NativeThunks.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/StdCtrls.h"

namespace vel::test {

TEST_F(PascalTest, TheMainBlockRunsAndLeavesItsGlobals)
{
    RunText(QStringLiteral("var a, b;\nbegin\n  a := 6;\n  b := a * 7;\nend."));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(Var(QStringLiteral("b")), Variant(42));
    EXPECT_FALSE(S->RunFailed());
}

struct TStatementCase {
    const char *Name;
    const char *Script;  // a function F without parameters
    Variant Expected;
};

TEST_F(PascalTest, StatementFormsGiveThePascalResults)
{
    const TStatementCase cases[] = {
        {"assignment and precedence", "function F; begin result := 1 + 2 * 3 - 8 div 3; end;", Variant(5)},
        {"if else", "function F; var a; begin a := 3; if a > 2 then result := 'big' else result := 'small'; end;",
         Variant(QStringLiteral("big"))},
        {"while",
         "function F; var i, s; begin i := 0; s := 0; while i < 5 do begin i := i + 1; s := s + i; end; "
         "result := s; end;",
         Variant(15)},
        {"repeat", "function F; var i; begin i := 10; repeat i := i - 3; until i < 0; result := i; end;", Variant(-2)},
        {"for to and downto",
         "function F; var i, s; begin s := 0; for i := 1 to 3 do s := s * 10 + i; "
         "for i := 3 downto 1 do s := s * 10 + i; result := s; end;",
         Variant(123321)},
        {"break and continue",
         "function F; var i, s; begin s := 0; for i := 1 to 10 do begin "
         "if i mod 2 = 0 then continue; if i > 7 then break; s := s + i; end; result := s; end;",
         Variant(16)},
        {"case with ranges and else",
         "function F; var k, s; begin s := ''; for k := 1 to 4 do case k of 1: s := s + 'a'; "
         "2..3: s := s + 'b'; else s := s + 'z'; end; result := s; end;",
         Variant(QStringLiteral("abbz"))},
        {"try except catches a raise",
         "function F; begin try raise('bad'); result := 1; except result := "
         "ExceptionMessage; end; end;",
         Variant(QStringLiteral("bad"))},
        {"finally then outer except",
         "function F; var s; begin s := ''; try try raise('x'); finally s := s + 'f'; end; "
         "except s := s + 'e'; end; result := s; end;",
         Variant(QStringLiteral("fe"))},
        {"goto out of finally",
         "function F; label L; var s; begin s := ''; try s := s + 'a'; goto L; finally "
         "s := s + 'f'; end; s := s + 'never'; L: result := s + 'L'; end;",
         Variant(QStringLiteral("afL"))},
        {"recursion",
         "function Fib(n); begin if n < 2 then result := n else result := Fib(n - 1) + Fib(n - 2); end;\n"
         "function F; begin result := Fib(15); end;",
         Variant(610)},
        {"var parameter",
         "procedure Twice(var x); begin x := x * 2; end;\n"
         "function F; var v; begin v := 21; Twice(v); result := v; end;",
         Variant(42)},
        {"default parameters",
         "function Sum(a; b: Integer = 10; c: Integer = 100); begin result := a + b + c; end;\n"
         "function F; begin result := Sum(1) + Sum(1, 2) + Sum(1, 2, 3); end;",
         Variant(111 + 103 + 6)},
        {"arrays",
         "var a: array[1..3] of integer;\nfunction F; var i, s; begin for i := 1 to 3 do a[i] := i * i; "
         "s := 0; for i := 1 to 3 do s := s + a[i]; result := s; end;",
         Variant(14)},
        {"array literal", "function F; var a; begin a := [4, 5, 6]; result := a[0] + a[2]; end;", Variant(10)},
        {"strings",
         "function F; var s; begin s := 'Hello'; result := Copy(s, 2, 3) + Copy('0123456789', Pos('l', s) + 1, 1) + "
         "Copy('0123456789', Length(s) + 1, 1); end;",
         Variant(QStringLiteral("ell35"))},
        {"texts kept by other variables between appends",
         "function F; var s, t, u, i; begin s := ''; for i := 1 to 4 do begin s := s + 'ab'; t := s; end; "
         "u := t; s := s + 'y'; t := t + 'x'; u := u + s; s := s + 'q'; result := s + '|' + t + '|' + u; end;",
         Variant(QStringLiteral("abababab"
                                "yq|abababab"
                                "x|abababab"
                                "abababab"
                                "y"))},
        {"booleans short-circuit",
         "function F; var a; begin a := 0; if (a <> 0) and (10 div a > 1) then result := 1 "
         "else result := 2; end;",
         Variant(2)},
        {"real arithmetic", "function F; begin result := 7 / 2; end;", Variant(3.5)},
        {"nested routine calls",
         "function G(x); begin result := x + 1; end;\nfunction H(x); begin result := G(x) * 2; "
         "end;\nfunction F; begin result := H(G(1)); end;",
         Variant(6)},
    };
    for (const TStatementCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        SetText(QString::fromUtf8(c.Script));
        EXPECT_EQ(Call(QStringLiteral("F")), c.Expected);
        EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    }
}

TEST_F(PascalTest, FinallyCodeRunsWhenAFunctionExits)
{
    SetText(QStringLiteral("var log;\nprocedure P; begin log := 'a'; try exit; finally log := log + 'f'; end; "
                           "log := log + 'never'; end;"));
    Call(QStringLiteral("P"));
    EXPECT_EQ(Var(QStringLiteral("log")), Variant(QStringLiteral("af")));
}

TEST_F(PascalTest, ProceduresAreCalledByNameWithArgumentsAndResults)
{
    SetText(QStringLiteral("var total;\n"
                           "procedure Add(x); begin total := total + x; end;\n"
                           "function Mul(a, b); begin result := a * b; end;\n"
                           "begin total := 0; end."));
    S->Run();
    Call(QStringLiteral("add"), {Variant(5)});
    Call(QStringLiteral("ADD"), {Variant(7)});
    EXPECT_EQ(Var(QStringLiteral("Total")), Variant(12));
    EXPECT_EQ(Call(QStringLiteral("Mul"), {Variant(6), Variant(7)}), Variant(42));
    // A name the script does not declare: nothing, and no error.
    EXPECT_EQ(Call(QStringLiteral("Nothing")), Variant());
    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_FALSE(S->RunFailed());
}

TEST_F(PascalTest, TheHostReadsAndWritesScriptVariables)
{
    SetText(QStringLiteral("var name, count;\nfunction Greeting; begin result := 'Hi ' + name + Copy(' x123', 1, count); end;"));
    ASSERT_TRUE(S->CreateScriptRunner());
    S->SetScriptVar(QStringLiteral("name"), Variant(QStringLiteral("Ann")));
    S->SetScriptVar(QStringLiteral("count"), Variant(3));
    EXPECT_EQ(Var(QStringLiteral("name")), Variant(QStringLiteral("Ann")));
    EXPECT_EQ(Call(QStringLiteral("Greeting")), Variant(QStringLiteral("Hi Ann x1")));
    // Unknown names: Unassigned, and a write does nothing.
    S->SetScriptVar(QStringLiteral("missing"), Variant(1));
    EXPECT_EQ(Var(QStringLiteral("missing")), Variant());
}

TEST_F(PascalTest, InitialisationRunsOnceBeforeTheFirstCall)
{
    // The global array exists on the first call even when it is not the main block.
    SetText(QStringLiteral("var a: array[0..2] of Variant;\nvar calls;\n"
                           "function Put(i, v); begin a[i] := v; calls := calls + 1; result := a[i]; end;"));
    EXPECT_EQ(Call(QStringLiteral("Put"), {Variant(1), Variant(9)}), Variant(9));
    EXPECT_EQ(Call(QStringLiteral("Put"), {Variant(2), Variant(8)}), Variant(8));
    // A second initialisation would have emptied the array.
    EXPECT_EQ(Call(QStringLiteral("Put"), {Variant(1), Variant(9)}), Variant(9));
    EXPECT_EQ(Var(QStringLiteral("calls")), Variant(3));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

TEST_F(PascalTest, NamesTheScriptDoesNotDeclareAreFoundAtRunTime)
{
    // Through a with-object first, then the members of global items, then the named items.
    Host->Add(QStringLiteral("Answer"), [](std::vector<Variant> &) { return Variant(42); });
    Host->Add(QStringLiteral("Twice"), [](std::vector<Variant> &Args) { return Variant(Args.at(0).AsInteger() * 2); });
    ComPtr<THostObject> inner(new THostObject);
    inner->Add(QStringLiteral("Answer"), [](std::vector<Variant> &) { return Variant(7); });
    AddHost(QStringLiteral("Host"), true);
    S->AddItem(QStringLiteral("Inner"), false, inner.Get());
    SetText(QStringLiteral("function Global; begin result := Twice(Answer); end;\n"
                           "function WithFirst; begin with Inner do result := Answer; end;\n"
                           "function Item; begin result := Inner.Answer + Host.Answer; end;"));
    EXPECT_EQ(Call(QStringLiteral("Global")), Variant(84));
    EXPECT_EQ(Call(QStringLiteral("WithFirst")), Variant(7));
    EXPECT_EQ(Call(QStringLiteral("Item")), Variant(49));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

// Host.Tick, which counts its calls in Ticks and interrupts the script at the After-th.
static void AddStoppingTick(THostObject &Host, TDCScripter *Scripter, int &Ticks, int After)
{
    Host.Add(QStringLiteral("Tick"), [Scripter, &Ticks, After](std::vector<Variant> &) {
        if (++Ticks == After)
            Scripter->InterruptScript();
        return Variant();
    });
}

TEST_F(PascalTest, AnInterruptEndsARunningLoop)
{
    int ticks = 0;
    AddStoppingTick(*Host, S, ticks, 5);
    AddHost();
    SetText(QStringLiteral("var n;\nbegin n := 0; while true do begin Host.Tick; n := n + 1; end; end."));
    S->Run();
    EXPECT_EQ(ticks, 5);
    EXPECT_LE(Var(QStringLiteral("n")).AsInteger(), 5);
    // The next run is not stopped by the old request.
    SetText(QStringLiteral("var n;\nbegin n := 0; while n < 3 do n := n + 1; end."));
    S->Run();
    EXPECT_EQ(Var(QStringLiteral("n")), Variant(3));
}

TEST_F(PascalTest, ScriptNativeScriptNestingKeepsTheOuterRun)
{
    // The host member calls back into the same module while the outer call runs.
    Host->Add(QStringLiteral("CallBack"), [this](std::vector<Variant> &Args) {
        return Call(QStringLiteral("Inner"), {Args.at(0)});
    });
    AddHost();
    SetText(QStringLiteral("function Inner(x); begin result := x * 10; end;\n"
                           "function Outer; var s; begin s := 0; try s := Host.CallBack(4) + 1; finally s := s + 100; "
                           "end; result := s; end;"));
    EXPECT_EQ(Call(QStringLiteral("Outer")), Variant(141));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

TEST_F(PascalTest, NestedRunErrorsReachTheOuterTryOnlyAsTheCallsError)
{
    Host->Add(QStringLiteral("CallBack"), [this](std::vector<Variant> &) { return Call(QStringLiteral("Fails")); });
    AddHost();
    SetText(QStringLiteral("var trail;\n"
                           "procedure Fails; begin trail := trail + 'in '; raise('deep'); end;\n"
                           "function Outer; begin trail := ''; try Host.CallBack; trail := trail + 'after '; except "
                           "trail := trail + 'caught'; end; result := trail; end;"));
    const Variant r = Call(QStringLiteral("Outer"));
    EXPECT_TRUE(r.AsString().startsWith(QStringLiteral("in "))) << r.AsString().toStdString();
    EXPECT_TRUE(r.AsString().endsWith(QStringLiteral("caught"))) << r.AsString().toStdString();
}

// A call opens its routine's frame in one step and gives the caller its own back on return:
// what the caller computed before a call is there after it, also where the frames cross the
// value stack's pages, and what the frames held is let go on return and when an error
// unwinds them.
TEST_F(PascalTest, DeepCallsKeepTheCallersValuesAndLetGoOfWhatTheirFramesHeld)
{
    AddHost();
    SetText(QStringLiteral(
        "function Sum(n); var k, o, t; begin k := n * 2; o := Host; t := 'x'; t := t + t;\n"
        "  if n = 0 then Result := 0 else Result := Sum(n - 1) + k + Length(t) - Length(t) end;\n"
        "function Deep(n); var o; begin o := Host; if n = 0 then Result := 1 div n else Result := Deep(n - 1) end;\n"
        "function Guarded(n); begin try Result := Deep(n) except Result := -1 end end;\n"
        "function Fib(n); begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end;\n"
        "begin end."));
    S->Run();
    const uint32_t held = Host->RefCount();
    EXPECT_EQ(Call(QStringLiteral("Sum"), {Variant(3000)}), Variant(3000 * 3001));
    EXPECT_EQ(Host->RefCount(), held);
    EXPECT_EQ(Call(QStringLiteral("Guarded"), {Variant(3000)}), Variant(-1));
    EXPECT_EQ(Host->RefCount(), held);
    EXPECT_EQ(Call(QStringLiteral("Fib"), {Variant(20)}), Variant(6765));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

// A frame lets go of what its slots held whatever their number (a routine of a few slots
// and one of many are emptied different ways), its first and last local and its parameter
// alike, on a return and when an error unwinds it through several frames.
TEST_F(PascalTest, FramesOfEverySizeLetGoOfTheirObjectsAndArrays)
{
    Host->Add(QStringLiteral("Refs"), [&](std::vector<Variant> &) { return Variant(int(Host->RefCount())); });
    AddHost();
    // Run gives how Host's count moved over the calls, read right after them (nothing pushed since);
    // over no call at all it moves by what the reading itself holds.
    SetText(QStringLiteral(
        "var fail;\n"
        "procedure Keep(p); begin end;\n"
        "function None(p, n); begin\n"
        "  if n > 0 then Result := None(Host, n - 1) else Result := 1 div (1 - fail) end;\n"
        "function One(p, n); var a; begin a := Host;\n"
        "  if n > 0 then Result := One(Host, n - 1) else Result := 1 div (1 - fail) end;\n"
        "function Six(p, n); var f: array[0..1] of Variant; a, b, c, d, e; begin a := Host; f[0] := Host; f[1] := "
        "Host;\n"
        "  if n > 0 then Result := Six(Host, n - 1) else Result := 1 div (1 - fail) end;\n"
        "function Nine(p, n); var a, b, c, d, e, f, g, h, i; begin a := Host; i := Host; e := 'text' + 'x';\n"
        "  if n > 0 then Result := Nine(Host, n - 1) else Result := 1 div (1 - fail) end;\n"
        "function Calls(which); begin\n"
        "  if which < 0 then Result := 0 else if which = 2 then begin Keep(Host); Keep(Host); Result := 1 div (1 - "
        "fail) end\n"
        "  else if which = 0 then Result := None(Host, 3) else if which = 1 then Result := One(Host, 3)\n"
        "  else if which = 6 then Result := Six(Host, 3) else Result := Nine(Host, 3) end;\n"
        "function Run(which, failing); var before, r; begin fail := failing; before := Host.Refs;\n"
        "  if failing = 0 then begin r := Calls(which); r := Host.Refs - before end\n"
        "  else try r := Calls(which) except r := Host.Refs - before end;\n"
        "  Result := r end;\n"
        "begin end."));
    S->Run();
    const uint32_t held = Host->RefCount();
    const Variant reading = Call(QStringLiteral("Run"), {Variant(-1), Variant(0)});
    for (const int which : {0, 1, 2, 6, 9}) {
        EXPECT_EQ(Call(QStringLiteral("Run"), {Variant(which), Variant(0)}), reading) << which << " after a return";
        // Four frames deep the last one divides by zero.
        EXPECT_EQ(Call(QStringLiteral("Run"), {Variant(which), Variant(1)}), reading) << which << " after an error";
        EXPECT_EQ(Host->RefCount(), held) << which;
    }
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

// An event's handler runs on the prepared way when nothing of the script is open, the general
// way when it is raised again while it runs: each run sees its own Sender and values, and a
// handler that fails is reported and leaves the next event as before.
TEST_F(PascalTest, AnEventRaisedAgainInsideItsHandlerOrFailingThereLeavesTheNextEventAsBefore)
{
    auto *form = new TDataModule(nullptr);
    TButton *button = ClickableButton(form);
    bool fail = false, nest = true;
    Host->Add(QStringLiteral("Again"), [&](std::vector<Variant> &) {
        if (nest)
            button->Click();
        return Variant();
    });
    Host->Add(QStringLiteral("ShouldFail"), [&](std::vector<Variant> &) { return Variant(fail); });
    AddHost();
    S->SetModule(form);
    SetText(QStringLiteral("var depth, log;\n"
                           "procedure Button1Click(Sender); var s; begin\n"
                           "  depth := depth + 1; s := depth; if Sender.Name <> 'Button1' then s := 9;\n"
                           "  try\n"
                           "    if depth < 3 then Host.Again;\n"
                           "    if Host.ShouldFail then raise('handler failed');\n"
                           "    log := log * 10 + s\n"
                           "  finally depth := depth - 1 end\n"
                           "end;\n"
                           "begin depth := 0; log := 0 end."));
    S->SetHookAllEvents(true);
    S->Run();
    button->Click();
    EXPECT_EQ(Var(QStringLiteral("log")), Variant(321));
    EXPECT_EQ(Var(QStringLiteral("depth")), Variant(0));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    // Failing in the outermost run only.
    nest = false;
    fail = true;
    button->Click();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].Description.contains(QStringLiteral("handler failed")))
        << Errors[0].Description.toStdString();
    EXPECT_EQ(Var(QStringLiteral("depth")), Variant(0));
    fail = false;
    for (int i = 0; i < 3; ++i)
        button->Click();
    EXPECT_EQ(Var(QStringLiteral("log")), Variant(321111));
    EXPECT_EQ(Var(QStringLiteral("depth")), Variant(0));
    EXPECT_EQ(Errors.size(), 1);
    S->Free();
    S = nullptr;
    form->Free();
}

// A handler on the prepared way lends its Sender the handler's own reference: whatever the
// script does with its parameter (drops it, puts another object in its place, keeps it in a
// variable or a local, fails, is stopped), the Sender holds after each event what it held
// before (one more while a script variable keeps it) and the next event sees it whole.
TEST_F(PascalTest, AnEventsSenderHoldsAfterEachEventWhatItHeldBeforeWhateverItsHandlerDidWithIt)
{
    auto *form = new TDataModule(nullptr);
    TButton *button = ClickableButton(form);
    IDispatch *sender = nullptr;
    Host->Add(QStringLiteral("See"), [&](std::vector<Variant> &Args) {
        sender = Args.at(0).VDispatch();
        return Variant();
    });
    int ticks = 0;
    AddStoppingTick(*Host, S, ticks, 3);
    AddHost();
    S->SetModule(form);
    SetText(QStringLiteral("var mode, kept, names;\n"
                           "procedure Button1Click(Sender); var o; begin\n"
                           "  Host.See(Sender); o := Sender; names := names + Sender.Name + ';';\n"
                           "  if mode = 1 then Sender := nil;\n"
                           "  if mode = 2 then kept := Sender;\n"
                           "  if mode = 3 then kept := nil;\n"
                           "  if mode = 4 then raise('failed with ' + Sender.Name);\n"
                           "  if mode = 5 then Sender := Host;\n"
                           "  if mode = 6 then while true do Host.Tick;\n"
                           "end;\n"
                           "begin mode := 0; names := '' end."));
    S->SetHookAllEvents(true);
    S->Run();
    // What holds the Sender between events (the handler's cache among them).
    auto held = [&] {
        sender->AddRef();
        return sender->Release();
    };
    button->Click();
    ASSERT_NE(sender, nullptr);
    const uint32_t base = held(), hostHeld = Host->RefCount();
    struct TStep {
        int Mode;
        uint32_t Kept; // references a script variable holds after the event
    };
    const TStep steps[] = {{0, 0}, {1, 0}, {0, 0}, {2, 1}, {0, 1}, {1, 1},
                           {3, 0}, {4, 0}, {0, 0}, {5, 0}, {6, 0}, {0, 0}};
    QString names = QStringLiteral("Button1;");
    for (const TStep &step : steps) {
        S->SetScriptVar(QStringLiteral("mode"), Variant(step.Mode));
        button->Click();
        names += QStringLiteral("Button1;");
        EXPECT_EQ(held(), base + step.Kept) << "mode " << step.Mode;
        EXPECT_EQ(Host->RefCount(), hostHeld) << "mode " << step.Mode;
    }
    EXPECT_EQ(Var(QStringLiteral("names")).AsString(), names);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].Description.contains(QStringLiteral("failed with Button1")))
        << Errors[0].Description.toStdString();
    EXPECT_EQ(ticks, 3);
    S->Free();
    S = nullptr;
    form->Free();
}

} // namespace vel::test
