// The language case by case: each script runs in a fresh engine and the value
// of an expression is compared as "TypeName:text", or the error it raised as
// "error N" (at its line when the case says so).
#include "VbsTestHost.h"
#include "platform/vbscript/VbsOps.h"
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::vbs;
using namespace vel::vbs::testing;


// The expected text pins the subtype as well as the number, so a result that is numerically right
// but of the wrong kind fails. Integer holds -32768 to 32767: 32767 + 1 widens to Long, 2147483647
// + 1 to Double, and two Bytes summing to 300 become Integer. The minus in -32768 is applied after
// the literal is read, and 32768 is already a Long, so the answer stays Long. &HFFFF fits 16 bits
// and reads as Integer -1, while &H10000 needs a Long.
TEST(VbsLanguage, Operators)
{
    RunTable({
        {"", "1 + 2", "Integer:3"},
        {"", "32767 + 1", "Long:32768"},
        {"", "2147483647 + 1", "Double:2147483648"},
        {"", "\"a\" + \"b\"", "String:ab"},
        {"", "\"3\" + 4", "Double:7"},
        {"", "\"x\" + 4", "error 13"},
        {"", "1 & 2", "String:12"},
        {"", "Null & \"a\"", "String:a"},
        {"", "Null + 1", "Null:Null"},
        {"", "7 / 2", "Double:3.5"},
        {"", "7 \\ 2", "Integer:3"},
        {"", "-7 \\ 2", "Integer:-3"},
        {"", "7.6 \\ 2", "Long:4"},
        {"", "7 Mod 3", "Integer:1"},
        {"", "-7 Mod 3", "Integer:-1"},
        {"", "5.5 Mod 2", "Long:0"},
        {"", "2 ^ 10", "Double:1024"},
        {"", "-2 ^ 2", "Double:4"},
        {"", "2 ^ -1", "Double:0.5"},
        {"", "1 / 0", "error 11"},
        {"", "1 \\ 0", "error 11"},
        {"", "1 Mod 0", "error 11"},
        {"", "2 + 3 * 4", "Integer:14"},
        {"", "(2 + 3) * 4", "Integer:20"},
        {"", "1 + 2 & 3", "String:33"},
        {"", "10 - 2 - 3", "Integer:5"},
        {"", "2 * 3 Mod 4", "Integer:2"},
        {"", "7 \\ 2 * 2", "Integer:1"},
        {"", "True And False", "Boolean:False"},
        {"", "True Or False", "Boolean:True"},
        {"", "True Xor True", "Boolean:False"},
        {"", "Not True", "Boolean:False"},
        {"", "12 And 10", "Integer:8"},
        {"", "12 Or 3", "Integer:15"},
        {"", "Not 0", "Integer:-1"},
        {"", "True Eqv False", "Boolean:False"},
        {"", "False Imp False", "Boolean:True"},
        {"", "True Imp False", "Boolean:False"},
        {"", "Null And False", "Boolean:False"},
        {"", "Null Or True", "Boolean:True"},
        {"", "Null And True", "Null:Null"},
        {"", "Not Null", "Null:Null"},
        {"", "1 = 1", "Boolean:True"},
        {"", "1 <> 1.5", "Boolean:True"},
        {"", "\"abc\" < \"abd\"", "Boolean:True"},
        {"", "\"a\" < \"B\"", "Boolean:False"},
        {"", "\"10\" = 10", "Boolean:True"},
        {"x = \"10\"", "x = 10", "Boolean:True"},
        {"x = \"10\" : y = 10", "x = y", "Boolean:False"},
        {"x = \"10\" : y = 10", "y < x", "Boolean:True"},
        {"", "Empty = 0", "Boolean:True"},
        {"", "Empty = \"\"", "Boolean:True"},
        {"", "Null = Null", "Null:Null"},
        {"", "2 >= 2", "Boolean:True"},
        {"", "3 =< 2", "Boolean:False"},
        {"Set a = Nothing : Set b = Nothing", "a Is b", "Boolean:True"},
        {"", "1 Is 1", "error 424"},
        {"", "-32768", "Long:-32768"},
        {"", "&HFF", "Integer:255"},
        {"", "&HFFFF", "Integer:-1"},
        {"", "&H10000", "Long:65536"},
        {"", "&O17", "Integer:15"},
        {"", "1.5E3", "Double:1500"},
        {"", "#2024-03-01#", "Date:01.03.2024"},
        {"", "0.1 + 0.2", "Double:0.3"},
        {"", "1E+20 * 10", "Double:1E+21"},
        {"", "True + True", "Integer:-2"},
        {"", "CByte(200) + CByte(100)", "Integer:300"},
        {"", "#2024-03-01# + 1", "Date:02.03.2024"},
        {"", "#2024-03-02# - #2024-03-01#", "Double:1"},
    });
}

