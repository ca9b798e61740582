// The engine's own units from a script: a parser driven over a text, an expression
// compiled and run in a scripter the script made, the registry asked, records both
// ways, values that never become addresses, and every registration gone afterwards.
#include "engine/activescript/AxDebugState.h"
#include "engine/parsers/LanguageParsers.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/pascal/ExprParser.h"
#include "platform/rtl/StringList.h"
#include "engine/scripter/DCScripter.h"
#include "project/bindings/EngineBindings.h"
#include "project/bindings/tests/ScriptBodyFixture.h"
#include "project/run/VelStdInit.h"
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vel;

// Runs script bodies against the engine's bound units and compares what they return with results
// worked out by hand or by the same calls in C++. Most tests give RunBody a list of variables and
// a body that builds one text in Result, so several checks fail or pass as one string. Where a
// test must pass in a record or declare its own functions, it sets the whole script through S and
// calls it with DispatchMethod. The registry and the debug lock outlive a single test, so whatever
// a test registers or takes it also gives back. This printer lets a failed comparison show its
// texts in quotes.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// The same walk over the same text in C++.
QString NativeTokens(const QString &Text)
{
    // The list is a local that outlives the parser's whole walk, whereas the script's version
    // frees its list before walking.
    TStringList lines;
    lines.SetText(Text);
    TDelphiParser p(nullptr);
    p.SetStrings(&lines);
    QString out;
    // The current token is looked at before the first NextToken, so whatever the parser holds
    // right after SetStrings passes the same filter here as in the script. Both loops must keep
    // this order, or their texts differ at the start or the end.
    while (!p.ParserEOF()) {
        // White space tokens are left out; each other token becomes its number, a colon, its text
        // and a space.
        if (p.Token() != tokWhiteChar)
            out += QString::number(p.Token()) + ':' + p.TokenString() + ' ';
        p.NextToken();
    }
    return out;
}

using EngineBindings = vel::test::ScriptBodyFixture;

TEST_F(EngineBindings, AScriptDrivesAParserOverAText)
{
    // The expected tokens come from NativeTokens rather than a literal, so renumbering the token
    // constants does not break the test. The loop's last token already ends in a space, which is
    // why the tail is "| end" with none before it. That tail shows that LinePtr can be set and
    // read back on a parser that has finished its text.
    EXPECT_EQ(RunBody("P, L, S",
                      "  L := TStringList.Create;\r\n"
                      "  L.Text := 'begin X := 12; end.';\r\n"
                      "  P := TDelphiParser.Create(nil);\r\n"
                      "  P.Strings := L;\r\n"
                      "  L.Free;\r\n"  // the parser keeps a copy of its own
                      "  S := '';\r\n"
                      "  while not P.ParserEOF do\r\n"
                      "  begin\r\n"
                      "    if P.Token <> tokWhiteChar then S := S + IntToStr(P.Token) + ':' + P.TokenString + ' ';\r\n"
                      "    P.NextToken;\r\n"
                      "  end;\r\n"
                      "  P.LinePtr := 'end';\r\n"
                      "  S := S + '| ' + P.LinePtr;\r\n"
                      "  P.Free;\r\n"
                      "  Result := S;"),
              NativeTokens("begin X := 12; end.") + "| end");
}

TEST_F(EngineBindings, AnExpressionIsCompiledAndRunInAScripterTheScriptMade)
{
    // Run has to come first, as it sets Base to 20. Twice(2) then makes it 40, and Evaluate adds
    // the length of 'ab' to give 42. Reading ScriptVars last gives 40, so evaluating an expression
    // has left the variable as it was. The doubled quotes are the outer script's way of writing
    // quotes inside a text.
    EXPECT_EQ(RunBody("Sc, R",
                      "  Sc := TDCScripter.Create(nil);\r\n"
                      "  Sc.Language := 'DelphiScript';\r\n"
                      "  Sc.Script.Text := 'var Base; procedure Twice(X); begin Base := Base * X; end; begin Base := 20; end.';\r\n"
                      "  Sc.Run;\r\n"
                      "  Sc.DispatchMethod('Twice', [2]);\r\n"
                      "  R := Sc.Evaluate('Base + Length(''ab'')');\r\n"
                      "  R := IntToStr(R) + ' ' + IntToStr(Sc.ScriptVars['Base']);\r\n"
                      "  Sc.Free;\r\n"
                      "  Result := R;"),
              "42 40");
}

