// The debugging vocabulary's code: script kinds by name, watch specifiers parsed from an
// expression, value texts by the language's literal conventions.
#include "engine/debug/Dcdslib.h"
#include "engine/scripter/ScriptRunner.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

VEL_PUBLISHED(TCustomBreakPoint)
{
    p.Property("Condition", &TCustomBreakPoint::Condition);
    p.Property("Enabled", &TCustomBreakPoint::Enabled).NoDefault();
    p.Property("Line", &TCustomBreakPoint::Line).NoDefault();
    // The only property here written through a setter: setting it also restarts the countdown that
    // CheckPassCount runs.
    p.Property("PassCount", &TCustomBreakPoint::PassCount, &TCustomBreakPoint::SetPassCount).NoDefault();
    p.Property("UnitHandle", &TCustomBreakPoint::UnitHandle).NoDefault();
}

// This is not the inverse of ScriptKindOfLanguage: kscJavaScript gives "JScript" here, but that
// function matches "JavaScript" and answers kscNone for "JScript".
QString SStrKnownScripts(TKindOfScript Kind)
{
    switch (Kind) {
    case kscJavaScript: return QStringLiteral("JScript");
    case kscVBScript: return QStringLiteral("VBScript");
    case kscDelphiScript: return QStringLiteral("DelphiScript");
    default: return {};
    }
}

// The match is exact and case-sensitive; an empty or unlisted name gives kscNone.
TKindOfScript ScriptKindOfLanguage(const QString &LanguageName)
{
    if (LanguageName == QLatin1String("JavaScript"))
        return kscJavaScript;
    if (LanguageName == QLatin1String("VBScript"))
        return kscVBScript;
    if (LanguageName == QLatin1String("DelphiScript"))
        return kscDelphiScript;
    return kscNone;
}

// Only the text after the last comma is considered. "x,F4" becomes "x" with evsFloating and Digits
// 4, while "f(a,b)" gives evsNone and stays whole, since its last comma belongs to the call.
TEvaluateSpecifier ExpressionToSpecifier(QString &Expr, qint32 &Digits)
{
    Digits = 0;
    const qsizetype comma = Expr.lastIndexOf(QLatin1Char(','));
    if (comma < 0)
        return evsNone;
    // The count includes the comma itself, so 2 means exactly one character follows and 1 means
    // the expression ends in a comma.
    const qsizetype n = Expr.size() - comma;
    if (n < 2)
        return evsNone;
    const QChar c = Expr.at(comma + 1).toUpper();
    TEvaluateSpecifier result = evsNone;
    if (c == QLatin1Char('F')) {
        if (n == 2) {
            Digits = 11;
            result = evsFloating;
        } else {
            bool ok = false;
            const int d = Expr.mid(comma + 2).toInt(&ok);
            // The whole rest must parse as a number. In "f(a,F)" the rest is ")", so the comma is
            // left as part of the expression.
            if (ok) {
                Digits = d;
                result = evsFloating;
            }
        }
    } else if (c == QLatin1Char('H') && n == 2)
        result = evsHex;
    // Expr is cut only once a specifier is recognised, so the caller can evaluate it as it stands
    // in either case.
    if (result != evsNone)
        Expr.truncate(comma);
    return result;
}

void GetPreffixes(TKindOfScript Kind, QString &HexPrefix, QString &StrQuote)
{
    switch (Kind) {
    case kscVBScript:
        HexPrefix = QStringLiteral("&H");
        StrQuote = QStringLiteral("\"");
        break;
    case kscDelphiScript:
        HexPrefix = QStringLiteral("$");
        StrQuote = QStringLiteral("'");
        break;
    // Every other kind, kscNone included, gets the C-style prefix and double quotes, so both
    // outputs are always set.
    default:
        HexPrefix = QStringLiteral("0x");
        StrQuote = QStringLiteral("\"");
    }
}

namespace {

QString IntegerText(qint64 v, TEvaluateSpecifier Specifier, const QString &HexPrefix)
{
    if (Specifier != evsHex)
        return QString::number(v);
    // Negative 32-bit values show their 32-bit pattern, as the integer types hold them.
    if (v < 0 && v >= INT32_MIN)
        return HexPrefix + QString::number(quint32(qint32(v)), 16).toUpper();
    // Reached by non-negative values and by those below INT32_MIN, which show all 64 bits. With
    // the "$" prefix, 255 gives $FF, while -1 has already returned as $FFFFFFFF.
    return HexPrefix + QString::number(quint64(v), 16).toUpper();
}

} // namespace

QString ConvertVarToStr(const Variant &Value, TEvaluateSpecifier Specifier, qint32 Digits, TKindOfScript Kind,
                        bool QuoteStrings, TScriptRunner *Runner)
{
    QString hex, quote;
    // A given Runner decides the prefix and quote, and Kind is then ignored.
    if (Runner)
        Runner->GetWatchesPreffixes(hex, quote);
    else
        GetPreffixes(Kind, hex, quote);
    // References are followed before any type test, so the switch below sees the type of the value
    // itself.
    if (Value.IsByRef())
        return ConvertVarToStr(Value.Deref(), Specifier, Digits, Kind, QuoteStrings, nullptr);
    if (Value.VarType() & varArray)
        return QStringLiteral("Unknown");
    switch (Value.VarType()) {
    case varEmpty: return QStringLiteral("Unassigned");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return IntegerText(Value.VSmallint(), Specifier, hex);
    case varInteger: return IntegerText(Value.VInteger(), Specifier, hex);
    // Not in the original list (it showed "Unknown"): the other integer kinds show their number.
    case varShortInt: return IntegerText(Value.VShortInt(), Specifier, hex);
    case varWord: return IntegerText(Value.VWord(), Specifier, hex);
    case varLongWord: return IntegerText(Value.VLongWord(), Specifier, hex);
    case varInt64: return IntegerText(Value.VInt64(), Specifier, hex);
    // Kept apart from IntegerText, whose signed parameter would turn values above the qint64
    // maximum negative in decimal.
    case varUInt64:
        return Specifier == evsHex ? hex + QString::number(Value.VUInt64(), 16).toUpper()
                                   : QString::number(Value.VUInt64());
    case varSingle:
    case varDouble:
        // Digits counts only with evsFloating; otherwise 11 is used, the same number that a bare
        // ",F" yields.
        return FloatToStrF(Value.VarType() == varSingle ? double(Value.VSingle()) : Value.VDouble(), ffGeneral, Specifier == evsFloating ? Digits : 11, 0);
    case varCurrency: return FloatToStrF(Value.VCurrency().ToDouble(), ffCurrency, 10, 10);
    case varDate: return DateTimeToStr(Value.VDate());
    case varOleStr:
    case varString: return QuoteStrings ? quote + Value.VString() + quote : Value.VString();
    case varBoolean: return Value.VBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case varUnknown:
        return hex + QString::number(quintptr(Value.VUnknown()), 16).toUpper();
    case varByte: return QString::number(Value.VByte());
    default: return QStringLiteral("Unknown");
    }
}

// Refilling the counter makes a new pass count start from its full length, whatever had been
// counted before.
void TCustomBreakPoint::SetPassCount(qint32 Value)
{
    FPassCount = Value;
    FPassCounter = Value;
}

// Each call uses up one pass. With a pass count of 3 the counter goes 2, 1, 0, so the third call
// returns true and refills it to 3. With 0 or 1 every call returns true.
bool TCustomBreakPoint::CheckPassCount()
{
    --FPassCounter;
    if (FPassCounter >= 1)
        return false;
    FPassCounter = FPassCount;
    return true;
}

} // namespace vel
