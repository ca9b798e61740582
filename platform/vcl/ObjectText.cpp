// Component streams to and from their text form ("object Name: TClass ... end").
#include "platform/vcl/ObjectText.h"
#include "platform/rtl/SysUtils.h"
#include <QBuffer>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vel {

namespace {

// Converts a component stream to text and back, each in a single pass with no tree in between.
// BinaryToText pulls values from its reader and appends text as it goes, with Level following the
// nesting for indentation. TextToBinary looks one token ahead: each grammar method starts with its
// first token current and returns with the token after its last one current. The two classes
// mirror each other in Object, Property, Value, Collection and Binary, so a change of format on
// one side needs its counterpart on the other. The free functions at the end wrap both for streams
// and for memory.
constexpr int LineLength = 64;     // longest piece of a quoted string
constexpr int BytesPerLine = 32;   // binary values
constexpr int MaxNesting = TNestingGuard::MaxNesting;
constexpr char Signature[4] = {'T', 'P', 'F', '0'};

// ------------------------------------------------------------------ binary -> text

class BinaryToText {
public:
    explicit BinaryToText(QIODevice &Input) : R(Input) {}

    // The signature is compared as raw bytes before any value is read. One root object is
    // converted, and the stream is left right after it.
    QString Run()
    {
        char sig[4];
        R.Read(sig, 4);
        if (std::memcmp(sig, Signature, 4) != 0)
            RaiseInvalidImage();
        Object();
        return Out;
    }

private:
    void Indent() { Out += QString(Level * 2, QLatin1Char(' ')); }
    void NewLine()
    {
        Out += QLatin1String("\r\n");
        Indent();
    }

    // The stream order is an optional prefix, class name, object name, properties up to a zero
    // byte, then child objects up to another zero byte.
    void Object()
    {
        TNestingGuard guard(Depth, R);
        quint8 flags = 0;
        int position = 0;
        // A first byte of 0xF0 to 0xFF is a prefix with flags in its low four bits, not the length
        // of the class name. 0xF3 means inherited (1) with a position (2), and the position
        // follows as an integer value. Peeking leaves the byte in place for ReadStr when there is
        // no prefix.
        if ((R.PeekByte() & 0xF0) == 0xF0) {
            flags = R.ReadByte() & 0x0F;
            if (flags & 2)
                position = R.ReadInteger();
        }
        Indent();
        if (flags & 1)
            Out += QLatin1String("inherited ");
        else if (flags & 4)
            Out += QLatin1String("inline ");
        else
            Out += QLatin1String("object ");
        // The stream has the class name first while the text shows the object name first, so both
        // are read before either is put out.
        const QString className = R.ReadStr();
        const QString name = R.ReadStr();
        if (!name.isEmpty())
            Out += name + QLatin1String(": ");
        Out += className;
        if (flags & 2)
            Out += QStringLiteral(" [%1]").arg(position);
        Out += QLatin1String("\r\n");
        ++Level;
        // Property names carry no value type, only a length byte. The end of the list still shows
        // up here because vaNull is 0, the same byte as an empty name.
        while (!R.EndOfList())
            Property();
        R.ReadListEnd();
        while (!R.EndOfList())
            Object();
        R.ReadListEnd();
        --Level;
        Indent();
        Out += QLatin1String("end\r\n");
    }

    void Property()
    {
        Indent();
        Out += R.ReadStr();
        Out += QLatin1String(" = ");
        Value();
        Out += QLatin1String("\r\n");
    }