TEST_F(EngineBindings, TheRegistryAnswersAndScriptRecordsGoByTheirIds)
{
    // The first four digits are three names that are registered and one that is not. If cDigit
    // were not found, its number would be missing and the text one field shorter. The closing "10"
    // is ScriptMadeConst present after RegisterConst and gone after UnregisterConst, which needs
    // both the name and the id that RegisterConst returned.
    EXPECT_EQ(RunBody("L, V, Id, S",
                      "  L := TStringList.Create;\r\n"
                      "  GetRegisteredClassesList(L);\r\n"
                      "  S := IntToStr(Ord(L.IndexOf('TDelphiParser') >= 0)) + IntToStr(Ord(IsClassRegistered('TStringList')));\r\n"
                      "  S := S + IntToStr(Ord(IsMethodRegistered('FieldByName'))) + IntToStr(Ord(IsConstRegistered('nothing_here')));\r\n"
                      "  if GetRegisteredConst('cDigit', V) then S := S + ' ' + IntToStr(V);\r\n"
                      "  S := S + ' ' + IntToStr(tNoTypeInfoTypes) + ' ' + IntToStr(MaxParams) + ' ' + ExternalRunner;\r\n"
                      "  Id := RegisterConst('ScriptMadeConst', 5);\r\n"
                      "  S := S + ' ' + IntToStr(Ord(IsConstRegistered('ScriptMadeConst')));\r\n"
                      "  UnregisterConst('ScriptMadeConst', Id);\r\n"
                      "  S := S + IntToStr(Ord(IsConstRegistered('ScriptMadeConst')));\r\n"
                      "  L.Free;\r\n"
                      "  Result := S;"),
              "1110 1023 126 32 velmora 10");
    // An id that names no constant record is refused, never taken for one.
    EXPECT_THROW(RunBody("X", "  UnregisterConst('mrOk', 12345);"), Exception);
    // The exception alone would not show that the constant survived the refused call, so the
    // registry is asked from C++ as well.
    EXPECT_TRUE(IsConstRegistered("mrOk"));
}

// The two sizes tell separate records from a shared one: if both calls gave the same record, the
// second assignment would show through the first and the text would begin with "88". The -1 is the
// lock count while nobody holds the lock.
TEST_F(EngineBindings, RecordsAndValuesStayInsideTheHandleTable)
{
    // A new record each call; a copy of fPDMLock each read.
    EXPECT_EQ(RunBody("A, B, L1, L2",
                      "  A := TParamRec; A.PSize := 4;\r\n"
                      "  B := TParamRec; B.PSize := 8;\r\n"
                      "  L1 := fPDMLock; L2 := fPDMLock;\r\n"
                      "  Result := IntToStr(A.PSize) + IntToStr(B.PSize) + IntToStr(L1.LockCount);"),
              "48-1");
    // With L set to nil the script keeps only the number in H, and PointerToVariant must turn that
    // back into the same list, still holding its line. L is then a full reference again, good for
    // indexing and for Free.
    EXPECT_EQ(RunBody("L, H, S",
                      "  L := TStringList.Create;\r\n"
                      "  L.Add('x');\r\n"
                      "  H := VarToPointer(L);\r\n"
                      "  L := nil;\r\n"
                      "  L := PointerToVariant(H);\r\n"
                      "  S := L[0];\r\n"
                      "  L.Free;\r\n"
                      "  Result := S;"),
              "x");
    // Numbers that were never handed out are refused in both directions, and so is a script's
    // attempt to finalize the engine. The body is printed with a failure to tell which of the
    // three did not raise.
    for (const char *body : {"  X := PointerToVariant(123456789);", "  X := VarToPointer(987654321);",
                             "  DCUnitFinalization;"})
        EXPECT_THROW(RunBody("X", body), Exception) << body;
    EXPECT_TRUE(IsClassRegistered("TDCScripter"));  // the engine is still there
}