// The script acts and the expression then reads the variables it left, so these rows check side
// effects and final state. A For counter ends one step past its limit: 1 To 3 leaves 4. A range
// that is empty from the start, 1 To 0, skips the body, so x is still Empty. A condition after
// Loop is tested once the body has run, which is why i goes from 10 to 11 although 11 is not below
// 5.
TEST(VbsLanguage, Statements)
{
    // For Each over a two-dimensional array moves the first subscript fastest, giving 1234.
    // Parentheses decide how an argument travels: S (x) passes a copy and x stays 1, while the
    // ones in Call S(x) only enclose the list, so x becomes 9. Later() can be called above its
    // declaration, so procedures must be known before the global code runs. In the row with s, t
    // and u, three names start from the same text "ababab"; changing one must not show in the
    // others, and u ends as "ababab" followed by "abababy".
    RunTable({
        {"x = 0\nIf x = 0 Then x = 1 Else x = 2", "x", "Integer:1"},
        {"x = 5\nIf x < 3 Then\n y = 1\nElseIf x < 10 Then\n y = 2\nElse\n y = 3\nEnd If", "y", "Integer:2"},
        {"If 1 Then a = 1 : b = 2 Else c = 3", "a + b", "Integer:3"},
        {"s = 0\nFor i = 1 To 10\n s = s + i\nNext", "s", "Integer:55"},
        {"s = \"\"\nFor i = 10 To 1 Step -3 : s = s & i & \",\" : Next", "s", "String:10,7,4,1,"},
        {"s = \"\"\nFor i = 1 To 3 : s = s & \"ab\" : t = s : Next\nu = t : s = s + \"y\" : t = t & \"x\" : u = u + s",
         "s & \"|\" & t & \"|\" & u",
         "String:abababy|abababx|abababababab"
         "y"},
        {"For i = 1 To 3 : Next", "i", "Integer:4"},
        {"s = 0\nFor i = 0.5 To 2 Step 0.5\n s = s + i\nNext", "s", "Double:5"},
        {"For i = 1 To 0 : x = 1 : Next", "IsEmpty(x)", "Boolean:True"},
        {"s = 0\nFor i = 1 To 10\n If i = 4 Then Exit For\n s = s + i\nNext", "s", "Integer:6"},
        {"a = Array(1, 2, 3) : s = 0\nFor Each v In a : s = s + v : Next", "s", "Integer:6"},
        {"Dim m(1, 1) : m(0,0) = 1 : m(1,0) = 2 : m(0,1) = 3 : m(1,1) = 4 : s = \"\"\nFor Each v In m : s = s & v : "
         "Next",
         "s", "String:1234"},
        {"For Each v In 5 : Next", "1", "error 451"},
        {"i = 0\nDo While i < 5\n i = i + 1\nLoop", "i", "Integer:5"},
        {"i = 0\nDo Until i >= 5\n i = i + 2\nLoop", "i", "Integer:6"},
        {"i = 10\nDo\n i = i + 1\nLoop While i < 5", "i", "Integer:11"},
        {"i = 0\nDo\n i = i + 1\n If i = 7 Then Exit Do\nLoop", "i", "Integer:7"},
        {"i = 0\nWhile i < 3\n i = i + 1\nWend", "i", "Integer:3"},
        {"x = 3\nSelect Case x\n Case 1, 2\n r = \"low\"\n Case 3\n r = \"three\"\n Case Else\n r = \"other\"\nEnd "
         "Select",
         "r", "String:three"},
        {"x = \"q\"\nSelect Case x\n Case \"a\" : r = 1\n Case Else : r = 2\nEnd Select", "r", "Integer:2"},
        {"Dim a(3)\na(3) = 7", "UBound(a) & a(3)", "String:37"},
        {"Dim a()\nReDim a(2)\na(2) = 5\nReDim Preserve a(4)", "UBound(a) & a(2)", "String:45"},
        {"Dim a()\nReDim a(2)\na(2) = 5\nReDim a(4)", "IsEmpty(a(2))", "Boolean:True"},
        {"Dim a(2)\na(0) = 1\nErase a", "IsEmpty(a(0))", "Boolean:True"},
        {"Dim a(2)", "a(3)", "error 9"},
        {"Dim a(2, 3)", "UBound(a, 2)", "Long:3"},
        {"Const Pi = 3.14, Name = \"x\"", "Pi & Name", "String:3.14x"},
        {"Const N = -5", "N", "Integer:-5"},
        {"Sub S(ByRef a, ByVal b)\n a = a + 1 : b = b + 1\nEnd Sub\nx = 1 : y = 1\nS x, y", "x & y", "String:21"},
        {"Sub S(a)\n a = 9\nEnd Sub\nx = 1\nS (x)", "x", "Integer:1"},
        {"Sub S(a)\n a = 9\nEnd Sub\nx = 1\nCall S(x)", "x", "Integer:9"},
        {"Function F(n)\n F = n * 2\nEnd Function", "F(21)", "Integer:42"},
        {"Function F()\n F = 1\n Exit Function\n F = 2\nEnd Function", "F()", "Integer:1"},
        {"Function Fact(n)\n If n <= 1 Then\n  Fact = 1\n Else\n  Fact = n * Fact(n - 1)\n End If\nEnd Function",
         "Fact(10)", "Long:3628800"},
        {"Function F(a, b)\nEnd Function", "F(1)", "error 450"},
        {"x = Later()\nFunction Later()\n Later = 5\nEnd Function", "x", "Integer:5"},
        {"Set d = Nothing", "d Is Nothing", "Boolean:True"},
        {"x = 5 : Set x = Nothing", "x Is Nothing", "Boolean:True"},
        {"Set x = 5", "1", "error 424"},
        {"", "IsEmpty(Empty) And IsNull(Null)", "Boolean:True"},
        {"x = 1 : x = x & \"\" ", "x", "String:1"},
        {"Option Explicit\nDim a\na = 1", "a", "Integer:1"},
        {"Option Explicit\nb = 1", "1", "error 500"},
        {"s = \"a\" _\n & \"b\"", "s", "String:ab"},
        {"Rem a comment\nx = 1 ' another", "x", "Integer:1"},
        {"x = [Dim]", "IsEmpty(x)", "Boolean:True"},
        {"Execute \"y = 4\"", "y", "Integer:4"},
        {"Sub S()\n x = 1\n Exit Sub\n Reached = 1\nEnd Sub\nS", "IsEmpty(Reached)", "Boolean:True"},
        {"Class A\n Public B\nEnd Class\nClass Bx\n Public C\nEnd Class\nSet o = New A : Set o.B = New Bx\n"
         "With o\n With .B\n  .C = 7\n End With\nEnd With",
         "o.B.C", "Integer:7"},
        {"s = \"\"\nFor Each w In Split(\"a b\")\n Select Case w\n  Case \"a\" : s = s & 1\n  Case \"b\" : s = s & 2\n "
         "End Select\nNext",
         "s", "String:12"},
        {"ExecuteGlobal \"Function G() : G = 3 : End Function\"", "G()", "Integer:3"},
        {"", "Eval(\"1 + 2 * 3\")", "Integer:7"},
    });
}

