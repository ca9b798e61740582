// The string utilities: one row per routine (several where a routine has more than one path).
#include "kernel/Strutils.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace vel {
namespace {

// Tests the string utilities, mostly through a table whose rows pair a call with its expected
// result as a Variant, so that one loop can check strings, numbers and booleans alike. Bad input
// has a test of its own, since there the result is an exception. The remaining tests leave the
// string level: they run real child processes, set published properties on forms and convert typed
// values. Some of them change process-wide state, such as the sendmail program and the main form,
// and set it again before they end.
const TCharSet Blank{u' '};

// One table line: Name identifies the row in a failure message, and Call delays the routine until
// the loop reaches the row.
struct Row {
    const char *Name;
    std::function<Variant()> Call;
    Variant Expected;
};

// S builds an expected Variant and Q a plain argument; both decode UTF-8, so Cyrillic literals
// arrive as characters and not as bytes.
Variant S(const char *utf8) { return Variant(QString::fromUtf8(utf8)); }
QString Q(const char *utf8) { return QString::fromUtf8(utf8); }

TEST(Strutils, StringAndNumberRoutinesAgainstTheirTable)
{
    // Positions count from 1 and 0 means not found: the second "ab" in "xabyabzab" starts at 5.
    // Matches do not overlap, so the second "aa" in "aaaa" is at 3. Centring puts the odd blank on
    // the right: "ab" in 5 places gets one blank before and two after. XorString works on codes: K
    // is 4B and A is 41, which gives 0A, and B is 42, which gives 09. The GetCmdLineArg rows pass
    // in no command line, so their results depend on what the process holds.
    const Row rows[] = {
        {"IsEmptyStr blanks", [] { return Variant(IsEmptyStr(Q("  \t"), TCharSet{u' ', u'\t'})); }, Variant(true)},
        {"IsEmptyStr text", [] { return Variant(IsEmptyStr(Q(" a "), Blank)); }, Variant(false)},
        {"IsEmptyStr empty", [] { return Variant(IsEmptyStr(QString(), Blank)); }, Variant(true)},
        {"ReplaceStr", [] { return Variant(ReplaceStr(Q("a-b-c"), Q("-"), Q("+="))); }, S("a+=b+=c")},
        {"ReplaceStr empty search", [] { return Variant(ReplaceStr(Q("abc"), QString(), Q("x"))); }, S("abc")},
        {"DelSpace", [] { return Variant(DelSpace(Q(" a b "))); }, S("ab")},
        {"DelChars", [] { return Variant(DelChars(Q("a,b,,c"), u',')); }, S("abc")},
        {"DelBSpace", [] { return Variant(DelBSpace(Q("  a b "))); }, S("a b ")},
        {"DelESpace", [] { return Variant(DelESpace(Q("  a b "))); }, S("  a b")},
        {"DelRSpace", [] { return Variant(DelRSpace(Q("  a b  "))); }, S("a b")},
        {"DelSpace1", [] { return Variant(DelSpace1(Q("a   b  c"))); }, S("a b c")},
        {"Tab2Space", [] { return Variant(Tab2Space(Q("a\tb"), 3)); }, S("a   b")},
        {"NPos second", [] { return Variant(NPos(Q("ab"), Q("xabyabzab"), 2)); }, Variant(5)},
        {"NPos no overlap", [] { return Variant(NPos(Q("aa"), Q("aaaa"), 2)); }, Variant(3)},
        {"NPos missing", [] { return Variant(NPos(Q("ab"), Q("xab"), 2)); }, Variant(0)},
        {"MakeStr", [] { return Variant(MakeStr(u'*', 3)); }, S("***")},
        {"MS none", [] { return Variant(MS(u'-', -2)); }, S("")},
        {"AddChar", [] { return Variant(AddChar(u'0', Q("42"), 5)); }, S("00042")},
        {"AddChar longer", [] { return Variant(AddChar(u'0', Q("12345"), 3)); }, S("12345")},
        {"AddCharR", [] { return Variant(AddCharR(u'.', Q("ab"), 4)); }, S("ab..")},
        {"LeftStr", [] { return Variant(LeftStr(Q("ab"), 4)); }, S("ab  ")},
        {"RightStr", [] { return Variant(RightStr(Q("ab"), 4)); }, S("  ab")},
        {"CenterStr", [] { return Variant(CenterStr(Q("ab"), 5)); }, S(" ab  ")},
        {"CenterStr longer", [] { return Variant(CenterStr(Q("abc"), 2)); }, S("abc")},
        {"CompStr less", [] { return Variant(CompStr(Q("B"), Q("a"))); }, Variant(-1)},
        {"CompStr equal", [] { return Variant(CompStr(Q("Ъ"), Q("Ъ"))); }, Variant(0)},
        {"CompText equal", [] { return Variant(CompText(Q("ПРИВЕТ"), Q("привет"))); }, Variant(0)},
        {"CompText greater", [] { return Variant(CompText(Q("b"), Q("A"))); }, Variant(1)},
        {"Copy2Symb", [] { return Variant(Copy2Symb(Q("key=value"), u'=')); }, S("key")},
        {"Copy2Symb none", [] { return Variant(Copy2Symb(Q("novalue"), u'=')); }, S("novalue")},
        {"Copy2SymbDel",
         [] {
             // The routine changes its argument, so the row joins the returned part with what is
             // left in s. The separator is in neither: "key=value" becomes "key" and "value".
             QString s = Q("key=value");
             return Variant(Copy2SymbDel(s, u'=') + Q("|") + s);
         },
         S("key|value")},
        {"Copy2Space", [] { return Variant(Copy2Space(Q("one two"))); }, S("one")},
        {"Copy2SpaceDel",
         [] {
             // The whole run of three blanks after "one" goes, while the single blank further on
             // stays in the remainder.
             QString s = Q("one   two three");
             return Variant(Copy2SpaceDel(s) + Q("|") + s);
         },
         S("one|two three")},
        {"AnsiProperCase", [] { return Variant(AnsiProperCase(Q("иВАН пЕТРОВ-сидоров"), TCharSet{u' ', u'-'})); },
         S("Иван Петров-Сидоров")},
        {"WordCount", [] { return Variant(WordCount(Q("  one, two;three "), StdWordDelims)); }, Variant(3)},
        {"WordPosition", [] { return Variant(WordPosition(2, Q("  one, two"), StdWordDelims)); }, Variant(8)},
        {"ExtractWord", [] { return Variant(ExtractWord(3, Q("a b c d"), Blank)); }, S("c")},
        {"ExtractWord beyond", [] { return Variant(ExtractWord(5, Q("a b"), Blank)); }, S("")},
        {"ExtractWordPos",
         [] {
             // Starts at a value that is no position, so an output left untouched would show. In
             // "ab  cd" the second word begins at 5, which gives "cd5".
             qint32 pos = -1;
             // A statement of its own, because within one expression pos could be turned into text
             // before the call has set it.
             const QString w = ExtractWordPos(2, Q("ab  cd"), Blank, pos);
             return Variant(w + QString::number(pos));
         },
         S("cd5")},
        {"ExtractDelimited empty field", [] { return Variant(ExtractDelimited(2, Q("a;;c"), TCharSet{u';'})); }, S("")},
        {"ExtractDelimited", [] { return Variant(ExtractDelimited(3, Q("a;;c"), TCharSet{u';'})); }, S("c")},
        {"ExtractSubstr",
         [] {
             // The position is both input and output, so repeated calls walk through the string.
             // The first call returns "ab" and moves from 1 to 4, past the separator at 3. The
             // second returns "cd" and stops at 6, one past the last character, which is how a
             // caller can tell the end.
             qint32 pos = 1;
             const QString a = ExtractSubstr(Q("ab;cd"), pos, TCharSet{u';'});
             // Kept aside because the next call moves pos on.
             const qint32 p1 = pos;
             const QString b = ExtractSubstr(Q("ab;cd"), pos, TCharSet{u';'});
             return Variant(QStringLiteral("%1 %2 %3 %4").arg(a).arg(p1).arg(b).arg(pos));
         },
         S("ab 4 cd 6")},
        {"IsWordPresent", [] { return Variant(IsWordPresent(Q("TWO"), Q("one two"), Blank)); }, Variant(true)},
        {"IsWordPresent part", [] { return Variant(IsWordPresent(Q("tw"), Q("one two"), Blank)); }, Variant(false)},
        {"QuotedString", [] { return Variant(QuotedString(Q("it's"), u'\'')); }, S("'it''s'")},
        {"ExtractQuotedString", [] { return Variant(ExtractQuotedString(Q("'it''s' rest"), u'\'')); }, S("it's")},
        {"ExtractQuotedString unquoted", [] { return Variant(ExtractQuotedString(Q("abc"), u'\'')); }, S("")},
        {"FindPart", [] { return Variant(FindPart(Q("a?c"), Q("xxabcx"))); }, Variant(3)},
        {"FindPart none", [] { return Variant(FindPart(Q("z?"), Q("abc"))); }, Variant(0)},
        {"IsWild case ignored", [] { return Variant(IsWild(Q("report.txt"), Q("*.TXT"), true)); }, Variant(true)},
        {"IsWild case kept", [] { return Variant(IsWild(Q("report.txt"), Q("*.TXT"), false)); }, Variant(false)},
        {"IsWild back-track", [] { return Variant(IsWild(Q("abcbc"), Q("a*bc"), false)); }, Variant(true)},
        {"IsWild mismatch", [] { return Variant(IsWild(Q("ab"), Q("a*c"), false)); }, Variant(false)},
        {"XorString", [] { return Variant(XorString(Q("K"), Q("AB"))); }, S("\n\t")},
        {"XorEncode", [] { return Variant(XorEncode(Q("K"), Q("AB"))); }, S("0a09")},
        {"XorDecode", [] { return Variant(XorDecode(Q("K"), Q("0a09"))); }, S("AB")},
        {"XorDecode Cyrillic round trip", [] { return Variant(XorDecode(Q("ключ"), XorEncode(Q("ключ"), Q("Счёт №5")))); },
         S("Счёт №5")},
        {"GetCmdLineArg", [] { return Variant(GetCmdLineArg(Q("USER"), TCharSet{u'-', u'/'})); }, S("ivan")},
        {"GetCmdLineArg slash", [] { return Variant(GetCmdLineArg(Q("db"), TCharSet{u'-', u'/'})); }, S("x.fdb")},
        {"GetCmdLineArg missing", [] { return Variant(GetCmdLineArg(Q("pass"), TCharSet{u'-'})); }, S("")},
        {"Numb2USA", [] { return Variant(Numb2USA(Q("1234567"))); }, S("1,234,567")},
        {"Numb2USA sign and fraction", [] { return Variant(Numb2USA(Q("-1234.50"))); }, S("-1,234.50")},
        {"Numb2USA short", [] { return Variant(Numb2USA(Q("123"))); }, S("123")},
        {"Dec2Hex", [] { return Variant(Dec2Hex(255, 4)); }, S("00FF")},
        {"D2H negative", [] { return Variant(D2H(-1, 2)); }, S("FFFFFFFF")},
        {"Hex2Dec", [] { return Variant(Hex2Dec(Q("ff"))); }, Variant(255)},
        {"H2D all bits", [] { return Variant(H2D(Q("FFFFFFFF"))); }, Variant(-1)},
        {"Dec2Numb", [] { return Variant(Dec2Numb(10, 8, 2)); }, S("00001010")},
        {"Dec2Numb base 36", [] { return Variant(Dec2Numb(35, 1, 36)); }, S("Z")},
        {"Dec2Numb negative", [] { return Variant(Dec2Numb(-5, 1, 2)); }, S("-101")},
        {"Numb2Dec", [] { return Variant(Numb2Dec(Q("1010"), 2)); }, Variant(10)},
        {"IntToBin", [] { return Variant(IntToBin(5, 8, 4)); }, S("0000 0101")},
        {"IntToBin low bits", [] { return Variant(IntToBin(-1, 4, 0)); }, S("1111")},
        {"IntToRoman", [] { return Variant(IntToRoman(1994)); }, S("MCMXCIV")},
        {"IntToRoman none", [] { return Variant(IntToRoman(0)); }, S("")},
        {"RomanToInt", [] { return Variant(RomanToInt(Q("mcmxciv"))); }, Variant(1994)},
        // OEM bytes of "Привет" are 8F E0 A8 A2 A5 E2, which read as ANSI are "ЏаЁўҐв".
        {"StrToOem", [] { return Variant(StrToOem(Q("Привет"))); }, S("ЏаЁўҐв")},
        {"OemToAnsiStr", [] { return Variant(OemToAnsiStr(Q("ЏаЁўҐв"))); }, S("Привет")},
        {"VarCastToVar",
         [] {
             Variant d;
             VarCastToVar(d, Variant(QStringLiteral("42")), varInteger);
             // Packs type and value into one number, so a right value of the wrong type fails too.
             return Variant(int(d.VarType()) * 1000 + d.AsInteger());
         },
         Variant(varInteger * 1000 + 42)},
    };
    for (const Row &r : rows) {
        const Variant got = r.Call();
        // The type is compared as well as the text; by text alone the number 255 and the string
        // "255" would count as equal.
        EXPECT_TRUE(got.VarType() == r.Expected.VarType() && got.AsString() == r.Expected.AsString()) << r.Name << ": " << got.AsString().toStdString();
    }
}

// Input that cannot be converted throws EConvertError; no partial result or default is returned.
TEST(Strutils, BadInputIsAConversionError)
{
    EXPECT_THROW(Hex2Dec(QStringLiteral("xyz")), EConvertError);
    // 2 is not a digit in base 2, although it would be in a higher base.
    EXPECT_THROW(Numb2Dec(QStringLiteral("2"), 2), EConvertError);
    // Ten digits and 26 letters reach base 36, so 37 has no digit for its highest value. The next
    // check refuses base 1 at the other end.
    EXPECT_THROW(Numb2Dec(QStringLiteral("1"), 37), EConvertError);
    EXPECT_THROW(Dec2Numb(1, 1, 1), EConvertError);
    // C is a Roman digit, but A and B are not, and one bad letter is enough to refuse the text.
    EXPECT_THROW(RomanToInt(QStringLiteral("ABC")), EConvertError);
    // The encoded form is pairs of hex digits: g is not one, and the three digits of "0a0" in the
    // next check leave half a pair.
    EXPECT_THROW(XorDecode(QStringLiteral("K"), QStringLiteral("0g")), EConvertError);
    EXPECT_THROW(XorDecode(QStringLiteral("K"), QStringLiteral("0a0")), EConvertError);
    // No character is lost on the way to or from the OEM code page.
    EXPECT_THROW(StrToOem(QStringLiteral("Цена 5€")), EConvertError);
    EXPECT_THROW(OemToAnsiStr(QStringLiteral("日本")), EConvertError);
    // A character with no ANSI byte cannot be scrambled byte-wise.
    EXPECT_THROW(XorEncode(QStringLiteral("K"), QStringLiteral("€😀")), EConvertError);
}

// A small shell script takes the place of sendmail and records what it is given, so the test can
// check both the arguments and the message without sending mail.
TEST(Strutils, SendEMailHandsTheMessageToSendmailAsArguments)
{
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("sendmail"));
    const QString out = dir.filePath(QStringLiteral("out"));
    {
        // The inner scope closes the file, so the whole script is on disk before it is run.
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its arguments to the output file, one per line, and then appends its
        // standard input. The file therefore holds the recipients first and the message after
        // them. The arg call fills in both places marked %1 and leaves the %s meant for printf
        // alone.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\ncat >> '%1'\n").arg(out).toUtf8());
    }
    // A newly written file is not executable, and without this the program could not be started.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetSendmailProgram(fake);
    // The lines of the list have fixed roles: recipients, then the subject, then the text.
    TStringList mail;
    mail.Add(QStringLiteral("boss@example.com; it@example.com"));
    // The line break in the subject would start a header of its own if it reached the message
    // unchanged.
    mail.Add(QStringLiteral("Report\nBcc: all@example.com"));
    mail.Add(QStringLiteral("Счёт оплачен."));
    EXPECT_EQ(SendEMail(0, &mail), 0u);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The recipients are split at the semicolon and lose the blank after it. They follow "--",
    // which ends the options, so an address is not read as one.
    EXPECT_TRUE(text.startsWith(QStringLiteral("-i\n--\nboss@example.com\nit@example.com\n"))) << text.toStdString();
    // The line break has become a blank, which keeps the rest of the text inside the subject.
    EXPECT_TRUE(text.contains(QStringLiteral("Subject: Report Bcc: all@example.com\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\nBcc:")));
    // An empty line has to separate the headers from the text.
    EXPECT_TRUE(text.contains(QStringLiteral("\n\nСчёт оплачен.\n")));