TEST_F(EngineBindings, CompiledScriptsAndRunnersGoThroughAScriptsStream)
{
    // A is saved without having been run, and B gets only the compiled stream, no script text;
    // Twice(21) giving 42 shows that the code itself travelled. Position goes back to 0 before
    // each load because saving leaves the stream at its end. Clear empties it in between, so the
    // runner's data stands alone. The last digit asks that loading stops exactly where saving did,
    // with nothing left unread.
    EXPECT_EQ(RunBody("A, B, M, S",
                      "  A := TDCScripter.Create(nil);\r\n"
                      "  A.Language := 'DelphiScript';\r\n"
                      "  A.Script.Text := 'var Base; function Twice(X); begin Result := X * 2; end; begin Base := 5; end.';\r\n"
                      "  M := TMemoryStream.Create;\r\n"
                      "  A.SaveCompiledScriptToStream(M);\r\n"
                      "  S := IntToStr(Ord(M.Size > 0));\r\n"
                      "  M.Position := 0;\r\n"
                      "  B := TDCScripter.Create(nil);\r\n"
                      "  B.Language := 'DelphiScript';\r\n"
                      "  B.LoadCompiledScriptFromStream(M);\r\n"
                      "  S := S + ' ' + IntToStr(B.DispatchMethod('Twice', [21]));\r\n"
                      "  M.Clear;\r\n"
                      "  A.Run;\r\n"
                      "  A.ScriptRun.SaveToStream(M);\r\n"
                      "  M.Position := 0;\r\n"
                      "  B.ScriptRun.LoadFromStream(M);\r\n"
                      "  S := S + ' ' + IntToStr(Ord(M.Position = M.Size));\r\n"
                      "  A.Free; B.Free; M.Free;\r\n"
                      "  Result := S;"),
              "1 42 1");
    // The finally part frees the scripter, and the exception still has to come out of RunBody.
    EXPECT_THROW(RunBody("A", "  A := TDCScripter.Create(nil);\r\n  try A.SaveCompiledScriptToStream(nil); finally A.Free; end;"),
                 Exception);
}

TEST_F(EngineBindings, TheDebugManagersStateAndErrorRecordsAreTheRealOnes)
{
    // Asked for first, so that the application cookie exists before the checks below read it.
    GetProcessDebugManager();
    {
        // The block ends the hold here; otherwise the counts read further down would include it.
        std::lock_guard lock(fPDMLock);
        ASSERT_NE(_AppHandle, 0u) << "the debug application has its cookie";
    }
    // Held twice by this thread while the script reads it.
    {
        // Two guards on one thread work only because the lock is recursive. The script must then
        // see a LockCount of 0, a RecursionCount of 2 and this thread's id as the owner.
        std::lock_guard outer(fPDMLock);
        std::lock_guard inner(fPDMLock);
        EXPECT_EQ(RunBody("L", "  L := fPDMLock;\r\n"
                               "  Result := IntToStr(L.LockCount) + ' ' + IntToStr(L.RecursionCount) + ' ' + IntToStr(L.OwningThread);"),
                  QStringLiteral("0 2 %1").arg(::gettid()));
    }
    // Both guards are gone, so the count is back to -1 and no thread owns the lock.
    EXPECT_EQ(RunBody("L", "  L := fPDMLock;\r\n  Result := IntToStr(L.LockCount) + ' ' + IntToStr(L.OwningThread);"), "-1 0");
    EXPECT_EQ(RunBody("X", "  Result := _AppHandle;"), QString::number(_AppHandle));

    // ScriptError takes the error record as a host hands it over.
    EXCEPINFO info;
    // Cyrillic texts, so that a loss in converting them to or from the record would show in the
    // message.
    info.bstrSource = "Касса";
    info.bstrDescription = "Нет связи с ККМ";
    Variant record;
    // The record becomes a Variant, the form in which DispatchMethod can pass it to the script as
    // an argument.
    ConvertTExcepInfoToVariant(info, record);
    // F turns UseExceptions on and hands over a real record; G hands over a plain text and leaves
    // UseExceptions alone. F's last statement is reached only if ScriptError returns, which the
    // test counts as a failure.
    S.Script()->SetText("function F(E);\r\nvar Sc, H;\r\nbegin\r\n  Sc := TDCScripter.Create(nil);\r\n"
                        "  Sc.UseExceptions := True;\r\n  H := False;\r\n"
                        "  try Sc.ScriptError(nil, E, 3, 4, H); finally Sc.Free; end;\r\n"
                        "  Result := E.bstrSource;\r\nend;\r\n"
                        "procedure G; var Sc, H; begin Sc := TDCScripter.Create(nil); Sc.ScriptError(nil, 'text', 1, 1, H); end;\r\n"
                        "begin\r\nend.");
    // Caught by hand rather than with EXPECT_THROW because the message matters: it must carry the
    // description from the record.
    try {
        S.DispatchMethod("F", {record});
        ADD_FAILURE() << "ScriptError with exceptions on did not raise";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains("Нет связи с ККМ")) << e.Message().toStdString();
    }
    // The refusal has its own message, which tells it from a script error raised in the ordinary
    // way. It comes although G never sets UseExceptions.
    try {
        S.DispatchMethod("G", {});
        ADD_FAILURE() << "a text taken for the record";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains("no TExcepInfo record")) << e.Message().toStdString();
    }
}

