// Number and text routines against golden data made by gen_golden.pas with Free Pascal.
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/testing/GoldenData.h"
#include <QFile>
#include <QFileInfo>
#include <map>
#include "QtPrint.h"
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Turns the escapes backslash-t, backslash-n and backslash-r back into the characters they stand
// for. It works in one pass and consumes both characters of a pair, so an escaped backslash
// followed by t yields a backslash and a t, not a tab.
QString Unescape(const QString &s)
{
    QString r;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A lone backslash at the very end has no partner, so it falls through to the else branch
        // and is kept.
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar c = s[++i];
            r += c == QLatin1Char('t') ? QChar('\t') : c == QLatin1Char('n') ? QChar('\n') : c == QLatin1Char('r') ? QChar('\r') : c;
        } else {
            r += s[i];
        }
    }
    return r;
}

// extra keeps its raw form, unlike input and expected. line counts from 1 and serves the failure
// messages.
struct GoldenLine {
    QString kind, input, extra, expected;
    int line;
};

// Splits on tabs before unescaping, so an escaped tab inside a field cannot shift the columns. If
// the file does not open, the failure is recorded and an empty vector comes back, which the
// callers' size assertions then stop on.
std::vector<GoldenLine> Golden(const char *name)
{
    const QString path = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/platform/rtl/tests/golden/") + QString::fromLatin1(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<GoldenLine> out;
    int n = 0;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        // Counted before blank lines are skipped, so the number matches the one an editor shows.
        ++n;
        if (raw.isEmpty())
            continue;
        const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char('\t'));
        // Four fields need three tabs, even where extra is empty. A malformed line is reported and
        // left out, and the rest still run.
        if (parts.size() != 4) {
            ADD_FAILURE() << "bad golden line " << n;
            continue;
        }
        out.push_back({parts[0], Unescape(parts[1]), parts[2], Unescape(parts[3]), n});
    }
    return out;
}

// Builds the argument array from pieces such as "i:42|f:bits": a kind letter, one separator
// character, then the value. The split on '|' comes before unescaping, so a value cannot contain
// '|' itself. Each piece needs at least its kind letter.
std::vector<TVarRec> Args(const QString &text)
{
    std::vector<TVarRec> args;
    if (text.isEmpty())
        return args;
    for (const QString &a : text.split(QLatin1Char('|'))) {
        const QChar kind = a[0];
        const QString v = Unescape(a.mid(2));
        if (kind == QLatin1Char('i'))
            args.emplace_back(v.toInt());
        else if (kind == QLatin1Char('I'))
            args.emplace_back(v.toLongLong());
        else if (kind == QLatin1Char('f'))
            args.emplace_back(test::DoubleFromBits(v));
        else if (kind == QLatin1Char('c'))
            args.push_back(TVarRec::Currency(v.toLongLong()));
        else
            args.emplace_back(v);
    }
    return args;
}

// The leading count tells an empty list, "0", from a list holding one empty line, "1|".
QString Joined(const TStrings &l)
{
    QString r = QString::number(l.Count());
    for (int i = 0; i < l.Count(); ++i)
        r += QLatin1Char('|') + l[i];
    return r;
}

// Picks the routine by kind and returns its result as text. Where an exception is a legitimate
// result, GoldenOutcome turns it into text as well, so errors compare like values.
QString RunGolden(const GoldenLine &g)
{
    if (g.kind == QLatin1String("FMT")) {
        const auto args = Args(g.extra);
        return test::GoldenOutcome<Exception>([&] { return Format(g.input, std::span<const TVarRec>(args)); });
    }
    if (g.kind == QLatin1String("FF"))
        return test::GoldenOutcome<Exception>([&] { return FormatFloat(g.input, test::DoubleFromBits(g.extra)); });
    if (g.kind == QLatin1String("FSF")) {
        const QStringList f = g.input.split(QLatin1Char(','));
        return FloatToStrF(test::DoubleFromBits(g.extra), TFloatFormat(f[0].toInt()), f[1].toInt(), f[2].toInt());
    }
    if (g.kind == QLatin1String("FTS"))
        return FloatToStr(test::DoubleFromBits(g.extra));
    if (g.kind == QLatin1String("STF"))
        return test::GoldenOutcome<Exception>([&] { return test::BitsOfDouble(StrToFloat(g.input)); });
    if (g.kind == QLatin1String("STI"))
        return test::GoldenOutcome<Exception>([&] { return IntToStr(StrToInt(g.input)); });
    TStringList l;
    if (g.kind == QLatin1String("CTSET")) {
        l.SetCommaText(g.input);
        return Joined(l);
    }
    if (g.kind == QLatin1String("CTGET")) {
        // The count comes separately because splitting an empty string still gives one empty
        // piece: count 0 adds nothing, count 1 adds one empty line.
        const int count = g.extra.toInt();
        const QStringList items = g.input.split(QLatin1Char('|'));
        for (int i = 0; i < count; ++i)
            l.Add(items[i]);
        return l.CommaText();
    }
    if (g.kind == QLatin1String("DT")) {
        // extra holds the delimiter and then the quote character. Both are set before the text is
        // parsed with them.
        l.SetDelimiter(g.extra[0]);
        l.SetQuoteChar(g.extra[1]);
        l.SetDelimitedText(g.input);
        // Joins the parsed lines and the text written back from them, so one expected field covers
        // both directions.
        return Joined(l) + QStringLiteral("|=") + l.DelimitedText();
    }
    ADD_FAILURE() << "unknown kind " << g.kind.toStdString();
    return {};
}

// Where the class library and Free Pascal part ways, ours follows the class library.
const std::map<QString, QString> KnownDifferences = {
    // An empty negative section means the positive one, with the sign.
    {QStringLiteral("FF\t0.00;;\"zero\"\tC008000000000000"), QStringLiteral("-3.00")},
    // ffGeneral's digits are the exponent's least number of digits.
    {QStringLiteral("FSF\t0,3,2\t40934A0000000000"), QStringLiteral("1.23E03")},
    // Out-of-range integers are an error rather than wrapped.
    {QStringLiteral("STI\t2147483648\t"), QStringLiteral("!EConvertError")},
};

} // namespace

TEST(FormatGolden, MatchesTheClassLibrary)
{
    const auto lines = Golden("sysutils_golden.tsv");
    // Keeps a missing or cut-off data file from passing with hardly anything checked.
    ASSERT_GT(lines.size(), 150u);
    for (const GoldenLine &g : lines) {
        // Built from the unescaped input and the raw extra, so keys in KnownDifferences must be
        // spelled the same way.
        const QString key = g.kind + QLatin1Char('\t') + g.input + QLatin1Char('\t') + g.extra;
        const auto known = KnownDifferences.find(key);
        const QString expected = known != KnownDifferences.end() ? known->second : g.expected;
        EXPECT_EQ(RunGolden(g), expected) << "line " << g.line << ": " << key.toStdString();
    }
}

TEST(FormatGolden, RandomPicturesAndDirectives)
{
    const auto lines = Golden("random_golden.tsv");
    ASSERT_EQ(lines.size(), 5500u);
    int failures = 0;
    for (const GoldenLine &g : lines) {
        const QString got = RunGolden(g);
        // The count rises only on a mismatch, and just the first 20 are printed. The check after
        // the loop still reports the full number.
        if (got != g.expected && ++failures <= 20)
            ADD_FAILURE() << "line " << g.line << ": " << g.kind.toStdString() << " " << g.input.toStdString() << " "
                          << g.extra.toStdString() << ": got " << got.toStdString() << ", want " << g.expected.toStdString();
    }
    EXPECT_EQ(failures, 0);
}
