// The language where it is easy to get wrong: each table is one rule, its expected values the
// ones the language documents (a script's value as "TypeName:text", or "error N").
#include "VbsTestHost.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::vbs;
using namespace vel::vbs::testing;

// A constant of the script is seen in every procedure, as a global variable is.
TEST(VbsConformance, ScriptConstantsInProcedures)
{
    // Later is declared below F yet is found, because F runs only when the expression is
    // evaluated, after the whole script. In the row giving "51" the local K hides the script's K
    // inside F, so F() is 5 while K outside is still 1. The row with two declarations of K fails
    // before its expression is reached, so the "1" there is only a filler. The If row shows that a
    // constant declared inside a block at script level still belongs to the whole script.
    RunTable({
        {"Const MAXN = 10\nFunction F() : F = MAXN : End Function", "F()", "Integer:10"},
        {"Option Explicit\nConst MAXN = 10\nDim r\nSub S() : r = MAXN * 2 : End Sub\nS", "r", "Integer:20"},
        {"Function F() : F = Later : End Function\nConst Later = \"x\"", "F()", "String:x"},
        {"Const K = 3\nClass C\n Function M() : M = K + 1 : End Function\nEnd Class\nSet o = New C", "o.M()",
         "Integer:4"},
        {"Const A = 2, B = A\nFunction F() : F = B : End Function", "F()", "Integer:2"},
        {"Const K = 1\nFunction F() : Const K = 5 : F = K : End Function", "F() & K", "String:51"},
        {"Const K = 1\nConst K = 2", "1", "error 1041"},
        {"If True Then\n Const N = 7\nEnd If\nFunction F() : F = N : End Function", "F()", "Integer:7"},
    });
}

// A number against a string: numeric text written in the script compares as the number; any
// other text is unequal, and the number is the lesser; never a Type mismatch.
TEST(VbsConformance, NumbersAgainstStrings)
{
    // Comparisons chain from the left: "" = True is False, and False = False then gives True.
    // Select Case follows the same rule as the = operator, so Case "test" against 3 is passed over
    // without an error and Case "3" matches. The last row holds both sides in variables, where
    // text that is not numeric is still just unequal.
    RunTable({
        {"x = 5", "x = \"\"", "Boolean:False"},
        {"x = 5", "x = \"abc\"", "Boolean:False"},
        {"x = 5", "x < \"abc\"", "Boolean:True"},
        {"x = 5", "\"abc\" > x", "Boolean:True"},
        {"x = 5", "x = \"5\"", "Boolean:True"},
        {"x = 5", "x > \"4.5\"", "Boolean:True"},
        {"", "True = \"True\"", "Boolean:False"},
        {"", "\"true\" <> True", "Boolean:True"},
        {"", "\"\" = True = False", "Boolean:True"},
        {"x = 5 : If x = \"\" Then r = 1 Else r = 2", "r", "Integer:2"},
        {"Select Case 3\n Case \"test\" : r = 1\n Case 3 : r = 2\nEnd Select", "r", "Integer:2"},
        {"Select Case 3\n Case \"3\" : r = 1\n Case Else : r = 2\nEnd Select", "r", "Integer:1"},
        {"s = \"abc\" : n = 1", "s = n", "Boolean:False"},
    });
}

// &H and &O literals: up to four hex digits an Integer in two's complement, a trailing & a Long.
TEST(VbsConformance, HexAndOctalLiterals)
{
    // The same digits change value with the suffix: &H8000 fills the sign bit of 16 and is -32768,
    // while &H8000& is 32768. &HFFFFFFFF already needs all 32 bits, so the suffix leaves it at -1,
    // and a ninth digit is a syntax error. In "x" &hi and "x" &ho no digit of the base follows the
    // letter, so the tokenizer must read & as concatenation and hi or ho as a name. The row adding
    // 0 checks that the trailing & belongs to the literal and is not taken as an operator.
    RunTable({
        {"", "&HFF00&", "Long:65280"},
        {"", "&HFFFF&", "Long:65535"},
        {"", "&H8000&", "Long:32768"},
        {"", "&H8000", "Integer:-32768"},
        {"", "&hff&", "Long:255"},
        {"", "&HFFFFFFFF", "Long:-1"},
        {"", "&HFFFFFFFF&", "Long:-1"},
        {"", "&O177777&", "Long:65535"},
        {"", "&O177777", "Integer:-1"},
        {"", "&H10 + 1", "Integer:17"},
        {"", "&HFF00& + 0", "Long:65280"},
        {"hi = \"y\"", "\"x\" &hi", "String:xy"},
        {"ho = 1", "\"x\" &ho", "String:x1"},
        {"", "&H100000000", "error 1031"},
    });
}