TEST_F(EngineBindings, TheParserUnitsRoutinesHelpersAndSavedStates)
{
    // Worked results: #48 is the character 0, so the set reads "0abcd". StringToID ignores case,
    // so Alpha, beta and ALPHA give 1, 2, 1. The state is saved on alpha with CharPos 5, just past
    // its five letters; two more tokens reach gamma, and restoring returns to alpha. In 'a;,' two
    // steps stop at the semicolon, so it is the current character, the comma is not, and the comma
    // comes next: "101".
    struct TCase {
        const char *Vars;
        const char *Body;
        const char *Expected;
    } cases[] = {
        // Routines of the unit; one named like a reserved word is called as any other.
        {"S", "  Result := ParseCharSetDef('''a''..''d'', #48') + ' ' + FloatToStr(GetFloatFromString('2.5') * 2);",
         "0abcd 5"},
        {"S", "  Register;\r\n  Result := IntToStr(Ord(IsClassRegistered('TSqlParser')));", "1"},
        {"S", "  Result := DCRemoveIfDefs('a {$IFDEF X} b {$ENDIF} c', 'Y', '', '', False);", "a  c"},
        // Texts numbered: the first number of a text stays its number.
        {"C, S",
         "  C := TDCIDStringConvert.Create;\r\n"
         "  S := IntToStr(C.StringToID('Alpha')) + IntToStr(C.StringToID('beta')) + IntToStr(C.StringToID('ALPHA'));\r\n"
         "  S := S + C.IDToString(2);\r\n  C.Free;\r\n  Result := S;",
         "121beta"},
        // A saved state goes back; the error point is a record.
        {"P, D, S",
         "  P := TModuleParser.Create(nil);\r\n"
         "  P.LinePtr := 'alpha beta gamma';\r\n"
         "  D := TTokenData.Create;\r\n"
         "  P.NextValidToken;\r\n  P.StateToTokenData(D);\r\n"
         "  P.NextValidToken; P.NextValidToken;\r\n"
         "  S := P.TokenString;\r\n  P.TokenDataToState(D);\r\n"
         "  S := S + ' ' + P.TokenString + ' ' + IntToStr(D.CharPos) + ' ' + IntToStr(P.GetErrorPoint.x);\r\n"
         "  D.Free; P.Free;\r\n  Result := S;",
         "gamma alpha 5 1"},
        // Characters are passed as one-character texts.
        {"P, S",
         "  P := TModuleParser.Create(nil);\r\n  P.LinePtr := 'a;,';\r\n  P.NextToken; P.NextToken;\r\n"
         "  S := IntToStr(Ord(P.IsTokenChar(';'))) + IntToStr(Ord(P.IsTokenChar(','))) + IntToStr(Ord(P.IsNextTokenChar(',')));\r\n"
         "  P.Free;\r\n  Result := S;",
         "101"},
        // The module parser's defines and skip flags.
        {"P, S",
         "  P := TDCIncludeParser.Create(nil);\r\n"
         "  P.LinePtr := '{$DEFINE ALPHA} x';\r\n  P.NextValidToken;\r\n"
         "  S := IntToStr(Ord(P.DefineIsDefined('ALPHA'))) + IntToStr(Ord(P.SkipFlag[3]));\r\n"
         "  P.SkipFlag[3] := True;\r\n  S := S + IntToStr(Ord(P.SkipFlag[3])) + ' ' + P.TokenString;\r\n"
         "  P.Free;\r\n  Result := S;",
         "101 x"},
    };
    // In the IFDEF row only Y is defined, so the part under X is dropped and the spaces on both
    // sides of it remain, giving two. In the last row one NextValidToken carries out the DEFINE
    // and lands on x; the flag reads 0 before it is set and 1 after.
    for (const TCase &c : cases)
        EXPECT_EQ(RunBody(c.Vars, QString::fromUtf8(c.Body)), QString::fromUtf8(c.Expected)) << c.Body;
    // A position outside the text is refused: the scanner would read past it.
    const char *const FreeP = "\r\n  finally P.Free; end;";
    // Each Body opens a try that its Cleanup closes with finally, so the objects are freed even
    // though the statement under test raises. The two halves make sense only joined; a new row
    // must leave exactly one try open.
    const struct {
        const char *Body, *Cleanup;
    } refused[] = {
        {"  P := TModuleParser.Create(nil);\r\n  try P.LinePtr := 'ab'; P.CharPos := 3000;", FreeP},
        {"  P := TModuleParser.Create(nil);\r\n  try P.LinePtr := 'ab'; P.TokenCharPos := -1;", FreeP},
        {"  P := TModuleParser.Create(nil);\r\n  try P.ErrorFmt('bad %s at %d', ['x', 3]);", FreeP},
        {"  P := TDCIncludeTokenData.Create;\r\n  try P.AddOperation(soRelease);", FreeP},
        // closing the buffer the parser reads would leave it reading freed text
        {"  P := TDCIncludeParser.Create(nil); D := TDCIncludeTokenData.Create;\r\n"
         "  try P.LinePtr := 'a'; P.AddIncludeStream('b c'); D.AddOperation(soAdd); D.ProcessSinglePop(P);",
         "\r\n  finally D.Free; P.Free; end;"},
    };
    // D is declared for every row though only the last one uses it. A row passes on any engine
    // Exception, so a mistake in a new body could pass as well as the refusal it is meant to show.
    for (const auto &r : refused)
        EXPECT_THROW(RunBody("P, D", QString::fromUtf8(r.Body) + QString::fromUtf8(r.Cleanup)), Exception) << r.Body;
}

