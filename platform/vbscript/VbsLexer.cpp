// The tokenizer: reserved words, identifiers, numbers, strings, dates, operators and statement ends.
#include "platform/vbscript/VbsLexer.h"
#include "platform/vbscript/VbsCode.h"
#include "platform/vbscript/VbsErrors.h"
#include "platform/rtl/DateUtils.h"
#include <QHash>
#include <cmath>

namespace vel::vbs {

namespace {

// Turns script text into a flat list of tokens that ends with an End token. Tokenize builds a
// TLexer on the caller's text, and Run walks it once from left to right. Run picks a reader by the
// character at the cursor P; the reader fills the token and leaves P just behind it. Words are
// looked up in a lower-case table built from the names below, which must stay in the order of
// TKeyword because the enum value is the index. Bad input throws EVbsError with the position where
// the token began, so no partial list is returned.
constexpr const char *KeywordNames[kwCount] = {
    "", "And", "ByRef", "ByVal", "Call", "Case", "Class", "Const", "Default", "Dim", "Do", "Each", "Else", "ElseIf",
    "Empty", "End", "Eqv", "Erase", "Error", "Exit", "Explicit", "False", "For", "Function", "Get", "GoTo", "If",
    "Imp", "In", "Is", "Let", "Loop", "Me", "Mod", "New", "Next", "Not", "Nothing", "Null", "On", "Option", "Or",
    "Preserve", "Private", "Property", "Public", "ReDim", "Resume", "Select", "Set", "Step", "Sub", "Then", "To",
    "True", "Until", "Wend", "While", "With", "Xor",
};

// Built on the first call and shared from then on. The keys are lower case, so a lookup has to
// pass a folded name, as Run does through NameKey.
const QHash<QString, TKeyword> &KeywordTable()
{
    static const QHash<QString, TKeyword> table = [] {
        QHash<QString, TKeyword> h;
        // Starts at 1 because entry 0 is the empty name that belongs to kwNone.
        for (int k = 1; k < kwCount; ++k)
            h.insert(QString::fromLatin1(KeywordNames[k]).toLower(), TKeyword(k));
        return h;
    }();
    return table;
}

// An underscore may continue a name but not start one; at the start of a token it is a line
// continuation or an invalid character.
bool IsIdentStart(QChar c) { return c.isLetter(); }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

class TLexer {
public:
    TLexer(const QString &text, int line) : S(text), Line(line) {}

    std::vector<TToken> Run()
    {
        std::vector<TToken> out;
        // True at the start of the text and again after each line end, so a '.' that comes first
        // on a line counts as having a blank before it.
        bool space = true;
        while (P < S.size()) {
            const QChar c = S[P];
            // A lone CR is a blank. A CR with LF behind it is left for the NewLine branch, which
            // can therefore step over two characters unchecked.
            if (c == u' ' || c == u'\t' || (c == u'\r' && !(P + 1 < S.size() && S[P + 1] == u'\n')) || c == QChar(0xA0)) {
                ++P;
                space = true;
                continue;
            }
            // The comment is dropped up to the LF but not including it, so the statement still
            // gets its NewLine token. This test must come before the identifier branch, which
            // would take Rem as a name.
            if (c == u'\'' || (IsRem())) {
                while (P < S.size() && S[P] != u'\n')
                    ++P;
                continue;
            }
            if (c == u'_' && ContinuationFollows()) {
                continue;
            }
            TToken t;
            t.Line = Line;
            t.Column = P - LineStart;
            t.SpaceBefore = space;
            space = false;
            if (c == u'\n' || c == u'\r') {
                t.Kind = TTok::NewLine;
                // The token keeps the number of the line it ends; Line and LineStart move on only
                // for the tokens after it.
                P += c == u'\r' ? 2 : 1;
                ++Line;
                LineStart = P;
                space = true;
            } else if (IsIdentStart(c)) {
                const int b = P;
                while (P < S.size() && IsIdentChar(S[P]))
                    ++P;
                t.Kind = TTok::Ident;
                t.Text = S.mid(b, P - b);
                if (t.Text.size() > 255)
                    Fail(1030, t);
                // Text keeps the spelling of the script. The keyword is set whatever the context,
                // so a reader of the tokens decides where such a word may serve as a name.
                t.Kw = KeywordTable().value(NameKey(t.Text), kwNone);
            } else if (c == u'[') {
                const int b = ++P;
                while (P < S.size() && S[P] != u']' && S[P] != u'\n')
                    ++P;
                if (P >= S.size() || S[P] != u']')
                    Fail(vbeExpIdent, t);
                t.Kind = TTok::Ident;
                // Kw is left at kwNone, so [Next] is an identifier with the text Next and not the
                // keyword.
                t.Text = S.mid(b, P - b);
                t.Bracketed = true;
                ++P;
            } else if (c.isDigit() || (c == u'.' && P + 1 < S.size() && S[P + 1].isDigit() && !PrevIsValue(out))) {
                // A leading '.' starts a number only before a digit and not after a value: "x =
                // .5" gives a number, while in "a.5" the dot is a token of its own.
                ReadNumber(t);
            } else if (c == u'&' && P + 1 < S.size() &&
                       (S[P + 1] == u'H' || S[P + 1] == u'h' || S[P + 1] == u'O' || S[P + 1] == u'o' ||
                        S[P + 1].isDigit())) {
                // Only the character right behind '&' decides, so "a & b" with its blank goes on
                // to ReadOperator and becomes Amp.
                ReadRadix(t);
            } else if (c == u'"') {
                ReadString(t);
            } else if (c == u'#') {
                ReadDate(t);
            } else {
                ReadOperator(t);
            }
            out.push_back(std::move(t));
        }
        TToken end;
        end.Kind = TTok::End;
        end.Line = Line;
        end.Column = P - LineStart;
        out.push_back(end);
        return out;
    }

private:
    // Reports where the token starts, not where P stopped, so a reader may move P freely before it
    // fails.
    [[noreturn]] void Fail(int32_t number, const TToken &t)
    {
        EVbsError e(number);
        e.Line = t.Line;
        e.Column = t.Column;
        throw e;
    }