    // An entry that looks like an option does not count as a recipient, so the result is the same
    // as for an empty list.
    TStringList option;
    option.Add(QStringLiteral("-oQ/tmp/x"));
    EXPECT_EQ(SendEMail(0, &option), SendMailNoRecipient);
    TStringList none;
    EXPECT_EQ(SendEMail(0, &none), SendMailNoRecipient);
    // The same mail went through above, so the failure comes from the program that cannot be
    // started.
    SetSendmailProgram(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(SendEMail(0, &mail), SendMailFailure);
    // The program path is shared by the whole process and still points into dir, which is deleted
    // when the test returns.
    SetSendmailProgram(QString());
}

// The three results of CheckRunApp are 1 when the program already runs, 0 when it was started and
// -1 when it could not be.
TEST(Strutils, CheckRunAppFindsARunningProgramOrStartsOneWithoutAShell)
{
    // The command names a program that does not exist, so 1 can only come from finding a running
    // process. The name is given in capitals to show that case does not matter.
    EXPECT_EQ(CheckRunApp(QStringLiteral("KERNEL_TESTS"), QStringLiteral("/nonexistent/prog")), 1);
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("a;b"));
    // The semicolon is part of the file name, not a second command.
    EXPECT_EQ(CheckRunApp(QStringLiteral("no-such-program-runs"), QStringLiteral("/usr/bin/touch \"%1\"").arg(marker)), 0);
    // The started program runs on its own, so its file may appear after the call has returned. The
    // loop looks up to 500 times at 10 ms, about five seconds, and ends as soon as the file is
    // there.
    for (int i = 0; i < 500 && !QFile::exists(marker); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_EQ(CheckRunApp(QStringLiteral("no-such-program-runs"), QStringLiteral("/nonexistent/prog")), -1);
    // With no command there is nothing to start, which counts as a failed start.
    EXPECT_EQ(CheckRunApp(QStringLiteral("no-such-program-runs"), QString()), -1);
}

TEST(Strutils, ComponentRoutinesReachOwnedComponentsByPublishedProperty)
{
    // The form owns the label and the edit, so freeing it at the end destroys them as well.
    auto *form = new TForm(nullptr);
    auto *label = new TLabel(form);
    auto *edit = new TEdit(form);
    // Reaches the form itself as well as the components it owns, unlike SetAllComponent below.
    SetFontCharSet(form, QStringLiteral("DejaVu Sans"), 204);
    EXPECT_EQ(label->Font()->Name(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(edit->Font()->Charset(), 204);
    EXPECT_EQ(form->Font()->Charset(), 204);

    // Property names match without regard to case. A component without the property, or no
    // component at all, gives false and no exception.
    EXPECT_TRUE(haspropery(edit, QStringLiteral("maxlength")));
    EXPECT_FALSE(haspropery(label, QStringLiteral("MaxLength")));
    EXPECT_FALSE(haspropery(nullptr, QStringLiteral("Tag")));

    SetAllComponent(form, QStringLiteral("Tag"), 7);
    EXPECT_EQ(label->Tag(), 7);
    EXPECT_EQ(edit->Tag(), 7);
    // The form's own Tag stays 0: the routine sets what the form owns, not the form.
    EXPECT_EQ(form->Tag(), 0);
    SetAllComponent(form, QStringLiteral("MaxLength"), 12);  // only where the property exists
    EXPECT_EQ(edit->MaxLength(), 12);

    SetAsMainForm(form);
    EXPECT_EQ(Application->MainForm(), form);
    // Done while the form still exists, before Free destroys it.
    SetAsMainForm(nullptr);
    form->Free();
}

// A TypedVar converts on both sides: a new value is brought to the current type, and a new type
// converts the value already held.
TEST(Strutils, TypedVarKeepsItsType)
{
    TypedVar v;
    v.SetVarType(varInteger);
    v.SetValue(Variant(QStringLiteral("12")));
    EXPECT_EQ(v.Value().VarType(), varInteger);
    EXPECT_EQ(v.Value().AsInteger(), 12);
    // Changing the type turns the number 12 into the text "12", and the change back below gives
    // the number again.
    v.SetVarType(varOleStr);
    EXPECT_EQ(v.Value().AsString(), QStringLiteral("12"));
    v.SetVarType(varInteger);
    EXPECT_EQ(v.Value().AsInteger(), 12);
    // A value that cannot be converted is refused before it replaces the old one, so 12 is still
    // there afterwards.
    EXPECT_ANY_THROW(v.SetValue(Variant(QStringLiteral("twelve"))));
    EXPECT_EQ(v.Value().AsInteger(), 12);
}

} // namespace
} // namespace vel