TEST_F(EngineBindings, TheScriptUnitsRunnersRoutinesAndRecords)
{
    struct TCase {
        const char *Vars;
        const char *Body;
        const char *Expected;
    } cases[] = {
        // The runner behind a scripter answers for its script.
        {"Sc, L, H, Q, S",
         "  Sc := TDCScripter.Create(nil);\r\n"
         "  Sc.Language := 'DelphiScript';\r\n"
         "  Sc.Script.Text := 'var Base; begin Base := 20; end.';\r\n"
         "  Sc.Run;\r\n"
         "  Sc.ScriptRun.SetVarValue('Base', 21);\r\n"
         "  L := TStringList.Create;\r\n  Sc.ScriptRun.GetVarList(L);\r\n"
         "  Sc.ScriptRun.GetWatchesPreffixes(H, Q);\r\n"
         "  S := IntToStr(Sc.ScriptRun.GetVarValue('Base')) + ' ' + IntToStr(Ord(L.IndexOf('Base') >= 0)) + ' ' + H + Q;\r\n"
         "  S := S + ' ' + IntToStr(Sc.ScriptRun.EvaluateExpression('Base * 2'));\r\n"
         "  L.Free; Sc.Free;\r\n  Result := S;",
         "21 1 $' 42"},
        // A runner made for a scripter; one left over goes with the scripter.
        {"Sc, R, S",
         "  Sc := TDCScripter.Create(nil);\r\n"
         "  R := TDelphiRunner.Create(Sc, 'Extra');\r\n"
         "  S := IntToStr(Ord(R.ParseScript('var A; begin A := 3; end.')));\r\n"
         "  R.Run;\r\n  S := S + IntToStr(R.GetVarValue('A'));\r\n"
         "  R.FreeRunner;\r\n"
         "  R := TDelphiRunner.Create(Sc, 'Second');\r\n"
         "  Sc.Free;\r\n  Result := S;",
         "13"},
        // A syntax check fills its var parameters.
        {"Sc, L, C, T, S",
         "  Sc := TDCScripter.Create(nil);\r\n"
         "  Sc.Language := 'DelphiScript';\r\n"
         "  Sc.Script.Text := 'begin' + #13#10 + '  X := ;' + #13#10 + 'end.';\r\n"
         "  S := IntToStr(Ord(Sc.CheckSyntaxEx2(L, C, T, False)));\r\n"
         "  Sc.Free;\r\n  Result := S + ' ' + IntToStr(L) + ' ' + IntToStr(Ord(T <> ''));",
         "0 2 1"},
        // Values, characters and records.
        {"R, S",
         "  R := TParamInfo; R.size := 8;\r\n"
         "  S := IntToStr(VarToSet(5, 1)) + _Chr(1046) + IntToStr(R.size) + ' ' + GetRegisteredClassInfo(0).Name;\r\n"
         "  Result := S;",
         "5Ж8 "},
    };
    // The bodies and results are read as UTF-8, which the expected Ж, character 1046, depends on.
    for (const TCase &c : cases)
        EXPECT_EQ(RunBody(c.Vars, QString::fromUtf8(c.Body)), QString::fromUtf8(c.Expected)) << c.Body;
    // What would tear down the engine's own objects or make an address is refused.
    for (const char *body :
         {"  X := TDCScripter.Create(nil);\r\n  try X.Language := 'DelphiScript'; X.Script.Text := 'begin end.'; X.Run; "
          "X.ScriptRun.FreeRunner;\r\n  finally X.Free; end;",
          "  RegisterRWProc('TMine');", "  X := _Chr(70000);", "  X := GetRegisteredClassInfo(-1);"})
        EXPECT_THROW(RunBody("X", body), Exception) << body;
}