// Statements written on one line.
TEST(VbsConformance, StatementsOnOneLine)
{
    // In the "2" row no ElseIf matches, so y stays Empty and adds nothing to the text. In the "02"
    // row the colon after Then keeps the If on one line, so it ends at the line break and y = 2
    // runs although the condition is False. Without a Dim, x assigned inside S is local to S, so
    // the outer x stays Empty; the next row declares it and sees True. After a dot, rem is a
    // member name and not a comment: d.rem = 1 reaches the Dictionary and fails with 438, where a
    // comment would have let the script succeed.
    RunTable({
        {"c = 2\nIf c = 1 Then\n x = 0\nElseIf c = 2 Then x = 1\nElse\n x = 2\nEnd If", "x", "Integer:1"},
        {"c = 3\nIf c = 1 Then\n x = 0\nElseIf c = 2 Then x = 1 : y = 1\nElse\n x = 2\nEnd If", "x & y", "String:2"},
        {"If False Then x = 1 Else x = 2 End If", "x", "Integer:2"},
        {"If True Then x = 1 End If", "x", "Integer:1"},
        {"x = 0\nIf False Then : x = 1\ny = 2", "x & y", "String:02"},
        {"If True Then : x = 1 : End If", "x", "Integer:1"},
        {"Sub S() x = True End Sub\nS", "IsEmpty(x)", "Boolean:True"},
        {"Dim x\nSub S() x = True End Sub\nS", "x", "Boolean:True"},
        {"Function F() F = 7 End Function", "F()", "Integer:7"},
        {"Dim x\nSub S()\n x = 1 End Sub\nS", "x", "Integer:1"},
        {"Class C\n Public V\n Sub M() : V = 5 : End Sub\nEnd Class\nSet o = New C\nCall (o).M", "o.V", "Integer:5"},
        {"Class C\n Public Sub M() : G = 9 : End Sub\nEnd Class\nDim G\nCall (New C).M", "G", "Integer:9"},
        {"x = 3\nCall ((x))", "x", "Integer:3"},
        {"", "1 >< 2", "Boolean:True"},
        {"", "2 >< 2", "Boolean:False"},
        {"", "1e-94938484", "Double:0"},
        {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"k\", 1\nx = d.Count : d.rem = 1", "x", "error 438"},
        {"Class K\n Public [rem]\nEnd Class\nSet o = New K\no.rem = 4", "o.rem", "Integer:4"},
        {"Function F() : F = 5 : End Function\nx = Me.F()", "x", "Integer:5"},
        {"", "IsObject(Me)", "Boolean:True"},
    });
}

// Stop does nothing without a debugger and breaks where it stands with one; ReDim declares
// the array it names, under Option Explicit too.
TEST(VbsConformance, StopAndReDimDeclaring)
{
    // Stop2 must be read as one name and not as the keyword followed by something else. "35" is
    // the upper bound 3 followed by the element 5. The row with w shows that a ReDim inside a
    // procedure declares its array there too, and ReDim Preserve may name an array that did not
    // exist before.
    RunTable({
        {"x = 1\nStop\nx = 2", "x", "Integer:2"},
        {"Sub S() : Stop : r = 1 : End Sub\nDim r\nS", "r", "Integer:1"},
        {"Dim Stop2 : Stop2 = 3", "Stop2", "Integer:3"},
        {"Option Explicit\nReDim u(3)\nu(3) = 5", "UBound(u) & u(3)", "String:35"},
        {"Option Explicit\nDim r\nSub S()\n ReDim w(1)\n w(1) = 2\n r = w(1)\nEnd Sub\nS", "r", "Integer:2"},
        {"Option Explicit\nReDim Preserve p(2)", "UBound(p)", "Long:2"},
    });

    struct TStops final : TVbsDebugger {
        std::vector<int> Lines;
        // The line is read during the callback, while the engine still stands at the Stop
        // statement.
        void OnStop(TVbsRuntime &R) override { Lines.push_back(R.CurrentLine()); }
    } debugger;
    TEngine e;
    VbsRuntimeOf(e.Script.Get())->SetDebugger(&debugger);
    // Lines count from zero here: Stop is on the third line of the text, after an empty one, so
    // exactly one break at 2 is expected.
    e.Run(QStringLiteral("x = 1\n\nStop\ny = 2"));
    // The debugger is a local object, so it is detached as soon as the run is over.
    VbsRuntimeOf(e.Script.Get())->SetDebugger(nullptr);
    EXPECT_TRUE(e.Site->Errors.empty());
    EXPECT_EQ(debugger.Lines, std::vector<int>{2});
}