// Covers members reached from inside and outside an object, the Let, Set and Get forms of a
// property, the default member, and the two lifetime procedures. Private names answer error 438
// from global code, while the methods of the class itself still use them.
TEST(VbsLanguage, Classes)
{
    // Common start for several rows: it declares the class and leaves one object in a, with Owner
    // set to "Ann". Class_Initialize has already put 100 in FBalance, so Deposit(50) answers 150,
    // read back through Me.Balance. Text is the default member, so a & "" yields "Ann:100". The
    // Let procedure raises error 5 for a negative value before it stores anything.
    const char *account =
        "Class Account\n"
        " Private FBalance\n"
        " Public Owner\n"
        " Private Sub Class_Initialize() : FBalance = 100 : End Sub\n"
        " Public Property Get Balance() : Balance = FBalance : End Property\n"
        " Public Property Let Balance(v)\n  If v < 0 Then Err.Raise 5\n  FBalance = v\n End Property\n"
        " Public Function Deposit(n) : FBalance = FBalance + n : Deposit = Me.Balance : End Function\n"
        " Public Default Property Get Text() : Text = Owner & \":\" & FBalance : End Property\n"
        "End Class\n"
        "Set a = New Account\n"
        "a.Owner = \"Ann\"\n";
    // The strings built from account plus one more statement are temporaries. They live until the
    // whole RunTable call has finished, which keeps their c_str() pointers valid while the rows
    // are used; a table kept in a variable would need strings that outlive it. Class Q gives error
    // 1053 although no Q is created, because its Class_Initialize takes a parameter. In the last
    // row, Set t = Nothing drops the one reference to the object, so Class_Terminate runs once and
    // Done is 1.
    RunTable({
        {account, "a.Balance", "Integer:100"},
        {account, "a.Deposit(50)", "Integer:150"},
        {(std::string(account) + "a.Balance = 7").c_str(), "a.Balance", "Integer:7"},
        {(std::string(account) + "a.Balance = -1").c_str(), "1", "error 5"},
        {account, "a.FBalance", "error 438"},
        {account, "a & \"\"", "String:Ann:100"},
        {account, "TypeName(a)", "String:Account"},
        {account, "IsObject(a)", "Boolean:True"},
        {"Set x = New Missing", "1", "error 506"},
        {"Class Box\n Private FItem\n Property Set Item(o) : Set FItem = o : End Property\n"
         " Property Get Item() : Set Item = FItem : End Property\nEnd Class\n"
         "Set b = New Box : Set inner = New Box\nSet b.Item = inner", "b.Item Is inner", "Boolean:True"},
        {"Class P\n Private Sub Hidden() : End Sub\nEnd Class\nSet p = New P\np.Hidden", "1", "error 438"},
        {"Class Q\n Public V\n Sub Class_Initialize(x) : End Sub\nEnd Class", "1", "error 1053"},
        {"Class Node\n Public Value, NextNode\nEnd Class\nSet n = New Node\nn.Value = 1\nSet n.NextNode = New Node\nn.NextNode.Value = 2",
         "n.Value + n.NextNode.Value", "Integer:3"},
        {"Class C\n Public Items()\n Sub Class_Initialize : ReDim Items(2) : Items(1) = \"b\" : End Sub\nEnd Class\nSet c = New C",
         "c.Items(1)", "String:b"},
        {"Class W\n Public V\nEnd Class\nSet w = New W\nWith w\n .V = 5\n .V = .V * 2\nEnd With", "w.V", "Integer:10"},
        {"Class T\n Sub Class_Terminate : Done = Done + 1 : End Sub\nEnd Class\nDim Done : Done = 0\nSet t = New T\nSet t = Nothing",
         "Done", "Integer:1"},
    });
}