TEST_F(EngineBindings, AnActiveScriptingRunnersIdentifierIsARecord)
{
    // The first digit compares the runner's identifier with its default, and the second asks that
    // D1 is not zero, so that two empty records could not pass as equal. The third reads CatID
    // again after the assignment of a class and finds the D1 kept in G.
    EXPECT_EQ(RunBody("Sc, G, S",
                      "  Sc := TDCScripter.Create(nil);\r\n"
                      "  Sc.Language := 'VBScript';\r\n"
                      "  Sc.Script.Text := 'Dim A' + #13#10 + 'A = 1';\r\n"
                      "  Sc.Run;\r\n"
                      "  G := Sc.ScriptRun.CatID;\r\n"
                      "  S := IntToStr(Ord(G.D1 = Sc.ScriptRun.GetDefaultCatID.D1)) + IntToStr(Ord(G.D1 <> 0));\r\n"
                      "  Sc.ScriptRun.CatID := TStringList;\r\n"  // no record: nothing changes
                      "  S := S + IntToStr(Ord(Sc.ScriptRun.CatID.D1 = G.D1));\r\n"
                      "  Sc.Free;\r\n  Result := S;"),
              "111");
}

TEST_F(EngineBindings, IdentifierDescriptorsAndTheRunnersDebugProject)
{
    // B starts without parameters (0) and has them after Assign (1). Then come the name, the
    // identifier type 2, and the kinds of the two parameters: 2 for ptConst, which replaced the
    // ptNormal given to AddParam, and 1 for ptVar.
    EXPECT_EQ(RunBody("A, B, S",
                      "  A := TIdentListItem.Create;\r\n"
                      "  A.Name := 'Sum'; A.IdentType := tifunction;\r\n"
                      "  A.AddParam('X', ptNormal); A.AddParam('Y', ptVar);\r\n"
                      "  A.Params[0] := ptConst;\r\n"
                      "  B := TIdentListItem.Create;\r\n"
                      "  S := IntToStr(Ord(B.HasParams));\r\n"
                      "  B.Assign(A);\r\n"
                      "  S := S + IntToStr(Ord(B.HasParams)) + B.Name + IntToStr(B.IdentType) + IntToStr(B.Params[0]) + IntToStr(B.Params[1]);\r\n"
                      "  A.Free; B.Free;\r\n"
                      "  Result := S;"),
              "01Sum221");
    // No parameter has been added, so even index 0 is out of range; setting a kind does not create
    // the parameter.
    EXPECT_THROW(RunBody("A", "  A := TIdentListItem.Create; A.Params[0] := ptVar;"), Exception);
    // A script run in the ordinary way has no debug project, and the property must give a nil the
    // script can compare.
    EXPECT_EQ(RunBody("Sc, S",
                      "  Sc := TDCScripter.Create(nil);\r\n"
                      "  Sc.Language := 'DelphiScript';\r\n"
                      "  Sc.Script.Text := 'begin end.';\r\n  Sc.Run;\r\n"
                      "  S := IntToStr(Ord(Sc.ScriptRun.DSProject = nil));\r\n"
                      "  Sc.Free;\r\n  Result := S;"),
              "1");
}