    // Matches the whole word only: "Rem x" and a bare "rem" at the end of the text pass, "remark"
    // and "rem1" do not.
    bool IsRem() const
    {
        if (P + 3 > S.size() || S.mid(P, 3).compare(QLatin1String("rem"), Qt::CaseInsensitive) != 0)
            return false;
        if (P > 0 && IsIdentChar(S[P - 1]))
            return false;
        return P + 3 == S.size() || !IsIdentChar(S[P + 3]);
    }

    // " _" at the end of a line joins the next line to this one.
    bool ContinuationFollows()
    {
        // Looks ahead with q, so P is unchanged when the answer is no.
        int q = P + 1;
        if (q < S.size() && IsIdentChar(S[q]))
            return false;
        while (q < S.size() && (S[q] == u' ' || S[q] == u'\t' || S[q] == u'\r'))
            ++q;
        if (q < S.size() && S[q] != u'\n')
            return false;
        // Steps past the LF without a NewLine token, which is what joins the lines. Line and
        // LineStart still advance, so later tokens report their true position.
        P = q < S.size() ? q + 1 : q;
        ++Line;
        LineStart = P;
        return true;
    }

    // Tells a member dot from a decimal point. Keywords do not count as values, so "x Mod .5"
    // reads .5 as a number. It relies on the current token not being in the list yet.
    static bool PrevIsValue(const std::vector<TToken> &out)
    {
        if (out.empty())
            return false;
        const TToken &p = out.back();
        return (p.Kind == TTok::Ident && p.Kw == kwNone) || p.Kind == TTok::RParen;
    }

    // Gives the smallest kind that holds the value: 32767 is an Integer, 32768 a Long, 2147483648
    // a Double. A point or an exponent makes it a Double whatever its size.
    void ReadNumber(TToken &t)
    {
        const int b = P;
        bool real = false;
        while (P < S.size() && S[P].isDigit())
            ++P;
        if (P < S.size() && S[P] == u'.') {
            real = true;
            ++P;
            while (P < S.size() && S[P].isDigit())
                ++P;
        }
        if (P < S.size() && (S[P] == u'e' || S[P] == u'E')) {
            int q = P + 1;
            if (q < S.size() && (S[q] == u'+' || S[q] == u'-'))
                ++q;
            // The exponent is taken only when a digit follows. For "1e" or "1e+" P stays on the
            // 'e', and the letter check below raises the error.
            if (q < S.size() && S[q].isDigit()) {
                real = true;
                P = q;
                while (P < S.size() && S[P].isDigit())
                    ++P;
            }
        }
        if (P < S.size() && IsIdentStart(S[P]))
            Fail(vbeExpEndOfStatement, t);
        const QString text = S.mid(b, P - b);
        t.Kind = TTok::Number;
        bool ok = false;
        if (!real) {
            // Fails for more digits than 64 bits can hold; the text is then read as a Double
            // below.
            const qint64 v = text.toLongLong(&ok);
            if (ok && v <= 32767) {
                t.Value = Variant::FromSmallint(int16_t(v));
                return;
            }
            if (ok && v <= 2147483647LL) {
                t.Value = Variant(int(v));
                return;
            }
        }
        const double d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            Fail(vbeInvalidNumber, t);
        t.Value = Variant(d);
    }