// An array without dimensions yet has no bounds to give; a fixed-size array keeps its size.
TEST(VbsConformance, ArraysWithoutDimensionsAndFixedArrays)
{
    // Array() has bounds, 0 to -1, so UBound gives -1, whereas Dim a() has none and gives error 9.
    // Erase takes a dynamic array back to that state but leaves the bounds of a fixed one. VarType
    // 8204 is 8192 for an array plus 12 for Variant. "102" is error 10 followed by the upper bound
    // 2, which shows that the refused ReDim left the array as it was. Rows with the expression "1"
    // expect the script itself to fail.
    RunTable({
        {"Dim a()", "UBound(a)", "error 9"},
        {"Dim a()", "LBound(a)", "error 9"},
        {"Dim a()", "IsArray(a) & \" \" & TypeName(a) & \" \" & VarType(a)", "String:True Variant() 8204"},
        {"Dim a()\nReDim a(2)\nErase a", "UBound(a)", "error 9"},
        {"Dim a()\nReDim Preserve a(2)\na(2) = 4", "UBound(a) & a(2)", "String:24"},
        {"Dim a()\nReDim a(1)\nErase a\nReDim a(3)", "UBound(a)", "Long:3"},
        {"Dim a(2)\nErase a", "UBound(a)", "Long:2"},
        {"", "UBound(Array())", "Long:-1"},
        {"Dim a(2)\nReDim a(5)", "1", "error 10"},
        {"Dim a(2)\nReDim Preserve a(5)", "1", "error 10"},
        {"Dim a(2)\nSub S() : ReDim a(4) : End Sub\nOn Error Resume Next\nS\nn = Err.Number", "n & UBound(a)",
         "String:102"},
        {"Class C\n Public Items()\nEnd Class\nSet o = New C", "UBound(o.Items)", "error 9"},
        {"Class C\n Private F(3)\n Sub Grow() : ReDim F(9) : End Sub\nEnd Class\nSet o = New C\no.Grow", "1",
         "error 10"},
    });
}

// The Err object: Raise's arguments and what it keeps, and the errors the engine raises itself.
TEST(VbsConformance, TheErrObject)
{
    // The fields are copied into r by the script itself, right after the body, so evaluating r
    // later does not depend on what Err holds by then.
    const char *show = "r = Err.Number & \"|\" & Err.Source & \"|\" & Err.Description";
    // With this in force the error stays inside the script and is not reported to the site;
    // otherwise Describe would return "error N" and never reach r.
    const std::string resume = "On Error Resume Next\n";
    const auto with = [&](const char *body) { return resume + body + "\n" + show; };
    // The scripts are put together at run time, so this table owns its strings; a TCase holds only
    // pointers, which would outlive the temporaries that with returns. Number 65536 is out of
    // range and becomes error 5, and vbObjectError + 3 is -2147221504 + 3. Raise without a source
    // or description keeps the earlier ones, hence "5|Mine|custom"; after Err.Clear nothing is
    // left to keep and the standard texts appear.
    const std::string cases[][2] = {
        {with("Err.Raise"),
         "String:450|Microsoft VBScript runtime error|Wrong number of arguments or invalid property assignment"},
        {with("Err.Raise &h10000&"), "String:5|Microsoft VBScript runtime error|Invalid procedure call or argument"},
        {with("Err.Raise &h8007000E&"), "String:7|Microsoft VBScript runtime error|Out of memory"},
        {with("Err.Raise &h800A000D&"), "String:13|Microsoft VBScript runtime error|Type mismatch"},
        {with("Err.Raise vbObjectError + 3, \"App\", \"mine\""), "String:-2147221501|App|mine"},
        {with("Err.Raise 1000, \"Mine\", \"custom\"\nErr.Raise 5"), "String:5|Mine|custom"},
        {with("Err.Raise 1000, \"Mine\", \"custom\"\nErr.Clear\nErr.Raise 5"),
         "String:5|Microsoft VBScript runtime error|Invalid procedure call or argument"},
        {with("x = 1 / 0"), "String:11|Microsoft VBScript runtime error|Division by zero"},
        {with("Set o = Nothing : x = o.Foo"), "String:424|Microsoft VBScript runtime error|Object required"},
        {with("Set d = CreateObject(\"Scripting.Dictionary\") : d.NoSuch"),
         "String:438|Microsoft VBScript runtime error|Object doesn't support this property or method"},
        {with("Err.Raise 1000, \"S\", \"D\", \"help.chm\", 42\nr2 = Err.HelpFile & Err.HelpContext"),
         "String:1000|S|D"},
    };
    for (const auto &c : cases) {
        TEngine e;
        EXPECT_EQ(Describe(e, QString::fromStdString(c[0]), QStringLiteral("r")).toStdString(), c[1]) << c[0];
    }
    // The help file and context follow the same rule: a second Raise that omits them changes the
    // number and keeps both. In the last row no earlier description exists, so the standard text
    // for 6 is used beside the help file given.
    RunTable({
        {"On Error Resume Next\nErr.Raise 1000, \"S\", \"D\", \"help.chm\", 42",
         "Err.HelpFile & \"|\" & Err.HelpContext", "String:help.chm|42"},
        {"On Error Resume Next\nErr.Raise 1000, \"S\", \"D\", \"help.chm\", 42\nErr.Raise 6",
         "Err.HelpFile & \"|\" & Err.HelpContext", "String:help.chm|42"},
        {"On Error Resume Next\nErr.Raise 6, , , \"h.chm\"", "Err.Description & \"|\" & Err.HelpFile",
         "String:Overflow|h.chm"},
    });
    // The site is told the name with the description.
    TEngine e;
    // No On Error Resume Next this time, so the error leaves the script and reaches the site.
    e.Run(QStringLiteral("Set d = CreateObject(\"Scripting.Dictionary\")\nd.NoSuch"));
    // An assertion that ends the test, because the next checks index the first error.
    ASSERT_EQ(e.Site->Errors.size(), 1u);
    EXPECT_EQ(e.Site->Errors[0].Number, 438);
    EXPECT_EQ(e.Site->Errors[0].Description.toStdString(), "Object doesn't support this property or method: 'NoSuch'");
}

