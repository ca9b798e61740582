// The debugging vocabulary: display specifiers, value texts, pass counts, the
// in-process debug object's breakpoints and watches.
#include "engine/debug/Dcscriptdebug.h"
#include "platform/rtl/DateUtils.h"
#include <gtest/gtest.h>

namespace vel {
namespace {

// ExpressionToSpecifier cuts a recognised suffix off the expression in place and returns what it
// meant. The suffix counts only when the whole text after the comma fits: "X,F4" becomes "X" with
// 4 digits and a bare "f" gives 11, while "Total,Fx" and "A,h2" come back untouched with evsNone
// and 0 digits. Hex takes no digit count, and the commas inside "Copy(S,1,2)" must not be taken
// for a specifier.
TEST(Dcdslib, ExpressionToSpecifier)
{
    struct TCase {
        QString In;
        TEvaluateSpecifier Spec;
        qint32 Digits;
        QString Out;
    } cases[] = {
        {"X,H", evsHex, 0, "X"},         {"X,h", evsHex, 0, "X"},
        {"Total,f", evsFloating, 11, "Total"}, {"X,F4", evsFloating, 4, "X"},
        {"Total,Fx", evsNone, 0, "Total,Fx"}, {"Copy(S,1,2)", evsNone, 0, "Copy(S,1,2)"},
        {"A,h2", evsNone, 0, "A,h2"},    {"A", evsNone, 0, "A"},
        {"A,", evsNone, 0, "A,"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.In.toStdString());
        QString e = c.In;
        // Starts at a value that no row expects, so a call that forgets to set the digits fails
        // even where 0 is wanted.
        qint32 digits = -1;
        EXPECT_EQ(ExpressionToSpecifier(e, digits), c.Spec);
        EXPECT_EQ(digits, c.Digits);
        EXPECT_EQ(e, c.Out);
    }
}

// Each row fixes one rule of the value text. The script kind picks the hex prefix and the quote
// character, a negative 32-bit value prints as two's complement (-1 gives $FFFFFFFF), and a byte
// ignores the hex specifier and stays "200".
TEST(Dcdslib, ValueTexts)
{
    // The expected text for this date comes from DateTimeToStr itself, so the row holds whatever
    // date format is in force.
    const TDateTime day = EncodeDate(2024, 3, 5);
    struct TCase {
        const char *Name;
        Variant Value;
        TEvaluateSpecifier Spec;
        qint32 Digits;
        TKindOfScript Kind;
        bool Quote;
        QString Text;
    } cases[] = {
        {"hex Pascal", Variant(255), evsHex, 0, kscDelphiScript, false, "$FF"},
        {"hex VBScript", Variant(255), evsHex, 0, kscVBScript, false, "&HFF"},
        {"hex JScript", Variant(255), evsHex, 0, kscJavaScript, false, "0xFF"},
        {"negative hex", Variant(-1), evsHex, 0, kscDelphiScript, false, "$FFFFFFFF"},
        {"decimal", Variant(-42), evsNone, 0, kscDelphiScript, false, "-42"},
        {"16-bit", Variant::FromSmallint(7), evsNone, 0, kscDelphiScript, false, "7"},
        {"64-bit", Variant::FromInt64(5000000000LL), evsNone, 0, kscDelphiScript, false, "5000000000"},
        {"64-bit hex", Variant::FromInt64(0x1234567890LL), evsHex, 0, kscVBScript, false, "&H1234567890"},
        {"byte", Variant::FromByte(200), evsHex, 0, kscDelphiScript, false, "200"},
        {"double", Variant(1.0 / 3.0), evsNone, 0, kscDelphiScript, false, "0.33333333333"},
        {"double F4", Variant(1.0 / 3.0), evsFloating, 4, kscDelphiScript, false, "0.3333"},
        {"whole double", Variant(2.5), evsNone, 0, kscDelphiScript, false, "2.5"},
        {"date at midnight", Variant::FromDate(day), evsNone, 0, kscDelphiScript, false, DateTimeToStr(day)},
        {"string quoted Pascal", Variant(QStringLiteral("ab")), evsNone, 0, kscDelphiScript, true, "'ab'"},
        {"string quoted VBScript", Variant(QStringLiteral("ab")), evsNone, 0, kscVBScript, true, "\"ab\""},
        {"string plain", Variant(QStringLiteral("ab")), evsNone, 0, kscVBScript, false, "ab"},
        {"empty", Variant(), evsNone, 0, kscDelphiScript, false, "Unassigned"},
        {"null", Variant::Null(), evsNone, 0, kscDelphiScript, false, "Null"},
        {"boolean", Variant(true), evsNone, 0, kscDelphiScript, false, "True"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ConvertVarToStr(c.Value, c.Spec, c.Digits, c.Kind, c.Quote, nullptr), c.Text);
    }
    // A by-reference variant is read through to its target, so the text is the quoted string and
    // not something about the reference.
    Variant target(QStringLiteral("x"));
    EXPECT_EQ(ConvertVarToStr(Variant::MakeRef(&target), evsNone, 0, kscDelphiScript, true, nullptr), "'x'");
    // The expected text is built with FloatToStrF because the currency format can differ between
    // systems.
    EXPECT_EQ(ConvertVarToStr(Variant(Currency::FromDouble(1.5)), evsNone, 0, kscDelphiScript, false, nullptr),
              FloatToStrF(1.5, ffCurrency, 10, 10));
}

// With a count of 3 the check answers true on passes 3, 6 and 9, so counting goes on after a hit
// instead of stopping once.
TEST(Dcdslib, PassCountStopsEveryNthPass)
{
    TCustomBreakPoint b;
    b.SetPassCount(3);
    QList<int> hits;
    for (int pass = 1; pass <= 9; ++pass)
        if (b.CheckPassCount())
            hits << pass;
    EXPECT_EQ(hits, (QList<int>{3, 6, 9}));
    // Counts 0 and 1 both mean a stop on every pass; the second call shows that the first did not
    // use the stop up.
    for (int n : {0, 1}) {
        b.SetPassCount(n);
        EXPECT_TRUE(b.CheckPassCount());
        EXPECT_TRUE(b.CheckPassCount());
    }
}

TEST(Dcscriptdebug, BreakPointsByScriptNameIgnoreCaseAndWatchesWithoutARun)
{
    TDebugObject d;
    TBreakPointItem *a = d.AddBreakPoint(QStringLiteral("Main"), 4);
    // The same name in another case on the same line yields the existing item, so the pointer
    // matches and the count stays 1.
    EXPECT_EQ(d.AddBreakPoint(QStringLiteral("MAIN"), 4), a);
    EXPECT_EQ(d.BreakPoints()->Count(), 1);
    EXPECT_EQ(d.GetBreakPoint(QStringLiteral("main"), 4), a);
    EXPECT_EQ(d.GetBreakPoint(QStringLiteral("main"), 5), nullptr);
    int changes = 0;
    // The callback writes to a local that is destroyed before d, so it has to be removed by its
    // key before the test ends.
    const int key = d.BreakPoints()->AddChangeNotification([&](TObject *, TBreakPointItem *) { ++changes; });
    TBreakPointItem copy;
    copy.ScriptName = QStringLiteral("Other");
    copy.Line = 9;
    // Assign changes the item where it stands and tells the list's listeners. The test asks for at
    // least one notification, as the number per Assign is not part of the rule.
    a->Assign(&copy);
    EXPECT_EQ(a->ScriptName, "Other");
    EXPECT_GE(changes, 1);
    d.BreakPoints()->RemoveChangeNotification(key);
    d.RemoveBreakPoint(QStringLiteral("other"), 9);
    EXPECT_EQ(d.BreakPoints()->Count(), 0);

    TWatchItem *w = d.Watches()->Add();
    w->SetExpression(QStringLiteral("X,H"));
    // Without a run the watch answers with a fixed text and does not try to evaluate "X,H". Being
    // disabled takes precedence over that text.
    EXPECT_EQ(w->Value(), "Script is not running");
    w->SetEnabled(false);
    EXPECT_EQ(w->Value(), "<disabled>");
    EXPECT_EQ(d.GetCurrentLine(), -1);
}

} // namespace
} // namespace vel