// Rows go by family: strings, conversions, arithmetic, dates, formatting and type queries. Several
// join a few results with & to check them in one text, so the expected string has to be read in
// pieces: "24-2" is 2, 4 and -2, and "288204" is the VarType values 2, 8 and 8204, where 8204 is
// the array flag 8192 plus 12 for Variant.
TEST(VbsLanguage, BuiltIns)
{
    // CInt and Round take a half to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Fix cuts
    // toward zero and Int goes down, so -2.5 gives -2 and -3. DateAdd by a month stops at the last
    // day of the target month, turning 31 January 2024 into 29 February. DateDiff counts calendar
    // boundaries crossed, not elapsed time, so 31 December to 1 January is one month and also one
    // year. DateSerial carries month 14 of 2024 over to February 2025. An empty Split or Array has
    // the upper bound -1.
    RunTable({
        {"", "Len(\"абв\")", "Long:3"},
        {"", "Len(Null)", "Null:Null"},
        {"", "Left(\"hello\", 2) & Right(\"hello\", 3)", "String:hello"},
        {"", "Left(\"a\", -1)", "error 5"},
        {"", "Mid(\"hello\", 2, 3)", "String:ell"},
        {"", "Mid(\"hello\", 4)", "String:lo"},
        {"", "Mid(\"hello\", 0)", "error 5"},
        {"", "InStr(\"hello\", \"l\")", "Long:3"},
        {"", "InStr(4, \"hello\", \"l\")", "Long:4"},
        {"", "InStr(1, \"HELLO\", \"l\", 1)", "Long:3"},
        {"", "InStr(\"hello\", \"z\")", "Long:0"},
        {"", "InStrRev(\"hello\", \"l\")", "Long:4"},
        {"", "Replace(\"a-b-c\", \"-\", \"+\")", "String:a+b+c"},
        {"", "Replace(\"a-b-c\", \"-\", \"+\", 1, 1)", "String:a+b-c"},
        {"", "Replace(\"aXbx\", \"x\", \"_\", 1, -1, 1)", "String:a_b_"},
        {"", "UCase(\"abc\") & LCase(\"DEF\")", "String:ABCdef"},
        {"", "\"[\" & Trim(\"  a b  \") & \"][\" & LTrim(\" a\") & \"][\" & RTrim(\"a \") & \"]\"", "String:[a b][a][a]"},
        {"", "Space(3) & String(3, \"x\") & String(2, 65)", "String:   xxxAA"},
        {"", "StrComp(\"a\", \"B\") & StrComp(\"a\", \"A\", 1)", "String:10"},
        {"", "StrReverse(\"abc\")", "String:cba"},
        {"", "Split(\"a,b,,c\", \",\")", "Variant():a,b,,c"},
        {"", "UBound(Split(\"\"))", "Long:-1"},
        {"", "UBound(Split(\"a b c\", \" \", 2))", "Long:1"},
        {"", "Join(Array(1, 2, 3), \"-\")", "String:1-2-3"},
        {"", "Filter(Array(\"abc\", \"bcd\", \"xyz\"), \"bc\")", "Variant():abc,bcd"},
        {"", "Filter(Array(\"abc\", \"xyz\"), \"bc\", False)", "Variant():xyz"},
        {"", "Asc(\"A\") & \",\" & AscW(\"Ж\") & \",\" & Chr(66) & ChrW(1046)", "String:65,1046,BЖ"},
        {"", "Asc(\"\")", "error 5"},
        {"", "CBool(\"True\") And CBool(1)", "Boolean:True"},
        {"", "CByte(256)", "error 6"},
        {"", "CInt(2.5) & CInt(3.5) & CInt(-2.5)", "String:24-2"},
        {"", "CInt(40000)", "error 6"},
        {"", "CLng(\"12\")", "Long:12"},
        {"", "CDbl(\"1.5\")", "Double:1.5"},
        {"", "CSng(1.5)", "Single:1.5"},
        {"", "CCur(1.23456)", "Currency:1.2346"},
        {"", "CStr(12.5)", "String:12.5"},
        {"", "CStr(Null)", "error 94"},
        {"", "CDate(\"2024-02-29\")", "Date:29.02.2024"},
        {"", "Hex(255) & \",\" & Hex(-1) & \",\" & Oct(8)", "String:FF,FFFF,10"},
        {"", "Fix(-2.5) & Int(-2.5)", "String:-2-3"},
        {"", "Round(2.5) & Round(3.5) & Round(1.2345, 2)", "String:241.23"},
        {"", "Abs(-3) & Sgn(-2) & Sgn(0)", "String:3-10"},
        {"", "Sqr(16)", "Double:4"},
        {"", "Sqr(-1)", "error 5"},
        {"", "Log(0)", "error 5"},
        {"", "Round(Exp(1), 4) & \" \" & Round(Atn(1) * 4, 4)", "String:2.7183 3.1416"},
        {"", "Int(Sin(0) + Cos(0) + Tan(0))", "Double:1"},
        {"", "Rnd() >= 0 And Rnd() < 1", "Boolean:True"},
        {"", "Year(#2024-03-15 10:20:30#) & Month(#2024-03-15#) & Day(#2024-03-15#)", "String:2024315"},
        {"", "Hour(#10:20:30#) & Minute(#10:20:30#) & Second(#10:20:30#)", "String:102030"},
        {"", "Weekday(#2024-03-17#)", "Integer:1"},
        {"", "DateAdd(\"m\", 1, #2024-01-31#)", "Date:29.02.2024"},
        {"", "DateAdd(\"d\", -1, #2024-03-01#)", "Date:29.02.2024"},
        {"", "DateDiff(\"d\", #2024-01-01#, #2024-03-01#)", "Long:60"},
        {"", "DateDiff(\"m\", #2023-12-31#, #2024-01-01#)", "Long:1"},
        {"", "DateDiff(\"yyyy\", #2023-12-31#, #2024-01-01#)", "Long:1"},
        {"", "DatePart(\"q\", #2024-08-01#)", "Integer:3"},
        {"", "DatePart(\"y\", #2024-02-01#)", "Integer:32"},
        {"", "DateSerial(2024, 14, 1)", "Date:01.02.2025"},
        {"", "TimeSerial(1, 30, 0) = #1:30:00#", "Boolean:True"},
        {"", "DateValue(#2024-03-15 10:00:00#)", "Date:15.03.2024"},
        {"", "MonthName(2) & MonthName(2, True)", "String:FebruaryFeb"},
        {"", "WeekdayName(1) & WeekdayName(2, True)", "String:SundayMon"},
        {"", "FormatNumber(1234.567)", "String:1,234.57"},
        {"", "FormatNumber(-0.5, 1, 0)", "String:-.5"},
        {"", "FormatNumber(-3, 0, , -1)", "String:(3)"},
        {"", "FormatPercent(0.256, 1)", "String:25.6%"},
        {"", "FormatCurrency(5)", "String:$5.00"},
        {"", "FormatDateTime(#2024-03-15#, vbShortDate)", "String:15.03.2024"},
        {"", "IsArray(Array()) And Not IsArray(1)", "Boolean:True"},
        {"", "UBound(Array())", "Long:-1"},
        {"", "LBound(Array(1))", "Long:0"},
        {"", "UBound(1)", "error 13"},
        {"", "IsNumeric(\"12.5\") & IsNumeric(\"x\") & IsNumeric(Empty)", "String:TrueFalseTrue"},
        {"", "IsDate(\"2024-01-01\") & IsDate(\"nope\")", "String:TrueFalse"},
        {"", "IsObject(Nothing)", "Boolean:True"},
        {"", "TypeName(1) & TypeName(100000) & TypeName(1.5) & TypeName(\"\") & TypeName(Nothing) & TypeName(Empty) & TypeName(Null)",
         "String:IntegerLongDoubleStringNothingEmptyNull"},
        {"", "VarType(1) & VarType(\"a\") & VarType(Array())", "String:288204"},
        {"", "Len(vbCrLf) & vbTab", "String:2\t"},
        {"", "Left(\"a\")", "error 450"},
        {"", "NoSuchFunction(1)", "error 13"},
        {"", "CreateObject(\"No.Such.Thing\")", "error 429"},
    });
}

// SetLocale gives the previous identifier and changes how the script shows and reads
// numbers and dates; the host's own conversions stay as they were.
TEST(VbsLanguage, Locale)
{
    // SetLocale as a function returns the identifier that was in force: after "en-gb" it answers
    // 2057 while switching to 1049. The setting outlives the procedure or Execute text that made
    // it. The same day is read back from "3/5/2024" under 1033, month first, and from "05.03.2024"
    // under 1031, day first. Number literals in source keep the point whatever the locale, and the
    // bare 1.5 row still shows Double:1.5 because that text is made by the host's conversion, not
    // the script's.
    RunTable({
        {"SetLocale 1031", "GetLocale()", "Long:1031"},
        {"SetLocale \"en-gb\"", "SetLocale(1049)", "Long:2057"},
        {"SetLocale \"de\"", "GetLocale()", "Long:1031"},
        {"SetLocale 1049 : x = SetLocale(0)", "x & \"|\" & CStr(1.5)", "String:1049|1.5"},
        {"SetLocale 1031", "CStr(1.5) & \"|\" & CStr(CSng(2.25)) & \"|\" & 0.5", "String:1,5|2,25|0,5"},
        {"SetLocale 1031", "CDbl(\"1,5\") * 2", "Double:3"},
        {"SetLocale 1031", "IsNumeric(\"1,5\") And Not IsNumeric(\"1,5x\")", "Boolean:True"},
        {"SetLocale 1049", "CDbl(\"2,5\") + 1", "Double:3.5"},
        {"SetLocale 1031", "CStr(DateSerial(2024, 3, 5))", "String:05.03.2024"},
        {"SetLocale 1033", "CStr(DateSerial(2024, 3, 5))", "String:3/5/2024"},
        {"SetLocale 1033", "Month(CDate(\"3/5/2024\")) & Day(CDate(\"3/5/2024\"))", "String:35"},
        {"SetLocale 1031", "Month(CDate(\"05.03.2024\")) & Day(CDate(\"05.03.2024\"))", "String:35"},
        {"SetLocale 1031", "CStr(TimeSerial(14, 5, 9))", "String:14:05:09"},
        {"SetLocale 1033", "CStr(TimeSerial(14, 5, 9))", "String:2:05:09 PM"},
        {"SetLocale 1049", "MonthName(1)", "String:Январь"},
        {"SetLocale 1031", "WeekdayName(1) & \"|\" & MonthName(3)", "String:Sonntag|März"},
        {"SetLocale 1031", "FormatNumber(1234.5, 2)", "String:1.234,50"},
        {"SetLocale 1031", "1.5", "Double:1.5"},
        {"Execute \"SetLocale 1031\" : x = CStr(1.5)", "x", "String:1,5"},
        {"Sub S() : SetLocale 1031 : End Sub : S : x = CStr(1.5)", "x & \"|\" & GetLocale()", "String:1,5|1031"},
        {"", "SetLocale(99999)", "error 5"},
        {"", "SetLocale(\"xx-yy\")", "error 5"},
    });
}