// Reached from the script under the name Stdcall, which is otherwise a calling convention.
int DirectiveNamedFive() { return 5; }

TEST_F(EngineBindings, RoutinesNamedLikeDirectivesAreCalledInStatementsAndExpressions)
{
    // A unit of the test's own, so the odd name is registered only while this test needs it.
    TBindingUnit unit(QStringLiteral("DirectiveNames_test"));
    unit.Initialize([](TBindingUnit &u) { u.Proc<&DirectiveNamedFive>("Stdcall"); });
    // The directive after a routine header is still one.
    S.Script()->SetText("function Twice(X); register;\r\nbegin\r\n  Result := X * 2;\r\nend;\r\n"
                        "function F;\r\nbegin\r\n  Stdcall;\r\n  Result := Twice(Stdcall) + 1;\r\nend;\r\nbegin\r\nend.");
    // Stdcall as a statement drops its 5; as an argument it gives Twice(5) + 1 = 11. Had the word
    // been taken for a directive inside the body, the script would not give this number.
    EXPECT_EQ(VarToStr(S.DispatchMethod("F", {})), "11");
    // Takes Stdcall out of the registry again before the local unit goes away.
    unit.Finalize();
}

TEST_F(EngineBindings, TheUnitsLeaveTheRegistryAsTheyFoundIt)
{
    // Taken with the units in place; each later count is compared with this one.
    const TRegistryCensus with = CountRegistry();
    for (TBindingUnit *unit : {&Dcscript_d5(), &Dcparser_d5(), &Dcpascal_d5()}) {
        // A unit can have been initialized more than once, so the number of Finalize calls it
        // takes is kept and the same number of Initialize calls follows.
        int n = 0;
        for (; unit->Initialized(); ++n)
            unit->Finalize();
        // Shows that the unit really had registered something. Without this, a Finalize that
        // removed nothing would pass the check below.
        EXPECT_NE(CountRegistry(), with) << unit->Name().toStdString();
        // The unit is restored before the next one is taken down, so each is measured against the
        // full registry and later tests find all three in place.
        for (int i = 0; i < n; ++i)
            unit->Initialize();
        // Equal counts after the round trip mean that nothing was left behind by Finalize and
        // registered a second time, and nothing was lost.
        EXPECT_EQ(CountRegistry(), with) << unit->Name().toStdString();
    }
}

} // namespace