    // NextValue only peeks, so the typed reads below consume the value type themselves. Lists and
    // collections have no such read and must take it with ReadValue first.
    void Value()
    {
        TNestingGuard guard(Depth, R);
        switch (R.NextValue()) {
        case vaList:
            R.ReadValue();
            Out += QLatin1Char('(');
            ++Level;
            while (!R.EndOfList()) {
                NewLine();
                Value();
            }
            R.ReadListEnd();
            --Level;
            Out += QLatin1Char(')');
            return;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64: Out += QString::number(R.ReadInt64()); return;
        case vaExtended:
        // Both types share the form without a suffix, so a vaDouble comes back from text as
        // vaExtended.
        case vaDouble: Out += ExtendedToText(R.ReadFloat()); return;
        case vaSingle: Out += FloatToStr(R.ReadSingle()) + QLatin1Char('s'); return;
        // The suffix letter keeps the value type in the text. Currency shows its raw scaled
        // integer: 1.2345 is stored as 12345 and becomes "12345c".
        case vaCurrency: Out += QString::number(R.ReadCurrency()) + QLatin1Char('c'); return;
        case vaDate: Out += FloatToStr(R.ReadDate()) + QLatin1Char('d'); return;
        case vaString:
        case vaLString:
        case vaWString:
        case vaUTF8String: QuotedString(R.ReadString()); return;
        case vaIdent:
        case vaFalse:
        case vaTrue:
        case vaNil:
        case vaNull: Out += R.ReadIdent(); return;
        case vaBinary: Binary(); return;
        case vaSet: {
            Out += QLatin1Char('[');
            Out += R.ReadSet().join(QLatin1String(", "));
            Out += QLatin1Char(']');
            return;
        }
        case vaCollection: Collection(); return;
        }
    }

    // Splits the text into quoted runs and #code characters, so "It's" becomes 'It'#39's'. Two
    // quoted runs never touch without a " +" between them; otherwise the parser would read the
    // touching quotes as one doubled quote.
    void QuotedString(const QString &s)
    {
        const qsizetype length = s.size();
        if (length == 0) {
            Out += QLatin1String("''");
            return;
        }
        const auto plain = [](QChar c) { return c >= QLatin1Char(' ') && c != QLatin1Char('\'') && c.unicode() <= 127; };
        ++Level;
        if (length > LineLength)
            NewLine();
        // i is the next character and k the first one of the current output line. Lengths count
        // characters of the string, not of the output. With 100 plain characters the first run
        // stops at i = 64, a break sets k to 64, and the second run holds the other 36.
        qsizetype i = 0;
        qsizetype k = 0;
        do {
            bool lineBreak = false;
            if (plain(s[i])) {
                const qsizetype j = i;
                do
                    ++i;
                while (i < length && plain(s[i]) && (i - k) < LineLength);
                if ((i - k) >= LineLength)
                    lineBreak = true;
                Out += QLatin1Char('\'') + s.mid(j, i - j) + QLatin1Char('\'');
            } else {
                Out += QLatin1Char('#') + QString::number(s[i].unicode());
                ++i;
                if ((i - k) >= LineLength)
                    lineBreak = true;
            }
            // No break follows the last piece, because a trailing " +" makes the parser expect
            // another string.
            if (lineBreak && i < length) {
                Out += QLatin1String(" +");
                NewLine();
                k = i;
            }
        } while (i < length);
        --Level;
    }

    void Binary()
    {
        const QByteArray bytes = R.ReadBinary();
        Out += QLatin1Char('{');
        ++Level;
        // From 32 bytes on, the digits start on a line of their own: 40 bytes give one line of 64
        // digits and one of 16, while 31 bytes stay on the line of the property.
        const bool multiLine = bytes.size() >= BytesPerLine;
        for (qsizetype at = 0; at < bytes.size(); at += BytesPerLine) {
            if (multiLine)
                NewLine();
            Out += QString::fromLatin1(bytes.mid(at, BytesPerLine).toHex().toUpper());
        }
        --Level;
        Out += QLatin1Char('}');
    }

    void Collection()
    {
        R.ReadValue();
        Out += QLatin1Char('<');
        ++Level;
        while (!R.EndOfList()) {
            NewLine();
            Out += QLatin1String("item");
            // The index before the item's property list is optional, so the value type decides
            // whether there is one.
            const TValueType t = R.NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32) {
                Out += QLatin1String(" [");
                Value();
                Out += QLatin1Char(']');
            }
            Out += QLatin1String("\r\n");
            R.ReadListBegin();
            ++Level;
            while (!R.EndOfList())
                Property();
            R.ReadListEnd();
            --Level;
            Indent();
            Out += QLatin1String("end");
        }
        R.ReadListEnd();
        --Level;
        Out += QLatin1Char('>');
    }