// Not below the comparisons, above And; Null against a decisive operand.
// x = x & y as the operator gives it, in global code and in a procedure: the other holder of
// the same text keeps its own, Null only from two Nulls, a failed append leaves x as it was.
TEST(VbsLanguage, AppendingToAVariable)
{
    // The risky rows are those where the target's text is also held or read elsewhere. After y =
    // x, growing x to "abc" must leave y at "ab". In x = x & x the right side is the target itself
    // and has to be read at its old length, giving "abab". Joining an array raises error 13, and
    // under On Error Resume Next x must still be "q". In F, t keeps "123" while s becomes "123!",
    // so t & s is "123123!".
    RunTable({
        {"x = 5 : x = x & \"a\"", "x", "String:5a"},
        {"Dim x : x = x & \"a\"", "x", "String:a"},
        {"x = Null : x = x & Null", "x", "Null:Null"},
        {"x = Null : x = x & \"a\"", "x", "String:a"},
        {"x = True : x = x & 1", "x", "String:True1"},
        {"x = \"ab\" : y = x : x = x & \"c\"", "y & \"/\" & x", "String:ab/abc"},
        {"x = \"ab\" : x = x & x", "x", "String:abab"},
        {"x = \"a\" : x = x & \"b\" & \"c\"", "x", "String:abc"},
        {"Dim a(1) : x = \"q\" : On Error Resume Next : x = x & a", "x & \"/\" & Err.Number", "String:q/13"},
        {"Function F() : Dim s, i : For i = 1 To 3 : s = s & i : Next : t = s : s = s & \"!\" : F = t & s : End "
         "Function",
         "F()", "String:123123!"},
        {"Sub Tail(ByRef t) : t = t & \"!\" : End Sub : x = \"hi\" : Tail x", "x", "String:hi!"},
        {"g = \"x\" : Sub G2() : g = g & \"y\" : End Sub : G2 : G2", "g", "String:xyy"},
    });
}

// Null stands for an unknown value: the answer is Null unless the other operand settles it alone.
// The operators work on bits for numbers, so the deciding operand is 0 for And and -1, all bits
// set, for Or, and the result keeps that operand's type: Null Or -1 is Integer -1, while Null Or
// True is Boolean.
TEST(VbsLanguage, LogicalPrecedenceAndNull)
{
    // The rows with Not are chosen so that a wrong grouping changes the answer. Not 1 > 2 is Not
    // (1 > 2), hence True; taking Not first would give -2 > 2, hence False. Not False And False is
    // (Not False) And False, hence False; the other grouping gives True. Imp behaves as (Not a) Or
    // b, so False on the left or True on the right settles it, but True Imp Null stays Null. Xor
    // needs both operands, so Null remains.
    RunTable({
        {"", "Not 1 > 2", "Boolean:True"},
        {"", "Not 1 = 1 And 2 = 2", "Boolean:False"},
        {"", "Not False And False", "Boolean:False"},
        {"", "Not Not 5 > 3", "Boolean:True"},
        {"", "1 + Not 0", "Integer:0"},
        {"", "Null Or -1", "Integer:-1"},
        {"", "Null Or 0", "Null:Null"},
        {"", "Null And 0", "Integer:0"},
        {"", "Null And 5", "Null:Null"},
        {"", "Null Or True", "Boolean:True"},
        {"", "False And Null", "Boolean:False"},
        {"", "Null Imp True", "Boolean:True"},
        {"", "False Imp Null", "Boolean:True"},
        {"", "True Imp Null", "Null:Null"},
        {"", "Null Imp -1", "Integer:-1"},
        {"", "Null Xor True", "Null:Null"},
    });
}

