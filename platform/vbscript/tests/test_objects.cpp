// The runtime's objects as scripts use them: each script runs in a fresh engine and
// the value of an expression is compared as "TypeName:text", or the error as "error N".
#include "VbsTestHost.h"
#include "platform/vbscript/VbsOps.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::vbs;
using namespace vel::vbs::testing;

namespace {

struct TCase {
    const char *Script;
    const char *Expr;
    const char *Expected;
};

QString Describe(const QString &script, const QString &expr)
{
    TEngine e;
    e.Run(script);
    if (!e.Site->Errors.empty())
        return QStringLiteral("error %1").arg(e.Site->Errors.front().Number);
    const Variant v = e.Eval(expr);
    if (!e.Site->Errors.empty())
        return QStringLiteral("error %1").arg(e.Site->Errors.front().Number);
    const QString type = e.Eval(QStringLiteral("TypeName(") + expr + u')').AsString();
    QString text;
    if (v.IsArray())
        text = e.Eval(QStringLiteral("Join(") + expr + QStringLiteral(", \",\")")).AsString();
    else if (v.IsNull())
        text = QStringLiteral("Null");
    else if (!v.IsInterface())
        text = ToStr(v);
    return type + u':' + text;
}

void RunTable(const std::vector<TCase> &cases, const QString &prefix = {})
{
    for (const TCase &c : cases)
        EXPECT_EQ(Describe(prefix + QString::fromUtf8(c.Script), QString::fromUtf8(c.Expr)).toStdString(), std::string(c.Expected))
            << "script: " << c.Script << "\nexpr: " << c.Expr;
}

} // namespace

TEST(VbsObjects, Dictionary)
{
    const QString d = QStringLiteral("Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nd.Add \"b\", \"two\"\n");
    RunTable({
        {"", "TypeName(d) & d.Count", "String:Dictionary2"},
        {"", "d(\"a\") & d.Item(\"b\")", "String:1two"},
        {"", "d.Exists(\"a\") & d.Exists(\"A\") & d.Exists(\"z\")", "String:TrueFalseFalse"},
        {"", "d.Keys", "Variant():a,b"},
        {"", "d.Items", "Variant():1,two"},
        {"d.Add \"a\", 3", "1", "error 457"},
        {"d.Remove \"z\"", "1", "error 32811"},
        {"d.Remove \"a\"", "Join(d.Keys, \",\") & d.Count", "String:b1"},
        {"d.RemoveAll", "d.Count", "Long:0"},
        {"x = d(\"new\")", "d.Count & IsEmpty(x) & d.Exists(\"new\")", "String:3TrueTrue"},
        {"d(\"a\") = 10 : d(\"c\") = 3", "d(\"a\") + d(\"c\") & d.Count", "String:133"},
        {"d.Key(\"a\") = \"z\"", "Join(d.Keys, \",\") & d(\"z\")", "String:z,b1"},
        {"d.Key(\"a\") = \"b\"", "1", "error 457"},
        {"d.Key(\"q\") = \"r\"", "1", "error 32811"},
        {"s = \"\"\nFor Each k In d : s = s & k & \"=\" & d(k) & \";\" : Next", "s", "String:a=1;b=two;"},
        {"d.Add 1, \"int\"", "d(CLng(1)) & d(1.0)", "String:intint"},
        {"d.Add \"1\", \"text\" : d.Add 1, \"number\"", "d(\"1\") & d(1)", "String:textnumber"},
        {"d.CompareMode = 1", "1", "error 5"},
        {"Set t = CreateObject(\"Scripting.Dictionary\") : t.CompareMode = vbTextCompare : t.Add \"Key\", 1", "t.Exists(\"KEY\") & t(\"kEy\")", "String:True1"},
        {"Set o = New RegExp : d.Add o, \"re\"", "d(o)", "String:re"},
        {"Set d(\"obj\") = d", "d(\"obj\").Count", "Long:3"},
        {"d.Add \"x\"", "1", "error 450"},
        {"d.Nope", "1", "error 438"},
    }, d);
}