    TValueReader R;
    QString Out;
    int Level = 0;
    // Shared by Object and Value, so the limit covers objects and values nested in each other, not
    // each kind alone.
    int Depth = 0;
};

// ------------------------------------------------------------------ text -> binary

enum TokenKind { tkEOF, tkSymbol, tkString, tkInteger, tkFloat, tkChar };

// A recursive descent parser that writes each part as soon as it is understood. When an error is
// thrown, the bytes written up to that point are already in the output.
class TextToBinary {
public:
    TextToBinary(const QString &Text, QIODevice &Output) : S(Text), W(Output) {}

    // The first Next loads the lookahead token that Object expects. Anything but white space after
    // the root's "end" is an error.
    void Run()
    {
        Next();
        W.Write(Signature, 4);
        Object();
        if (Kind != tkEOF)
            Error(QStringLiteral("End of file expected"));
    }

private:
    // Reports the line where the current token began, since Line may already have moved on.
    [[noreturn]] void Error(const QString &What) const
    {
        throw EParserError(QStringLiteral("%1 on line %2").arg(What).arg(TokenLine));
    }
    bool IsSymbol(const char *Keyword) const
    {
        return Kind == tkSymbol && Token.compare(QLatin1String(Keyword), Qt::CaseInsensitive) == 0;
    }
    void Expect(QChar c)
    {
        if (Kind != tkChar || Token[0] != c)
            Error(QStringLiteral("'%1' expected").arg(c));
        Next();
    }
    QString Symbol()
    {
        if (Kind != tkSymbol)
            Error(QStringLiteral("Identifier expected"));
        QString s = Token;
        Next();
        return s;
    }
    // Name or Name.Sub.Sub
    QString DottedSymbol()
    {
        QString s = Symbol();
        while (Kind == tkChar && Token[0] == QLatin1Char('.')) {
            Next();
            s += QLatin1Char('.') + Symbol();
        }
        return s;
    }

    // Properties must come before child objects: once the first child is read, anything but
    // another object or "end" is an error.
    void Object()
    {
        if (++Depth > MaxNesting)
            Error(QStringLiteral("Objects nested too deeply"));
        quint8 flags = 0;
        if (IsSymbol("inherited"))
            flags = 1;
        else if (IsSymbol("inline"))
            flags = 4;
        else if (!IsSymbol("object"))
            Error(QStringLiteral("'object' expected"));
        Next();
        QString name;
        // The first identifier counts as the class until a colon shows that it was the object
        // name, so "object TPanel" gives a class and an empty name.
        QString className = Symbol();
        if (Kind == tkChar && Token[0] == QLatin1Char(':')) {
            Next();
            name = className;
            className = Symbol();
        }
        qint64 position = 0;
        if (Kind == tkChar && Token[0] == QLatin1Char('[')) {
            Next();
            if (Kind != tkInteger)
                Error(QStringLiteral("Number expected"));
            position = IntValue;
            Next();
            Expect(QLatin1Char(']'));
            flags |= 2;
        }
        // The prefix is written only when a flag is set. "inherited Foo: TFoo [2]" gives the byte
        // 0xF3, the integer 2, then TFoo and Foo.
        if (flags) {
            W.WriteByte(quint8(0xF0 | flags));
            if (flags & 2)
                W.WriteInteger(position);
        }
        W.WriteStr(className);
        W.WriteStr(name);
        // End of input is none of these words, so truncated text goes on to Property and fails
        // there with "Identifier expected" instead of looping.
        while (!(IsSymbol("end") || IsSymbol("object") || IsSymbol("inherited") || IsSymbol("inline")))
            Property();
        W.WriteListEnd();
        while (!IsSymbol("end"))
            Object();
        W.WriteListEnd();
        Next();
        --Depth;
    }