    // &H1F, &O17, &17 (octal); Integer when it fits 16 bits, else Long, as written in two's complement.
    void ReadRadix(TToken &t)
    {
        // Run has already seen a character behind '&', so S[P] is in range after this step.
        ++P;
        int base = 8;
        if (S[P] == u'H' || S[P] == u'h') {
            base = 16;
            ++P;
        } else if (S[P] == u'O' || S[P] == u'o') {
            ++P;
        }
        const int b = P;
        while (P < S.size() &&
               (base == 16 ? S[P].isLetterOrNumber() && QStringLiteral("0123456789abcdefABCDEF").contains(S[P])
                           : (S[P] >= u'0' && S[P] <= u'7')))
            ++P;
        // A closing '&' belongs to the literal; left in place it would be read as an operator. It
        // is removed from the digits below.
        if (P < S.size() && S[P] == u'&')
            ++P;
        const QString digits = S.mid(b, P - b).remove(u'&');
        bool ok = false;
        const quint64 v = digits.toULongLong(&ok, base);
        // No digits at all, as in "&9", or more than 32 bits is an invalid number.
        if (!ok || v > 0xFFFFFFFFull)
            Fail(vbeInvalidNumber, t);
        t.Kind = TTok::Number;
        // The count of digits matters as well as the value: &HFFFF is the Integer -1, but &H0FFFF
        // has five digits and is the Long 65535. &HFFFFFFFF is the Long -1.
        if (v <= 0xFFFF && digits.size() <= (base == 16 ? 4 : 6))
            t.Value = Variant::FromSmallint(int16_t(uint16_t(v)));
        else
            t.Value = Variant(int(int32_t(uint32_t(v))));
    }

    // A doubled quote stands for one quote, so """" is a string of a single quote and "" is empty.
    // A string may not run over the line end.
    void ReadString(TToken &t)
    {
        ++P;
        QString text;
        for (;;) {
            if (P >= S.size() || S[P] == u'\n')
                Fail(vbeUnterminatedString, t);
            if (S[P] == u'"') {
                if (P + 1 < S.size() && S[P + 1] == u'"') {
                    text += u'"';
                    P += 2;
                    continue;
                }
                ++P;
                break;
            }
            text += S[P++];
        }
        t.Kind = TTok::String;
        t.Text = text;
    }

    void ReadDate(TToken &t)
    {
        const int b = ++P;
        while (P < S.size() && S[P] != u'#' && S[P] != u'\n')
            ++P;
        if (P >= S.size() || S[P] != u'#')
            Fail(vbeSyntax, t);
        // Blanks next to the '#' signs are dropped first, because ParseDateLiteral takes the first
        // blank as the border between date and time.
        const QString text = S.mid(b, P - b).trimmed();
        ++P;
        double dt = 0;
        if (!ParseDateLiteral(text, dt))
            Fail(vbeSyntax, t);
        t.Kind = TTok::Date;
        t.Value = Variant::FromDate(dt);
    }