// Conversions and the Is... tests.
TEST(VbsConformance, ConversionsAndTests)
{
    // An object of class One stands for 1 through its default property, which is what IsNumeric
    // looks at; Plain has no default property, so it is not numeric.
    const char *withDefault = "Class One\n Public Default Property Get V() : V = 1 : End Property\nEnd Class\n"
                              "Class Plain\nEnd Class\nSet o = New One : Set p = New Plain";
    // IsDate and CDate differ on purpose in these rows: a bare number in text is not a date to
    // IsDate, yet CDate takes it as a day count, and day 1 is 31.12.1899. True is -1, which as a
    // byte is 255. The logical operators convert text as well: two Boolean words give a Boolean,
    // while "1" And 3 is worked out bit by bit as a Long, 01 And 11 giving 1.
    RunTable({
        {"", "IsDate(\"4\")", "Boolean:False"},
        {"", "IsDate(\" 12 \")", "Boolean:False"},
        {"", "IsDate(\"2024-04-01\")", "Boolean:True"},
        {"", "IsDate(4)", "Boolean:False"},
        {"", "CDate(\"1\")", "Date:31.12.1899"},
        {"", "CDate(\"45000\") = CDate(45000)", "Boolean:True"},
        {withDefault, "IsNumeric(o)", "Boolean:True"},
        {withDefault, "IsNumeric(p)", "Boolean:False"},
        {"", "CByte(True)", "Byte:255"},
        {"", "CByte(False)", "Byte:0"},
        {"", "CBool(\"#TRUE#\")", "Boolean:True"},
        {"", "CBool(\"#false#\")", "Boolean:False"},
        {"If \"#TRUE#\" Then r = 1 Else r = 2", "r", "Integer:1"},
        {"", "\"true\" And \"true\"", "Boolean:True"},
        {"", "\"True\" Or False", "Boolean:True"},
        {"", "\"1\" And 3", "Long:1"},
    });
}