    void Property()
    {
        W.WriteStr(DottedSymbol());
        Expect(QLatin1Char('='));
        Value();
    }

    void Value()
    {
        // The same limit as in the other direction, and again one counter for objects and values
        // together. Depth 200 is accepted, 201 is an error.
        if (++Depth > MaxNesting)
            Error(QStringLiteral("Values nested too deeply"));
        switch (Kind) {
        case tkString: {
            QString s = Token;
            Next();
            // Pieces joined by "+" are gathered into one string before writing, so line breaks
            // made for the text form leave no trace in the stream.
            while (Kind == tkChar && Token[0] == QLatin1Char('+')) {
                Next();
                if (Kind != tkString)
                    Error(QStringLiteral("String expected"));
                s += Token;
                Next();
            }
            W.WriteString(s);
            break;
        }
        case tkSymbol: W.WriteIdent(DottedSymbol()); break;
        case tkInteger:
            W.WriteInteger(IntValue);
            Next();
            break;
        case tkFloat:
            switch (FloatSuffix) {
            case 's': W.WriteSingle(float(FloatValue)); break;
            case 'c': {
                // llround has no defined result outside the 64-bit range, so the value is limited
                // to just below the largest qint64, about 9.22e18. No scaling is done, as the text
                // already holds the scaled number.
                if (!(std::fabs(FloatValue) < 9.2e18L))
                    Error(QStringLiteral("Invalid currency value"));
                W.WriteCurrency(std::llround(FloatValue));
                break;
            }
            case 'd': W.WriteDate(double(FloatValue)); break;
            default: W.WriteFloat(FloatValue); break;
            }
            Next();
            break;
        case tkChar:
            switch (Token[0].unicode()) {
            case '[': Set(); break;
            case '(':
                Next();
                W.WriteListBegin();
                while (!(Kind == tkChar && Token[0] == QLatin1Char(')'))) {
                    if (Kind == tkEOF)
                        Error(QStringLiteral("')' expected"));
                    Value();
                }
                Next();
                W.WriteListEnd();
                break;
            case '{': Binary(); break;
            case '<': Collection(); break;
            default: Error(QStringLiteral("Invalid property value"));
            }
            break;
        case tkEOF: Error(QStringLiteral("Invalid property value"));
        }
        --Depth;
    }

    void Set()
    {
        Next();
        W.WriteValue(vaSet);
        if (!(Kind == tkChar && Token[0] == QLatin1Char(']'))) {
            for (;;) {
                W.WriteStr(Symbol());
                if (Kind == tkChar && Token[0] == QLatin1Char(']'))
                    break;
                Expect(QLatin1Char(','));
            }
        }
        Next();
        // The empty name ends the set. It is written for "[]" as well, where it directly follows
        // the value type.
        W.WriteStr(QString());
    }

    // Reads characters straight from S, because Next would cut digits such as 0A1F into a number
    // and an identifier. Pos is already behind the '{', and the Next at the end returns to normal
    // tokens. TokenLine does not move meanwhile, so errors name the line of the '{'.
    void Binary()
    {
        // Hex digits up to '}', spaces and line breaks between them allowed.
        QByteArray hex;
        while (Pos < S.size() && S[Pos] != QLatin1Char('}')) {
            const QChar c = S[Pos++];
            if (c == QLatin1Char('\n'))
                ++Line;
            if (c.isSpace())
                continue;
            if (!isxdigit(c.toLatin1()) || c.unicode() > 127)
                Error(QStringLiteral("Invalid binary value"));
            hex.append(c.toLatin1());
        }
        // Reached with no '}' found, or with a half byte left over.
        if (Pos >= S.size() || hex.size() % 2 != 0)
            Error(QStringLiteral("Invalid binary value"));
        ++Pos;
        W.WriteBinary(QByteArray::fromHex(hex));
        Next();
    }