// What each built-in gives, by kind.
TEST(VbsLanguage, ResultSubtypes)
{
    // Single divided by an Integer stays Single, but divided by a Long it becomes Double, since a
    // Single cannot hold every Long exactly. The functions ending in B count bytes, two per
    // character: LenB("abc") is 6, and "c" in "abcd" starts at byte 2 * 2 + 1 = 5. MidB from byte
    // 3 for 4 bytes therefore gives "bc". AscB of character &H416 sees its low byte, &H16 = 22.
    RunTable({
        {"", "Asc(\"A\")", "Integer:65"},
        {"", "AscW(\"A\")", "Integer:65"},
        {"", "StrComp(\"a\", \"b\")", "Integer:-1"},
        {"", "StrComp(\"a\", Null)", "Null:Null"},
        {"", "Year(#2024-03-15#)", "Integer:2024"},
        {"", "Month(#2024-03-15#)", "Integer:3"},
        {"", "Day(#2024-03-15#)", "Integer:15"},
        {"", "Hour(#10:20:30#)", "Integer:10"},
        {"", "Minute(#10:20:30#)", "Integer:20"},
        {"", "Second(#10:20:30#)", "Integer:30"},
        {"", "VarType(\"a\")", "Integer:8"},
        {"", "Len(\"ab\")", "Long:2"},
        {"", "InStr(\"ab\", \"b\")", "Long:2"},
        {"", "CSng(1) / 3", "Single:0.3333333"},
        {"", "CSng(1) / CSng(4)", "Single:0.25"},
        {"", "CSng(1) / CLng(4)", "Double:0.25"},
        {"", "1 / 4", "Double:0.25"},
        {"", "CSng(1.5) * 2", "Single:3"},
        {"", "CCur(1) / 4", "Double:0.25"},
        {"", "Sgn(-3.5)", "Integer:-1"},
        {"", "Fix(CSng(2.5))", "Single:2"},
        {"", "Int(CCur(2.5))", "Currency:2"},
        {"", "Abs(CLng(-3))", "Long:3"},
        {"", "Rnd()  < 1", "Boolean:True"},
        {"", "TypeName(Rnd())", "String:Single"},
        {"", "TypeName(Timer)", "String:Single"},
        {"", "DateSerial(2024, 1, 1) + 0", "Date:01.01.2024"},
        {"", "CStr(1)", "String:1"},
        {"", "IsEmpty(Empty)", "Boolean:True"},
        {"", "CByte(1) + CByte(1)", "Byte:2"},
        {"", "LenB(\"abc\")", "Long:6"},
        {"", "AscB(\"A\") & \",\" & AscB(ChrW(&H416))", "String:65,22"},
        {"", "TypeName(AscB(\"A\"))", "String:Byte"},
        {"", "LeftB(\"abcd\", 4) & \"|\" & RightB(\"abcd\", 2) & \"|\" & MidB(\"abcd\", 3, 4)", "String:ab|d|bc"},
        // a count past the end takes the rest, the largest Long included
        {"", "LeftB(\"ab\", 2147483647) & \"|\" & MidB(\"abcd\", 3, 2147483647) & \"|\" & Right(\"ab\", 2147483647)",
         "String:ab|bcd|ab"},
        {"", "InStrB(\"abcd\", \"c\") & \",\" & InStrB(\"abcd\", \"z\")", "String:5,0"},
    });
}

// Eval and Execute in the running procedure, New of classes made later, GetRef,
// arrays passed by reference and erased.
TEST(VbsLanguage, DynamicCodeAndReferences)
{
    // Eval and Execute resolve names in the procedure that calls them, its result variable
    // included, while ExecuteGlobal goes past a local loc and sets the global one to 5. New looks
    // its class up when it runs, so MakeIt can name a class added afterwards. An array element
    // passed by reference is changed in place: Twice(a(1)) turns 2 into 4 in the array too, hence
    // "44". A property such as c.V is passed as a value and stays 1. Erase frees a dynamic array,
    // so UBound fails, but keeps a fixed one's bounds and empties its elements.
    RunTable({
        {"Function F(p)\n Dim loc : loc = 10\n F = Eval(\"loc + p\")\nEnd Function", "F(5)", "Integer:15"},
        {"g = 100\nFunction F()\n F = Eval(\"g + 1\")\nEnd Function", "F()", "Integer:101"},
        {"Function F()\n Dim loc : loc = 1\n Execute \"loc = loc + 41\"\n F = loc\nEnd Function", "F()", "Integer:42"},
        {"Function F()\n Execute \"F = 7\"\nEnd Function", "F()", "Integer:7"},
        {"Sub S(ByRef x)\n Execute \"x = x * 2\"\nEnd Sub\nv = 4 : S v", "v", "Integer:8"},
        {"Function F()\n other = 3\n F = Eval(\"other * 2\")\nEnd Function", "F()", "Integer:6"},
        {"Function F()\n If False Then later = 0\n F = Eval(\"later + 1\")\nEnd Function\nlater = 41", "F()",
         "Integer:42"},
        {"Class K\n Private FV\n Sub Class_Initialize : FV = 9 : End Sub\n Function Get2() : Get2 = Eval(\"FV + 1\") : "
         "End Function\nEnd Class\n"
         "Set k = New K",
         "k.Get2()", "Integer:10"},
        {"Sub S()\n Dim loc : loc = 1\n ExecuteGlobal \"loc = 5\"\nEnd Sub\nS", "loc", "Integer:5"},
        {"ExecuteGlobal \"Class Made : Public V : End Class\"\nSet m = New Made\nm.V = 3", "m.V & TypeName(m)",
         "String:3Made"},
        {"Function MakeIt()\n Set MakeIt = New Later\nEnd Function\nExecuteGlobal \"Class Later : End Class\"\nSet o = "
         "MakeIt()",
         "TypeName(o)", "String:Later"},
        {"Set o = New NoSuchClass", "1", "error 506"},
        {"Function Add(a, b) : Add = a + b : End Function\nSet f = GetRef(\"Add\")", "f(2, 3)", "Integer:5"},
        {"Sub Bump() : n = n + 1 : End Sub\nn = 0 : Set f = GetRef(\"Bump\") : Call f() : f()", "n", "Integer:2"},
        {"", "GetRef(\"Missing\")", "error 5"},
        {"Sub Inc(ByRef n) : n = n + 1 : End Sub\nDim a(2) : a(1) = 5 : Inc a(1)", "a(1)", "Integer:6"},
        {"Sub Inc(ByRef n) : n = n + 1 : End Sub\nDim m(1, 1) : m(1, 0) = 5 : Inc m(1, 0)", "m(1, 0)", "Integer:6"},
        {"Sub Inc(ByRef n) : n = n + 1 : End Sub\nDim a(2) : a(1) = 5 : Inc (a(1))", "a(1)", "Integer:5"},
        {"Sub Inc(ByVal n) : n = n + 1 : End Sub\nDim a(2) : a(1) = 5 : Inc a(1)", "a(1)", "Integer:5"},
        {"Dim Result\nFunction Twice(n) : n = n * 2 : Twice = n : End Function\nSub T()\n Dim a : a = Array(1, 2)\n r "
         "= Twice(a(1)) : Result = a(1) & r\nEnd Sub\nT",
         "Result", "String:44"},
        {"Class C\n Public V\nEnd Class\nSub Inc(ByRef n) : n = n + 1 : End Sub\nSet c = New C : c.V = 1 : Inc c.V",
         "c.V", "Integer:1"},
        {"Dim a()\nReDim a(3)\na(0) = 1\nErase a", "UBound(a)", "error 9"},
        {"Dim a(3)\na(0) = 1\nErase a", "UBound(a) & IsEmpty(a(0))", "String:3True"},
        {"", "Escape(\"a b+c/é€\")", "String:a%20b+c/%E9%u20AC"},
        {"", "Unescape(\"a%20b%u20AC%zz%4\")", "String:a b€%zz%4"},
        {"", "Unescape(Escape(\"x;y=1&z\"))", "String:x;y=1&z"},
    });
}