// The built-ins' documented argument errors: Null where a value is needed is 94, an argument
// out of its range 5, a value of the wrong kind 13.
TEST(VbsConformance, ArgumentChecksOfTheBuiltIns)
{
    // The order of the checks matters: InStr(1, Null, "b", 10) and Weekday(Null, -1) give 5
    // because the option is checked before the Null operand, while Weekday(Null) alone returns
    // Null. A Null element makes Join fail with 13, but a Null delimiter with 94. RGB lowers 300
    // to 255 yet refuses a negative part. Split with comparison 1 ignores case, so "aXb" falls
    // into two pieces and UBound is 1. Randomize gives no value, so assigning it is error 13,
    // while the three statement forms in the last row run.
    RunTable({
        {"", "Split(Null)", "error 94"},
        {"", "Split(\"a,b\", \",\", -1, 2)", "error 5"},
        {"", "Split(\"a,b\", \",\", -2)", "error 5"},
        {"", "UBound(Split(\"aXb\", \"x\", -1, 1))", "Long:1"},
        {"", "Replace(Null, \"a\", \"b\")", "error 94"},
        {"", "Replace(\"abc\", Null, \"b\")", "error 94"},
        {"", "Replace(\"abc\", \"a\", \"b\", 0)", "error 5"},
        {"", "Replace(\"abc\", \"a\", \"b\", 1, -2)", "error 5"},
        {"", "Replace(\"abc\", \"a\", \"b\", 1, -1, 3)", "error 5"},
        {"", "InStr(1, \"abc\", \"b\", 10)", "error 5"},
        {"", "InStr(1, \"abc\", \"b\", -1)", "error 5"},
        {"", "InStr(1, Null, \"b\", 10)", "error 5"},
        {"", "InStr(1, \"aBc\", \"b\", 1)", "Long:2"},
        {"", "InStr(0, \"abc\", \"b\")", "error 5"},
        {"", "InStr(Null, \"abc\", \"b\")", "error 94"},
        {"", "InStrRev(\"abc\", \"b\", -1, 2)", "error 5"},
        {"", "InStrRev(\"abc\", \"b\", 0)", "error 5"},
        {"", "StrComp(\"a\", \"b\", 2)", "error 5"},
        {"", "StrComp(Null, \"b\", 5)", "error 5"},
        {"", "Filter(Array(\"a\"), \"a\", True, 7)", "error 5"},
        {"", "Filter(\"a\", \"a\")", "error 13"},
        {"", "Join(Array(1, Null))", "error 13"},
        {"", "Join(1)", "error 13"},
        {"", "Join(Array(1, 2), Null)", "error 94"},
        {"", "Sgn(Null)", "error 94"},
        {"", "Sgn(\"x\")", "error 13"},
        {"", "Sqr(Null)", "error 94"},
        {"", "Exp(1000)", "error 6"},
        {"", "Log(-1)", "error 5"},
        {"", "RGB(-1, 0, 0)", "error 5"},
        {"", "RGB(300, 0, 0)", "Long:255"},
        {"", "RGB(Null, 0, 0)", "error 94"},
        {"", "Weekday(Null, -1)", "error 5"},
        {"", "Weekday(Null, 8)", "error 5"},
        {"", "Weekday(Null)", "Null:Null"},
        {"", "Weekday(#2024-03-17#, 0)", "Integer:1"},
        {"", "WeekdayName(1, False, 9)", "error 5"},
        {"", "WeekdayName(8)", "error 5"},
        {"", "DatePart(\"d\", Null, 9)", "error 5"},
        {"", "DatePart(\"ww\", #2024-03-17#, 1, 4)", "error 5"},
        {"", "DatePart(\"x\", #2024-03-17#)", "error 5"},
        {"", "DateDiff(\"d\", Null, Null, 8)", "error 5"},
        {"", "DateDiff(\"d\", #2024-03-17#, #2024-03-18#, 1, 5)", "error 5"},
        {"", "DateDiff(\"q2\", #2024-03-17#, #2024-03-18#)", "error 5"},
        {"", "DateAdd(\"x\", 1, #2024-03-17#)", "error 5"},
        {"", "DateAdd(\"d\", Null, #2024-03-17#)", "error 94"},
        {"", "DateSerial(Null, 1, 1)", "error 94"},
        {"", "MonthName(13)", "error 5"},
        {"", "MonthName(Null)", "error 94"},
        {"", "FormatDateTime(#2024-03-17#, 5)", "error 5"},
        {"", "FormatNumber(\"x\")", "error 13"},
        {"", "Space(-1)", "error 5"},
        {"", "String(-1, \"a\")", "error 5"},
        {"", "String(2, \"\")", "error 5"},
        {"", "Left(\"abc\", Null)", "error 94"},
        {"", "Mid(\"abc\", 1, -1)", "error 5"},
        {"", "Chr(256)", "error 5"},
        {"", "ChrW(65536)", "error 5"},
        {"", "AscW(\"\")", "error 5"},
        {"", "StrReverse(Null)", "error 94"},
        {"", "UBound(Array(1), 2)", "error 9"},
        {"", "UBound(Array(1), Null)", "error 94"},
        {"", "Round(1.5, -1)", "error 5"},
        {"", "CInt(Null)", "error 94"},
        {"", "CDate(\"nonsense\")", "error 13"},
        {"", "Hex(1E+10)", "error 6"},
        {"", "GetRef(\"NoSuchProc\")", "error 5"},
        {"x = Randomize(0)", "1", "error 13"},
        {"x = Randomize", "1", "error 13"},
        {"Randomize 0 : Randomize : Call Randomize(1)", "1", "Integer:1"},
    });
}