    void Collection()
    {
        Next();
        W.WriteValue(vaCollection);
        while (!(Kind == tkChar && Token[0] == QLatin1Char('>'))) {
            if (!IsSymbol("item"))
                Error(QStringLiteral("'item' expected"));
            Next();
            if (Kind == tkChar && Token[0] == QLatin1Char('[')) {
                Next();
                if (Kind != tkInteger)
                    Error(QStringLiteral("Number expected"));
                W.WriteInteger(IntValue);
                Next();
                Expect(QLatin1Char(']'));
            }
            W.WriteListBegin();
            // Unlike in Object, only "end" stops the loop, since items hold no child objects.
            while (!IsSymbol("end")) {
                if (Kind == tkEOF)
                    Error(QStringLiteral("'end' expected"));
                Property();
            }
            Next();
            W.WriteListEnd();
        }
        Next();
        W.WriteListEnd();
    }

    // ---------------------------------------------------------------- tokens

    void Next()
    {
        while (Pos < S.size() && S[Pos].isSpace()) {
            if (S[Pos] == QLatin1Char('\n'))
                ++Line;
            ++Pos;
        }
        // Taken after the white space is skipped, so it is the line of the token itself and not of
        // the one before.
        TokenLine = Line;
        Token.clear();
        if (Pos >= S.size()) {
            Kind = tkEOF;
            return;
        }
        const QChar c = S[Pos];
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = Pos;
            while (Pos < S.size() && (S[Pos].isLetterOrNumber() || S[Pos] == QLatin1Char('_')))
                ++Pos;
            Token = S.mid(start, Pos - start);
            Kind = tkSymbol;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            StringToken();
        } else if (c.isDigit() || c == QLatin1Char('$') ||
                   (c == QLatin1Char('-') && Pos + 1 < S.size() && (S[Pos + 1].isDigit() || S[Pos + 1] == QLatin1Char('$')))) {
            // A minus sign belongs to a number only when a digit or '$' follows it; otherwise it
            // becomes a tkChar token.
            NumberToken();
        } else {
            Token = QString(c);
            Kind = tkChar;
            ++Pos;
        }
    }

    // Joins quoted parts and #codes that touch into one token: 'It''s'#13#10 gives It's followed
    // by CR and LF. The first other character, even a space, ends the token.
    void StringToken()
    {
        Kind = tkString;
        for (;;) {
            if (Pos < S.size() && S[Pos] == QLatin1Char('\'')) {
                ++Pos;
                for (;;) {
                    // A quoted part may not span lines; longer strings are continued with "+".
                    if (Pos >= S.size() || S[Pos] == QLatin1Char('\n') || S[Pos] == QLatin1Char('\r'))
                        Error(QStringLiteral("Unterminated string"));
                    if (S[Pos] == QLatin1Char('\'')) {
                        if (Pos + 1 < S.size() && S[Pos + 1] == QLatin1Char('\'')) {
                            Token += QLatin1Char('\'');
                            Pos += 2;
                            continue;
                        }
                        ++Pos;
                        break;
                    }
                    Token += S[Pos++];
                }
            } else if (Pos < S.size() && S[Pos] == QLatin1Char('#')) {
                ++Pos;
                int base = 10;
                if (Pos < S.size() && S[Pos] == QLatin1Char('$')) {
                    base = 16;
                    ++Pos;
                }
                const qsizetype start = Pos;
                while (Pos < S.size() && (base == 16 ? isxdigit(S[Pos].toLatin1()) && S[Pos].unicode() < 128
                                                     : S[Pos].isDigit() && S[Pos].unicode() < 128))
                    ++Pos;
                bool ok = false;
                const uint code = S.mid(start, Pos - start).toUInt(&ok, base);
                // Each code is one UTF-16 unit, so FFFF is the largest. A character beyond that
                // takes two codes, just as QuotedString writes it. A '#' without digits fails here
                // too.
                if (!ok || code > 0xFFFF)
                    Error(QStringLiteral("Invalid character code"));
                Token += QChar(char16_t(code));
            } else {
                return;
            }
        }
    }

    void NumberToken()
    {
        const qsizetype start = Pos;
        bool negative = false;
        if (S[Pos] == QLatin1Char('-')) {
            negative = true;
            ++Pos;
        }
        if (S[Pos] == QLatin1Char('$')) {
            ++Pos;
            const qsizetype digits = Pos;
            while (Pos < S.size() && S[Pos].unicode() < 128 && isxdigit(S[Pos].toLatin1()))
                ++Pos;
            bool ok = false;
            // The sign is applied after conversion, so -$10 gives -16. Digits above the largest
            // qint64 are an error.
            const qint64 v = S.mid(digits, Pos - digits).toLongLong(&ok, 16);
            if (!ok)
                Error(QStringLiteral("Number expected"));
            IntValue = negative ? -v : v;
            Kind = tkInteger;
            return;
        }
        bool isFloat = false;
        while (Pos < S.size() && S[Pos].isDigit() && S[Pos].unicode() < 128)
            ++Pos;
        // The point is taken only when a digit follows, otherwise it is left as the next token.
        if (Pos < S.size() && S[Pos] == QLatin1Char('.') && Pos + 1 < S.size() && S[Pos + 1].isDigit()) {
            isFloat = true;
            ++Pos;
            while (Pos < S.size() && S[Pos].isDigit() && S[Pos].unicode() < 128)
                ++Pos;
        }
        if (Pos < S.size() && (S[Pos] == QLatin1Char('e') || S[Pos] == QLatin1Char('E'))) {
            // Looks ahead with e and moves Pos only once a digit is found, so an 'e' without an
            // exponent is not swallowed.
            qsizetype e = Pos + 1;
            if (e < S.size() && (S[e] == QLatin1Char('+') || S[e] == QLatin1Char('-')))
                ++e;
            if (e < S.size() && S[e].isDigit()) {
                isFloat = true;
                Pos = e;
                while (Pos < S.size() && S[Pos].isDigit() && S[Pos].unicode() < 128)
                    ++Pos;
            }
        }
        // Cut out before the suffix is looked at, so the conversion sees only the number.
        const QByteArray text = S.mid(start, Pos - start).toLatin1();
        // Cleared for each number, or a suffix from an earlier one would decide the value type of
        // this one.
        FloatSuffix = 0;
        if (Pos < S.size()) {
            const char suffix = char(S[Pos].toLower().toLatin1());
            if (suffix == 's' || suffix == 'c' || suffix == 'd') {
                FloatSuffix = suffix;
                // The suffix makes even whole digits a float token: "12345c" must reach the
                // currency case of Value, not the integer case.
                isFloat = true;
                ++Pos;
            }
        }
        if (isFloat) {
            long double v = 0;
            const auto r = std::from_chars(text.constData(), text.constData() + text.size(), v);
            if (r.ec != std::errc())
                Error(QStringLiteral("Invalid floating point number %1").arg(QString::fromLatin1(text)));
            FloatValue = v;
            Kind = tkFloat;
        } else {
            bool ok = false;
            IntValue = text.toLongLong(&ok);
            if (!ok)
                Error(QStringLiteral("Invalid integer %1").arg(QString::fromLatin1(text)));
            Kind = tkInteger;
        }
    }

    // Only a reference, so the text must outlive the parser.
    const QString &S;
    TValueWriter W;
    qsizetype Pos = 0;
    int Line = 1;
    int TokenLine = 1;
    TokenKind Kind = tkEOF;
    QString Token;
    qint64 IntValue = 0;
    long double FloatValue = 0;
    char FloatSuffix = 0;
    int Depth = 0;
};

} // namespace

