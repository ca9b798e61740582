// TModuleParser: the Pascal-like syntax with conditional compilation, include and resource
// directives, and decoded string values.
#include "engine/parsers/ModuleParser.h"
#include "platform/rtl/CodePage.h"

namespace vel {

// Scans Pascal-like source and drops the tokens of conditional branches that are not taken.
// NextToken pulls raw tokens; when the scanner meets a brace comment, ParseComment looks for a
// directive in it, updates the defines or the conditional levels, and leaves the comment itself to
// the base class. The levels are FConditionalDepth plus one bit per level in FSkipMask, which
// OpenLevel fills from the answers of DefineIsDefined. Directives act during scanning, so a
// closing directive still works inside skipped text.
VEL_PUBLISHED(TModuleParser) {}

namespace {

// Directives nested in directive arguments ("{${$I x}}") are read as plain
// comments beyond this depth, so hostile text cannot exhaust the stack.
constexpr int kMaxDirectiveNesting = 16;

enum { kIfTaken, kIfNot, kIfAlways };

const QString SBadDirective = QStringLiteral("Неправильная директива компилятора: \"%s\"");
const QString STooManyLevels = QStringLiteral("Разрешено только %d вложенных уровней директив компилятора");

} // namespace

// A quote toggles between quoted text and codes, and a doubled quote counts as a character only
// while inside: 'it''s'#33 gives it's! and '' gives an empty string.
QString DecodeStringLiteral(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    bool inside = false;
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = raw[i].unicode();
        if (c == '\'') {
            if (inside && i + 1 < n && raw[i + 1] == u'\'') {
                out += u'\'';
                ++i;
            } else {
                inside = !inside;
            }
        } else if (!inside && c == '#') {
            quint32 code = 0;
            if (i + 1 < n && raw[i + 1] == u'$') {
                ++i;
                while (i + 1 < n && IsHexDigit(raw[i + 1].unicode())) {
                    const char16_t h = raw[++i].unicode();
                    // Setting bit 0x20 folds A-F onto a-f, so #$4A gives 4 * 16 + 10 = 74, the
                    // letter J.
                    code = code * 16 + (IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
                }
            } else {
                while (i + 1 < n && IsDigit(raw[i + 1].unicode()))
                    code = code * 10 + (raw[++i].unicode() - '0');
            }
            // Unsigned wrap-around in a very long number leaves the low eight bits correct. #321
            // gives 321 - 256 = 65, the letter A; a # without digits gives byte 0.
            out += DecodeByte(static_cast<unsigned char>(code & 0xFF), CodePage::Windows1251);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

TModuleParser::TModuleParser(TComponent *owner) : TCustomDCParser(owner)
{
    FConditionalDepth = -1;
    // The list sorts itself, and the resulting positions must equal the TDirective values, from
    // DEFINE at 0 to UNDEF at 12. A new word needs its enumerator at the same alphabetical place.
    for (const char *d : {"DEFINE", "ELSE", "ENDIF", "I", "IF", "IFDEF", "IFEND", "IFNDEF", "IFOPT",
                          "INCLUDE", "R", "RESOURCE", "UNDEF"})
        FDirectives.Add(QString::fromLatin1(d));
    FDefines.Add(QStringLiteral("WIN32"));
    FDefines.Add(QStringLiteral("VER130"));
    FDefines.Add(QStringLiteral("MSWINDOWS"));
    InitDelphiSyntax();
}

void TModuleParser::SetIgnoreDefines(const QStringList &list)
{
    FIgnoreDefines.Clear();
    for (const QString &s : list)
        FIgnoreDefines.Add(s);
}

QString TModuleParser::IgnoreDefinesAsLine() const { return FIgnoreDefines.Strings().join(u';'); }

TDelphiVer TModuleParser::GetDelphiVer() const
{
    static const struct {
        int Number;
        TDelphiVer Ver;
    } versions[] = {
        {90, TDelphiVer::dvDelphi2}, {93, TDelphiVer::dvCBuilder1}, {100, TDelphiVer::dvDelphi3},
        {110, TDelphiVer::dvCBuilder3}, {120, TDelphiVer::dvDelphi4}, {125, TDelphiVer::dvCBuilder4},
        {130, TDelphiVer::dvDelphi5}, {140, TDelphiVer::dvDelphi6}, {150, TDelphiVer::dvDelphi7},
    };
    // Entries come in text order, and the first VER name with a numeric rest decides, even if the
    // table lacks its number. VER130 yields 130 and so dvDelphi5.
    for (const auto &e : FDefines.Items()) {
        const QString &d = e.Name;
        if (d.size() < 4 || !d.startsWith(u"VER", Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int number = d.mid(3).toInt(&ok);
        if (!ok)
            continue;
        for (const auto &v : versions)
            if (v.Number == number)
                return v.Ver;
        return TDelphiVer::dvUnknown;
    }
    return TDelphiVer::dvUnknown;
}

bool TModuleParser::GetSkipFlag(int level) const
{
    return level >= 0 && level < 32 && (FSkipMask >> level) & 1u;
}

void TModuleParser::SetSkipFlag(int level, bool flag)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such levels
    // are ignored here and read as not skipped in GetSkipFlag.
    if (level < 0 || level >= 32)
        return;
    if (flag)
        FSkipMask |= 1u << level;
    else
        FSkipMask &= ~(1u << level);
}

qint32 TModuleParser::NextToken()
{
    qint32 r;
    // Testing the innermost level is enough, because OpenLevel passes a skipped state down to
    // nested levels. The end of the text stops the loop even when a conditional is still open.
    do
        r = SimpleNextToken();
    while (r != tokEOF && FConditionalDepth >= 0 && GetSkipFlag(FConditionalDepth));
    return r;
}

QString TModuleParser::TokenString() const
{
    if (FToken == tokString)
        return DecodeStringLiteral(RawToken());
    return RawToken().toString();
}

bool TModuleParser::DefineIsDefined(const QString &name)
{
    // The current platform's symbols are answered before FDefines is consulted, so an UNDEF does
    // not switch them off.
    if (FPlatformKind == pkWindows ? (SameNoCase(name, SDCMSWINDOWS) || SameNoCase(name, SDCWIN32))
                                   : SameNoCase(name, SDCLINUX))
        return true;
    if (SameNoCase(name, SDCConditionalExpressions))
        return true;
    auto linuxAndVer140 = [this] {
        return DefineIsDefined(SDCLINUX) && DefineIsDefined(QStringLiteral("VER140"));
    };
    // The two compound conditions are matched as whole texts, spacing included but case ignored.
    // Other conditions are looked up in FDefines as if the full text were one name.
    if (SameNoCase(name, u"NOT (DEFINED(LINUX) AND DEFINED(VER140))"))
        return !linuxAndVer140();
    if (SameNoCase(name, u"DEFINED(LINUX) AND DEFINED(VER140)"))
        return linuxAndVer140();
    return FDefines.Contains(name);
}

void TModuleParser::SkipBlanks()
{
    while (Cur() == ' ' || Cur() == '\t')
        Pass();
}

QString TModuleParser::TextUpTo(const char16_t *from, bool stopAtLineEnd) const
{
    const char16_t *p = from;
    // The text must end in a zero character, which stops the scan when no comment end follows.
    for (; *p; ++p) {
        if (*p == '}' || (*p == '*' && p[1] == ')'))
            break;
        if (stopAtLineEnd && (*p == '\r' || *p == '\n'))
            break;
    }
    return QString(reinterpret_cast<const QChar *>(from), p - from);
}

void TModuleParser::OpenLevel(const char16_t *argument, int kind)
{
    const int level = FConditionalDepth + 1;
    // Levels 0 to 31 are accepted, one for each bit of FSkipMask.
    if (level >= MaxIfDefLevel)
        ErrorFmt(STooManyLevels, {MaxIfDefLevel});
    FConditionalDepth = level;
    bool skip;
    // Inside a skipped branch the condition is not evaluated; the new level is skipped whatever it
    // says.
    if (level > 0 && GetSkipFlag(level - 1)) {
        skip = true;
    } else {
        bool taken = true;
        if (kind != kIfAlways) {
            taken = DefineIsDefined(TextUpTo(argument, false).trimmed().toUpper());
            if (kind == kIfNot)
                taken = !taken;
        }
        skip = !taken;
    }
    SetSkipFlag(level, skip);
}

qint32 TModuleParser::ParseComment()
{
    if (FParserState == psComment || Cur() != '{' || FSourcePtr[1] != '$'
        || FDirectiveNesting >= kMaxDirectiveNesting)
        return TCustomDCParser::ParseComment();

    // The destructor lowers the counter on every way out, including the early return for includes
    // and an exception.
    struct Nesting {
        int &n;
        explicit Nesting(int &v) : n(v) { ++n; }
        ~Nesting() { --n; }
    } nesting(FDirectiveNesting);

    // Saved while still on the opening brace, so that after PopState the base class reads the
    // whole comment from its start.
    PushState();
    Pass();                 // '{'
    PlaceAt(FSourcePtr + 1); // the directive's text is the current line for positions
    FParserState = psNormal;
    SkipBlanks();
    const qint32 nameToken = SimpleNextToken();
    int directive = -1;
    if (nameToken == tokSymbol || nameToken == tokResWord)
        directive = FDirectives.IndexOf(RawToken());
    if (directive >= 0) {
        SkipBlanks();
        SimpleNextToken();
        // The token just read may be only the first piece of the argument, so its start is kept
        // for TextUpTo to read the full condition or file name.
        const char16_t *argument = FTokenPtr;
        const QString argText = RawToken().toString();
        const bool skipping = FConditionalDepth >= 0 && GetSkipFlag(FConditionalDepth);
        switch (directive) {
        case dirDEFINE:
            // The ignore list blocks DEFINE only; UNDEF does not consult it.
            if (!skipping && !FIgnoreDefines.Contains(argText))
                FDefines.Add(argText);
            break;
        case dirUNDEF:
            if (!skipping)
                FDefines.Remove(argText);
            break;
        case dirIFDEF:
        case dirIF:
            OpenLevel(argument, kIfTaken);
            break;
        case dirIFNDEF:
            OpenLevel(argument, kIfNot);
            break;
        case dirIFOPT:
            OpenLevel(argument, kIfAlways);
            break;
        case dirELSE:
            if (FConditionalDepth < 0)
                ErrorFmt(SBadDirective, {QStringLiteral("$ELSE")});
            // Flips the branch only if the enclosing level is active. Within a skipped parent both
            // branches must stay skipped, and level 0 has no parent to ask.
            if (FConditionalDepth == 0 || !GetSkipFlag(FConditionalDepth - 1))
                SetSkipFlag(FConditionalDepth, !GetSkipFlag(FConditionalDepth));
            break;
        case dirENDIF:
        case dirIFEND:
            if (FConditionalDepth < 0)
                ErrorFmt(SBadDirective, {directive == dirENDIF ? QStringLiteral("$ENDIF") : QStringLiteral("$IFEND")});
            // The closed level's bit may stay set, since OpenLevel rewrites it before the level is
            // used again.
            --FConditionalDepth;
            break;
        case dirI:
        case dirINCLUDE:
        case dirR:
        case dirRESOURCE: {
            // A sign marks a compiler switch such as {$I+} or {$R-}, which names no file.
            const bool isSwitch = *argument == '+' || *argument == '-';
            QString name;
            if (!skipping && !isSwitch) {
                name = TextUpTo(argument, true).trimmed().remove(u'\'');
                // Keeps the first word only: {$R unit.res unit.rc} gives unit.res.
                const qsizetype blank = name.indexOf(u' ');
                if (blank >= 0)
                    name.truncate(blank);
            }
            PopState();
            const qint32 r = TCustomDCParser::ParseComment();
            // Called after the comment has been consumed, so the scanner already stands behind the
            // directive when an override acts on the file.
            if (!skipping && !isSwitch)
                ParseIncludeFile(name, directive == dirI || directive == dirINCLUDE);
            return r;
        }
        }
    }
    // The directive's effect on the conditional levels survives the restore.
    const qint32 depth = FConditionalDepth;
    const quint32 mask = FSkipMask;
    PopState();
    FConditionalDepth = depth;
    FSkipMask = mask;
    return TCustomDCParser::ParseComment();
}

} // namespace vel