// Constants the language defines, with their kinds, and the kinds of results.
TEST(VbsConformance, ConstantsAndResultKinds)
{
    // Unary minus binds tighter than ^, so -3^2 is 9 and needs brackets to become -9, and ^ groups
    // from the left: 2 ^ 3 ^ 2 is 8 ^ 2 = 64. Rnd(0) repeats the last number without moving on;
    // its fixed value before any other Rnd depends on each row having a new engine. A Single
    // against a Double is compared in single precision, so CSng(0.1) equals 0.1, but once CDbl has
    // widened it the rounding error counts and the two differ. Round keeps a Boolean as it is,
    // while Abs makes it an Integer.
    RunTable({
        {"", "vbMsgBoxHelpButton", "Long:16384"},
        {"", "vbMsgBoxSetForeground", "Long:65536"},
        {"", "vbMsgBoxRight", "Long:524288"},
        {"", "vbMsgBoxRtlReading", "Long:1048576"},
        {"", "vbDatabaseCompare", "Integer:2"},
        {"", "vbBlack", "Long:0"},
        {"", "vbRed", "Long:255"},
        {"", "vbGreen", "Long:65280"},
        {"", "vbWhite", "Long:16777215"},
        {"", "Round(True)", "Boolean:True"},
        {"", "Round(False)", "Boolean:False"},
        {"", "Abs(True)", "Integer:1"},
        {"", "-3^2", "Double:9"},
        {"", "-(3^2)", "Double:-9"},
        {"", "2 ^ -2", "Double:0.25"},
        {"", "2 ^ 3 ^ 2", "Double:64"},
        {"", "- -2 ^ 2", "Double:4"},
        {"", "-2 * 3", "Integer:-6"},
        {"", "Rnd(0)", "Single:0.01953125"},
        {"x = Rnd() : y = Rnd(0)", "x = y", "Boolean:True"},
        {"", "CSng(0.1) = 0.1", "Boolean:True"},
        {"", "0.1 <> CSng(0.1)", "Boolean:False"},
        {"", "CDbl(CSng(0.1)) = 0.1", "Boolean:False"},
        {"", "CSng(1.5) > 1.4", "Boolean:True"},
    });
}

// RegExp: a script's own class of that name wins; Replace converts its replacement as a
// component does (True is "-1").
TEST(VbsConformance, RegExp)
{
    // Test returns text here where the built-in one returns a Boolean, so the result shows which
    // class was created.
    const char *own = "Class RegExp\n Public Pattern\n Function Test(s) : Test = \"mine\" : End Function\nEnd Class\n";
    // The string built for the second row lives until the RunTable call ends, so its c_str() stays
    // valid while the table is read; it would not if the table were a named variable. In the third
    // row Make is compiled before the script's class exists, and still creates it, so New must
    // look the name up when it runs. Setting r.V then works because the script's class has that
    // member.
    RunTable({
        {own, "(New RegExp).Test(\"a\")", "String:mine"},
        {(std::string(own) + "Set r = New RegExp").c_str(), "TypeName(r) & r.Test(\"a\")", "String:RegExpmine"},
        {"Function Make() : Set Make = New RegExp : End Function\nExecuteGlobal \"Class RegExp : Public V : End "
         "Class\"\n"
         "Set r = Make() : r.V = 3",
         "r.V", "Integer:3"},
        {"Set re = New RegExp : re.Pattern = \"b\"", "re.Replace(\"abc\", True)", "String:a-1c"},
        {"Set re = New RegExp : re.Pattern = \"b\"", "re.Replace(\"abc\", 5)", "String:a5c"},
        {"Set re = New RegExp : re.Pattern = \"b\"", "re.Test(\"abc\")", "Boolean:True"},
    });
}