    // #m/d/yyyy#, #yyyy-mm-dd#, with an optional time "h:nn[:ss] [AM|PM]".
    static bool ParseDateLiteral(const QString &text, double &out)
    {
        QString datePart = text, timePart;
        const int sp = text.indexOf(u' ');
        if (text.contains(u':')) {
            // With a colon before the first blank, as in "10:30 PM", the whole text is a time. In
            // "1/2/2020 10:30" the blank splits date from time.
            if (sp > 0 && text.left(sp).contains(u':') == false) {
                datePart = text.left(sp);
                timePart = text.mid(sp + 1).trimmed();
            } else {
                datePart.clear();
                timePart = text;
            }
        }
        double d = 0;
        if (!datePart.isEmpty()) {
            QString norm = datePart;
            norm.replace(u'-', u'/');
            const QStringList p = norm.split(u'/', Qt::SkipEmptyParts);
            if (p.size() != 3)
                return false;
            bool o1, o2, o3;
            int a = p[0].toInt(&o1), bb = p[1].toInt(&o2), c = p[2].toInt(&o3);
            if (!o1 || !o2 || !o3)
                return false;
            int y, m, dd;
            // Four characters in the first part mean year first: 2024-3-5 and 3/5/2024 are the
            // same day. Either separator works with either order.
            if (p[0].size() == 4) {
                y = a; m = bb; dd = c;
            } else {
                m = a; dd = bb; y = c;
                // Two-digit years fall in 1930 to 2029: 29 becomes 2029, 30 becomes 1930.
                if (y < 100)
                    y += y < 30 ? 2000 : 1900;
            }
            if (!TryEncodeDate(y, m, dd, d))
                return false;
        }
        double tm = 0;
        if (!timePart.isEmpty()) {
            bool pm = false, am = false;
            QString tp = timePart.toUpper();
            if (tp.endsWith(QLatin1String("PM"))) { pm = true; tp.chop(2); }
            else if (tp.endsWith(QLatin1String("AM"))) { am = true; tp.chop(2); }
            const QStringList p = tp.trimmed().split(u':');
            if (p.size() < 2 || p.size() > 3)
                return false;
            int h = p[0].toInt(), mi = p[1].toInt(), s = p.size() > 2 ? p[2].toInt() : 0;
            // 1 PM becomes 13 and 12 PM stays 12; 12 AM becomes 0.
            if (pm && h < 12) h += 12;
            if (am && h == 12) h = 0;
            if (!TryEncodeTime(h, mi, s, 0, tm))
                return false;
        }
        // In a date value before day zero the fraction still counts forward in the day, so the
        // time is subtracted: day -2 with 0.25 gives -2.25.
        out = d < 0 ? d - tm : d + tm;
        return true;
    }

    void ReadOperator(TToken &t)
    {
        const QChar c = S[P++];
        // Takes the second character of an operator only when it follows directly, so "< =" gives
        // two tokens.
        auto next = [&](QChar n) {
            if (P < S.size() && S[P] == n) {
                ++P;
                return true;
            }
            return false;
        };
        switch (c.unicode()) {
        case ':': t.Kind = TTok::Colon; break;
        case '(': t.Kind = TTok::LParen; break;
        case ')': t.Kind = TTok::RParen; break;
        case ',': t.Kind = TTok::Comma; break;
        case '.': t.Kind = TTok::Dot; break;
        case '&': t.Kind = TTok::Amp; break;
        case '+': t.Kind = TTok::Plus; break;
        case '-': t.Kind = TTok::Minus; break;
        case '*': t.Kind = TTok::Star; break;
        case '/': t.Kind = TTok::Slash; break;
        case '\\': t.Kind = TTok::Backslash; break;
        case '^': t.Kind = TTok::Caret; break;
        case '=': t.Kind = TTok::Eq; break;
        case '<':
            t.Kind = next(u'>') ? TTok::Ne : next(u'=') ? TTok::Le : TTok::Lt;
            break;
        case '>': t.Kind = next(u'=') ? TTok::Ge : TTok::Gt; break;
        default:
            // Also reached by an '_' that does not continue a line.
            Fail(vbeInvalidChar, t);
        }
    }

    // A reference, so the text must outlive the lexer; tokens hold their own copies of what they
    // need.
    const QString &S;
    int P = 0;
    int Line;
    int LineStart = 0;
};

} // namespace

const char *KeywordName(TKeyword k)
{
    return k < kwCount ? KeywordNames[k] : "";
}

// A keyword added to the enum counts as reserved unless it is listed here.
bool IsReservedKeyword(TKeyword k)
{
    switch (k) {
    case kwNone: case kwDefault: case kwError: case kwExplicit: case kwGet: case kwLet: case kwPreserve:
    case kwProperty: case kwStep:
        return false;
    default:
        return true;
    }
}

// Positions in tokens and errors count lines from startLine, for text that begins further down in
// a larger source.
std::vector<TToken> Tokenize(const QString &text, int startLine)
{
    return TLexer(text, startLine).Run();
}

} // namespace vel::vbs