// Gives at most 16 significant digits, in fixed form with exactly 18 decimals or, when that does
// not fit, with an exponent: 1234.5 becomes "1234.500000000000000000" and 1e16 becomes
// "1.000000000000000E+0016".
QString ExtendedToText(long double Value)
{
    constexpr int Precision = 16;
    constexpr int Decimals = 18;
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const bool negative = std::signbit(Value);
    const long double magnitude = std::fabs(Value);

    // Significant digits and the decimal exponent (value = 0.ddd * 10^exponent).
    const auto decompose = [](long double v, int digits, QByteArray &out, int &exponent) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, v);
        const char *e = std::strchr(buf, 'e');
        // printf puts one digit before the point, this form none, hence the added 1: 1234.5 prints
        // with e+03 and gets exponent 4 with the digits 12345. Keeping only digits also drops the
        // decimal mark, whatever the locale uses.
        exponent = std::atoi(e + 1) + 1;
        out.clear();
        for (const char *p = buf; p < e; ++p)
            if (*p >= '0' && *p <= '9')
                out.append(*p);
        while (out.size() > 1 && out.endsWith('0'))
            out.chop(1);
    };
    QByteArray digits;
    int exponent = 0;
    if (magnitude != 0) {
        decompose(magnitude, Precision, digits, exponent);
        // The number of digits that fit into 18 decimals. For 9.6e-18 the exponent is -17, so one
        // digit is kept. Formatting again with one digit rounds to 1e-17 and moves the exponent to
        // -16, which cutting off digits would miss.
        const int kept = std::min(Precision, exponent + Decimals);
        if (kept <= 0) {
            digits.clear(); // rounds to nothing in 18 decimals
        } else if (kept < Precision) {
            decompose(magnitude, kept, digits, exponent);
        }
    }
    if (digits == "0")
        digits.clear();

    // 1e15 has exponent 16 and still takes the fixed form. 1e-19 keeps no digit in 18 decimals, so
    // its digits are worked out again at full precision for the exponent form.
    if (exponent > Precision || (magnitude != 0 && digits.isEmpty())) {
        // Too large for the fixed form, or too small to show a digit in it.
        if (digits.isEmpty())
            decompose(magnitude, Precision, digits, exponent);
        digits = digits.leftJustified(Precision, '0');
        const int e = exponent - 1;
        QString s = negative ? QStringLiteral("-") : QString();
        s += QString(QLatin1Char(digits[0])) + QLatin1Char('.') + QString::fromLatin1(digits.mid(1));
        s += QStringLiteral("E%1%2").arg(e < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(std::abs(e), 4, 10, QLatin1Char('0'));
        return s;
    }
    // Zero has no digits and so gets no sign, not even negative zero.
    QString s = (negative && !digits.isEmpty()) ? QStringLiteral("-") : QString();
    if (exponent <= 0 || digits.isEmpty()) {
        s += QLatin1Char('0');
    } else {
        // Trailing zeros were trimmed from the digits, so they are put back up to the point: 1000
        // has the digit 1 and exponent 4.
        s += QString::fromLatin1(digits.left(exponent).leftJustified(exponent, '0'));
    }
    s += QLatin1Char('.');
    QByteArray fraction;
    if (!digits.isEmpty()) {
        // A negative exponent counts the zeros after the point: 0.00125 has the digits 125 and
        // exponent -2, giving "00125" before padding.
        if (exponent < 0)
            fraction = QByteArray(-exponent, '0') + digits;
        else
            fraction = digits.mid(exponent);
    }
    s += QString::fromLatin1(fraction.leftJustified(Decimals, '0').left(Decimals));
    return s;
}

void ObjectBinaryToText(QIODevice &Input, QIODevice &Output)
{
    // The whole text is built first, so input that fails to convert writes nothing to Output.
    const QByteArray text = BinaryToText(Input).Run().toUtf8();
    if (Output.write(text) != text.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

QString ObjectBinaryToText(const QByteArray &Binary)
{
    // QBuffer wants a pointer to a non-const array, hence the copy, which shares its data with the
    // original.
    QByteArray copy = Binary;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return BinaryToText(buffer).Run();
}

void ObjectTextToBinary(QIODevice &Input, QIODevice &Output)
{
    // Reads from the current position to the end as UTF-8. The named variable keeps the text alive
    // while the parser refers to it.
    const QString text = QString::fromUtf8(Input.readAll());
    TextToBinary(text, Output).Run();
}

QByteArray ObjectTextToBinary(const QString &Text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TextToBinary(Text, buffer).Run();
    return bytes;
}

} // namespace vel