TEST(VbsObjects, RegExp)
{
    RunTable({
        {"Set r = New RegExp : r.Pattern = \"\\d+\"", "r.Test(\"ab12\") & r.Test(\"ab\")", "String:TrueFalse"},
        {"Set r = CreateObject(\"VBScript.RegExp\") : r.Pattern = \"b\"", "TypeName(r) & r.Test(\"abc\")", "String:IRegExp2True"},
        {"Set r = New RegExp : r.Pattern = \"A\"", "r.Test(\"a\")", "Boolean:False"},
        {"Set r = New RegExp : r.Pattern = \"A\" : r.IgnoreCase = True", "r.Test(\"a\")", "Boolean:True"},
        {"Set r = New RegExp : r.Pattern = \"o\"", "r.Replace(\"foo boo\", \"0\")", "String:f0o boo"},
        {"Set r = New RegExp : r.Pattern = \"o\" : r.Global = True", "r.Replace(\"foo boo\", \"0\")", "String:f00 b00"},
        {"Set r = New RegExp : r.Pattern = \"(\\w+)@(\\w+)\" : r.Global = True",
         "r.Replace(\"ann@host bob@srv\", \"$2:$1\")", "String:host:ann srv:bob"},
        {"Set r = New RegExp : r.Pattern = \"b\"", "r.Replace(\"abc\", \"[$`|$&|$'|$$]\")", "String:a[a|b|c|$]c"},
        {"Set r = New RegExp : r.Pattern = \"(a)\"", "r.Replace(\"a\", \"$2$1\")", "String:$2a"},
        {"Set r = New RegExp : r.Pattern = \"(\\d)(\\d)?\" : r.Global = True\nSet ms = r.Execute(\"x12y3\")\n"
         "s = ms.Count & \":\"\nFor Each m In ms\n s = s & m.Value & \"@\" & m.FirstIndex & \"/\" & m.Length & \"[\" & m.SubMatches(0) & \"|\" & IsEmpty(m.SubMatches(1)) & \"]\"\nNext",
         "s", "String:2:12@1/2[1|False]3@4/1[3|True]"},
        {"Set r = New RegExp : r.Pattern = \"\\d\"\nSet ms = r.Execute(\"1 2 3\")", "ms.Count & ms(0)", "String:11"},
        {"Set r = New RegExp : r.Pattern = \"\\d\" : r.Global = True\nSet ms = r.Execute(\"1 2 3\")", "TypeName(ms) & ms.Count & ms.Item(2).Value & TypeName(ms(0)) & TypeName(ms(0).SubMatches)",
         "String:IMatchCollection23" "3IMatch2ISubMatches"},
        {"Set r = New RegExp : r.Pattern = \"\\d\" : r.Global = True\nSet ms = r.Execute(\"1\")", "ms(1)", "error 5"},
        {"Set r = New RegExp : r.Pattern = \"(\"", "r.Test(\"x\")", "error 5017"},
        {"Set r = New RegExp : r.Pattern = \"^b.$\"", "r.Test(\"a\" & vbLf & \"bc\") & r.Test(\"bc\" & vbLf)", "String:FalseFalse"},
        {"Set r = New RegExp : r.Pattern = \"^b.$\" : r.Multiline = True", "r.Test(\"a\" & vbLf & \"bc\" & vbLf & \"d\")", "Boolean:True"},
        {"Set r = New RegExp : r.Pattern = \"a.b\"", "r.Test(\"a\" & vbCr & \"b\") & r.Test(\"a-b\")", "String:FalseTrue"},
        {"Set r = New RegExp : r.Pattern = \"\\u0416+\"", "r.Replace(\"xЖЖy\", \"-\")", "String:x-y"},
        {"Set r = New RegExp : r.Pattern = \"[.$]\" : r.Global = True", "r.Replace(\"a.b$c\", \"_\")", "String:a_b_c"},
        {"Set r = New RegExp : r.Pattern = \"x*\" : r.Global = True", "r.Replace(\"ab\", \"-\")", "String:-a-b-"},
        {"Set r = New RegExp", "r.Pattern & r.Global & r.IgnoreCase & r.Multiline", "String:FalseFalseFalse"},
    });
}