// Inside a procedure the loop takes short runs on local variables as one step (a variable and
// a constant or another variable, stored, compared or indexed): the results, their types and
// the errors are the operators' own, whatever the variables hold.
TEST(VbsLanguage, OperatorsOnLocalVariablesKeepTheirRules)
{
    // Setup fills the locals, Statement is the operation under test, and r carries the answer out.
    // Rows that expect an error need no r. The values are picked to leave the simple integer case:
    // 200 * 200 is 40000 and must become Long, an index of 1.6 rounds to element 2, and an array
    // element never assigned is Empty and takes the Else branch.
    const struct {
        const char *Setup, *Statement, *Expected;
    } cases[] = {
        {"a = 32767", "a = a + 1 : r = a", "Long:32768"},
        {"a = 2147483647", "a = a + 1 : r = a", "Double:2147483648"},
        {"a = 7", "a = a \\ 2 : r = a", "Integer:3"},
        {"a = -7", "a = a Mod 3 : r = a", "Integer:-1"},
        {"a = 1", "a = a \\ 0", "error 11"},
        {"a = 1", "a = a Mod 0", "error 11"},
        {"a = \"3\"", "a = a + 4 : r = a", "Double:7"},
        {"a = \"x\"", "a = a + 4", "error 13"},
        {"a = 200 : b = 200", "a = a * b : r = a", "Long:40000"},
        {"a = \"a\" : b = \"b\"", "a = a + b : r = a", "String:ab"},
        {"a = Null : b = 1", "a = a + b : r = a", "Null:Null"},
        {"a = 32767", "r = (a + 1) * 2", "Long:65536"},
        {"a = 3", "r = a > 2", "Boolean:True"},
        {"a = 1.5", "If a < 2 Then r = 1 Else r = 2", "Integer:1"},
        {"a = 5", "If a < 2 Then r = 1 Else r = 2", "Integer:2"},
        {"a = \"b\"", "If a = \"b\" Then r = 1 Else r = 2", "Integer:1"},
        {"Dim x(3) : a = 1", "x(a) = \"s\" : r = x(1)", "String:s"},
        {"Dim x(3) : a = 5", "x(a) = 1", "error 9"},
        {"Dim x(3) : a = 1.6", "x(a) = 7 : r = x(2)", "Integer:7"},
        {"Dim x(3) : x(1) = True : a = 1", "If x(a) Then r = 1 Else r = 2", "Integer:1"},
        {"Dim x(3) : x(1) = 0 : a = 1", "If x(a) Then r = 1 Else r = 2", "Integer:2"},
        {"Dim x(3) : a = 1", "If x(a) Then r = 1 Else r = 2", "Integer:2"},
        {"Dim x(3) : a = 4", "If x(a) Then r = 1", "error 9"},
    };
    for (const auto &c : cases) {
        // A new engine per row, because every script declares the same F and an error from one row
        // must not be counted in the next.
        TEngine e;
        // The code sits inside F so that a, b and r are locals; at global level they would be
        // variables of the module and would not exercise the local-variable steps. Passing both
        // texts to one arg() call replaces %1 and %2 together, so a percent sign in the first text
        // cannot be taken for a placeholder.
        const QString script = QStringLiteral("Function F()\n Dim a, b, r\n %1\n %2\n F = r\nEnd Function")
                                   .arg(QString::fromUtf8(c.Setup), QString::fromUtf8(c.Statement));
        // Parsing the script merely declares F. The row's code runs when the expression F() is
        // evaluated, so its errors come out of that evaluation as "error N".
        EXPECT_EQ(Describe(e, script, QStringLiteral("F()")).toStdString(), std::string(c.Expected))
            << c.Setup << " : " << c.Statement;
    }
    // A parameter passed by reference is the caller's variable.
    RunTable({{"Sub Inc(n) : n = n + 1 : End Sub\nFunction F() : Dim c : c = 5 : Inc c : F = c : End Function", "F()",
               "Integer:6"}});
}

// The engine's texts come in the language of the system's messages; the numbers stay.
TEST(VbsLanguage, ErrorTextsFollowTheLanguageOfTheSystem)
{
    // A null result means the variable was not set at all, which differs from set but empty; the
    // guard below relies on the difference.
    const QByteArray kept = qgetenv("LC_ALL");
    // The environment belongs to the whole process, so it must be put back for the tests that
    // follow. A scope guard also does this when an ASSERT leaves the function early. An unset
    // variable is removed again rather than set to empty text.
    const auto restore = qScopeGuard([&] { kept.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", kept); });
    const struct {
        const char *Raise; // a statement that raises the error
        int Number;
        const char *English, *Russian;
    } cases[] = {
        {"x = CInt(40000)", 6, "Overflow", "Переполнение"},
        {"Dim a(1) : x = a(5)", 9, "Subscript out of range", "Индекс вне диапазона"},
        {"x = 1 / 0", 11, "Division by zero", "Деление на ноль"},
        {"x = \"a\" * 2", 13, "Type mismatch", "Несоответствие типа"},
        {"Err.Raise 424", 424, "Object required", "Требуется объект"},
        {"Err.Raise 450", 450, "Wrong number of arguments or invalid property assignment",
         "Неверное число аргументов или недопустимое присвоение значения свойства"},
        {"Err.Raise 500", 500, "Variable is undefined", "Переменная не определена"},
    };
    // Both languages are tried in one process, one after the other, so a text remembered from the
    // Russian pass would show up as a failure in the English one.
    for (const char *locale : {"ru_RU.UTF-8", "en_US.UTF-8"}) {
        // This has to come before the engines below are created and run, since their messages are
        // expected to follow this value.
        qputenv("LC_ALL", locale);
        const bool russian = locale[0] == 'r';
        for (const auto &c : cases) {
            TEngine e;
            // On Error Resume Next must stand first so that the script survives the raising
            // statement. Number and Description are copied to n and d straight after it, before
            // another statement can change Err.
            const QString script = QStringLiteral("On Error Resume Next\n") + QString::fromUtf8(c.Raise) +
                                   QStringLiteral("\nn = Err.Number : d = Err.Description");
            // For 1 / 0 the Russian pass expects "String:11:Деление на ноль" and the English one
            // "String:11:Division by zero": the number is the same, only the words change. The
            // table's literals are UTF-8 and must be decoded with fromUtf8 before they are
            // compared.
            EXPECT_EQ(
                Describe(e, script, QStringLiteral("n & \":\" & d")),
                QStringLiteral("String:%1:%2").arg(c.Number).arg(QString::fromUtf8(russian ? c.Russian : c.English)))
                << locale << ": " << c.Raise;
        }
        // Not caught: the site is told the same text, from the engine's own source.
        TEngine e;
        // There is no On Error here, so the error ends the run and goes to the site. The return
        // value is not needed, as the checks read what the site recorded.
        e.Run(QStringLiteral("x = 1 / 0"));
        // ASSERT rather than EXPECT, because front() on an empty list below would be undefined
        // behaviour.
        ASSERT_EQ(e.Site->Errors.size(), 1u) << locale;
        EXPECT_EQ(e.Site->Errors.front().Number, 11);
        EXPECT_EQ(e.Site->Errors.front().Description,
                  QString::fromUtf8(russian ? "Деление на ноль" : "Division by zero"));
    }
}

// Three kinds of rows: errors caught by On Error Resume Next, whose results are read from
// variables or Err; errors that end the run and are matched by number; and, toward the end, texts
// that do not parse, numbered above 1000. For the last two kinds the expression is a plain 1,
// since the script's own error is the result.
TEST(VbsLanguage, ErrorsAndOnError)
{
    // An error in a procedure without its own handler abandons it and goes on after the call in
    // the caller: Inner stops at 1 / 0, so Reached stays Empty and the text is "11True". With On
    // Error Resume Next inside Inner, the next line there runs instead. On Error GoTo 0 clears Err
    // as well as ending the handling, so the next failure is reported. Endless recursion,
    // recursion through Eval and very deep parentheses must all end as error 28 instead of
    // exhausting the process stack.
    RunTable({
        {"On Error Resume Next\nx = 1 / 0\nn = Err.Number : d = Err.Description", "n & \":\" & d", "String:11:Division by zero"},
        {"On Error Resume Next\nx = 1 / 0\ny = 2", "y", "Integer:2"},
        {"On Error Resume Next\nx = 1 / 0\nErr.Clear", "Err.Number", "Long:0"},
        {"On Error Resume Next\nErr.Raise 1000, \"Mine\", \"custom\"\nr = Err.Number & Err.Source & Err.Description", "r", "String:1000Minecustom"},
        {"On Error Resume Next\nErr.Raise vbObjectError + 1\nr = Err.Number", "r", "Long:-2147221503"},
        {"On Error Resume Next\nErr.Raise 13\nr = Err.Description", "r", "String:Type mismatch"},
        {"On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nr = Err.Number", "r", "Long:0"},
        {"On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\ny = 1 / 0", "1", "error 11"},
        {"Sub Inner()\n x = 1 / 0\n Reached = True\nEnd Sub\nOn Error Resume Next\nInner\nr = Err.Number", "r & IsEmpty(Reached)", "String:11True"},
        {"Dim Reached\nSub Inner()\n On Error Resume Next\n x = 1 / 0\n Reached = True\nEnd Sub\nInner", "Reached", "Boolean:True"},
        {"On Error Resume Next\nFor i = 1 To 3\n x = 1 / 0\n c = c + 1\nNext", "c", "Integer:3"},
        {"Dim a(1)\nx = a(5)", "1", "error 9"},
        {"Dim a(1)\na(-1) = 5", "1", "error 9"},
        {"Dim m(1, 1)\nx = m(1)", "1", "error 9"},
        {"Dim m(1, 1)\nm(1) = 2", "1", "error 9"},
        {"On Error Resume Next\nDim a(1)\na(2) = 1\nr = Err.Number & \",\" & UBound(a)", "r", "String:9,1"},
        {"x = \"a\" * 2", "1", "error 13"},
        {"Set o = Nothing : x = o.Foo", "1", "error 424"},
        {"x = 5\nx.Foo", "1", "error 424"},
        {"Function R(n)\n R = R(n + 1)\nEnd Function\nx = R(1)", "1", "error 28"},
        {"On Error Resume Next\nFunction R(n)\n R = R(n + 1)\nEnd Function\nx = R(1)\nres = Err.Number", "res", "Long:28"},
        {"x = CInt(\"abc\")", "1", "error 13"},
        {"Function E(n)\n E = Eval(\"E(\" & n + 1 & \")\")\nEnd Function\nx = E(1)", "1", "error 28"},
        {"Err.Raise 0", "1", "error 5"},
        {"x = 1 +", "1", "error 1023"},
        {"If x Then\nx = 1", "1", "error 1014"},
        {"For i = 1\nNext", "1", "error 1013"},
        {"x = \"abc", "1", "error 1033"},
        {"Do\nx = 1", "1", "error 1019"},
        {"Dim a, a", "1", "error 1041"},
        {"x = 1 @ 2", "1", "error 1032"},
        {"Exit Do", "1", "error 1039"},
        {"Loop", "1", "error 1038"},
        {"Sub A()\nEnd Function", "1", "error 1016"},
        {"x = (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1)))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))",
         "1", "error 28"},
    });
}

TEST(VbsLanguage, ErrorsAreReportedAtTheirLineAndColumn)
{
    TEngine e;
    e.Run(QStringLiteral("x = 1\ny = 2\nz = 1 / 0\n"));
    // The checks below index the first record, so the test stops here unless there is exactly one;
    // a second would mean the same failure was reported twice.
    ASSERT_EQ(e.Site->Errors.size(), 1u);
    EXPECT_EQ(e.Site->Errors[0].Number, 11);
    EXPECT_EQ(e.Site->Errors[0].Line, 2u);
    // A run-time error points at the start of its statement, not at the division inside it.
    EXPECT_EQ(e.Site->Errors[0].Column, 0);
    EXPECT_EQ(e.Site->Errors[0].SourceLine, "z = 1 / 0");

    // A second engine with its own site, so the error count below starts from zero and does not
    // include the division.
    TEngine syntax;
    syntax.Run(QStringLiteral("a = 1\nb = 2\nc = 3 +\n"));
    ASSERT_EQ(syntax.Site->Errors.size(), 1u);
    EXPECT_EQ(syntax.Site->Errors[0].Number, 1023);
    EXPECT_EQ(syntax.Site->Errors[0].Line, 2u);
    // "c = 3 +" takes columns 0 to 6, so 7 is the place just after the plus sign, where the
    // missing operand was expected. Unlike the run-time case, a syntax error points to where
    // parsing stopped.
    EXPECT_EQ(syntax.Site->Errors[0].Column, 7);
}
