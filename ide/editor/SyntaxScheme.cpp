// TSyntaxScheme: a scheme's fonts, blocks and word lists, their text form, and the built-in
// schemes of the languages.
#include "ide/editor/SyntaxScheme.h"
#include "platform/rtl/IniFiles.h"
#include <QFileInfo>

namespace vel {

namespace {

// Converts syntax schemes to INI text and back, builds the starting schemes for DelphiScript and
// VBScript, and compares schemes by value. Loading fills a temporary scheme through StyleFromText
// and replaces the object only at the end; saving writes the same sections through StyleText, so
// the two must agree on section names, key names and field order. The built-in schemes share one
// font table, and their blocks and word lists refer to its entries by style name, which StyleIndex
// turns into a position.
const QString SScheme = QStringLiteral("Scheme");
const QString SFontTable = QStringLiteral("Font table");
const QString SWords = QStringLiteral("Words");
const QString SBlock = QStringLiteral("Block");

// An invalid colour becomes an empty string, which StyleFromText reads back as an invalid colour,
// so "no background" survives a save and a load.
QString ColorText(const QColor &C)
{
    return C.isValid() ? C.name(QColor::HexRgb).toUpper() : QString();
}

// Both commas are written even when a field is empty, because the reader goes by position: the
// classic Comment style gives "#008000,,I" and KeyWord gives "#000080,,B".
QString StyleText(const TSchemeStyle &S)
{
    QString flags;
    if (S.Bold)
        flags += QLatin1Char('B');
    if (S.Italic)
        flags += QLatin1Char('I');
    if (S.Underline)
        flags += QLatin1Char('U');
    return ColorText(S.Font) + QLatin1Char(',') + ColorText(S.Background) + QLatin1Char(',') + flags;
}

// Short entries are accepted, since value() gives an empty string for a missing field: "#ff0000"
// alone means red text, no background and no flags. Flag letters count in either case and in any
// order.
TSchemeStyle StyleFromText(const QString &Name, const QString &Text)
{
    TSchemeStyle s;
    s.Name = Name;
    const QStringList parts = Text.split(QLatin1Char(','));
    s.Font = QColor(parts.value(0).trimmed());
    s.Background = QColor(parts.value(1).trimmed());
    const QString flags = parts.value(2).trimmed().toUpper();
    s.Bold = flags.contains(QLatin1Char('B'));
    s.Italic = flags.contains(QLatin1Char('I'));
    s.Underline = flags.contains(QLatin1Char('U'));
    // Text needs a colour, so an empty or unreadable one becomes black; an invalid background is
    // kept, as it stands for the memo's own.
    if (!s.Font.isValid())
        s.Font = QColor(Qt::black);
    return s;
}

// Font is given as 0xRRGGBB with no alpha byte; QColor(QRgb) ignores alpha and makes the colour
// opaque.
TSchemeStyle Style(const char *Name, QRgb Font, bool Bold = false, bool Italic = false)
{
    TSchemeStyle s;
    s.Name = QLatin1String(Name);
    s.Font = QColor(Font);
    s.Bold = Bold;
    s.Italic = Italic;
    return s;
}

// Default has to stay first, because entry 0 is the default style and the one StyleIndex falls
// back to. The names here are the ones the built-in blocks and word lists use.
QList<TSchemeStyle> ClassicStyles()
{
    return {Style("Default", 0x000000),        Style("Comment", 0x008000, false, true),
            Style("String", 0x0000C0),         Style("Number", 0x800080),
            Style("KeyWord", 0x000080, true),  Style("Symbol", 0x000000),
            Style("Directive", 0x808000)};
}

// Adjacent literals are joined before the split, so each source line of a list but the last needs
// its trailing space; without it "end " and "except" would merge into one word.
QStringList WordList(const char *Text)
{
    return QString::fromLatin1(Text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TSyntaxScheme DelphiScheme()
{
    TSyntaxScheme s;
    s.Name = QStringLiteral("DelphiScript");
    s.NumberPrefixes = {QStringLiteral("$"), QStringLiteral("#")};
    s.Styles = ClassicStyles();
    // Order matters, as blocks are tried in turn: "{$" must precede "{", or "{$R+}" would be taken
    // for a comment. The string block is not multi-line, so an unclosed quote does not colour the
    // next line.
    s.Blocks = {{QStringLiteral("Directive"), QStringLiteral("{$"), QStringLiteral("}"), true},
                {QStringLiteral("Comment"), QStringLiteral("{"), QStringLiteral("}"), true},
                {QStringLiteral("Comment"), QStringLiteral("(*"), QStringLiteral("*)"), true},
                {QStringLiteral("Comment"), QStringLiteral("//"), QString(), false},
                {QStringLiteral("String"), QStringLiteral("'"), QStringLiteral("'"), false}};
    s.Words = {{QStringLiteral("KeyWord"),
                WordList("and array as begin case class const constructor destructor div do downto else end "
                         "except exit finally for function goto if implementation in inherited interface is "
                         "label mod nil not of or procedure program property raise record repeat set shl shr "
                         "string then to try type unit until uses var while with xor")}};
    return s;
}

TSyntaxScheme VBScheme()
{
    TSyntaxScheme s;
    s.Name = QStringLiteral("VBScript");
    s.NumberPrefixes = {QStringLiteral("&H"), QStringLiteral("&O")};
    s.Styles = ClassicStyles();
    // Both comment forms have an empty end and run to the end of the line. "Rem" consists of
    // letters, so it opens a comment only where a word begins.
    s.Blocks = {{QStringLiteral("Comment"), QStringLiteral("'"), QString(), false},
                {QStringLiteral("Comment"), QStringLiteral("Rem"), QString(), false},
                {QStringLiteral("String"), QStringLiteral("\""), QStringLiteral("\""), false}};
    s.Words = {{QStringLiteral("KeyWord"),
                WordList("And ByRef ByVal Call Case Class Const Dim Do Each Else ElseIf Empty End Eqv Erase "
                         "Error Exit Explicit False For Function Get Goto If Imp In Is Let Loop Me Mod New Next "
                         "Not Nothing Null On Option Or Preserve Private Property Public Randomize ReDim Resume "
                         "Select Set Step Sub Then To True Until Wend While With Xor")}};
    return s;
}

} // namespace

QStringList TSyntaxScheme::StandardStyles()
{
    QStringList names;
    for (const TSchemeStyle &s : ClassicStyles())
        names << s.Name;
    return names;
}

// The first match wins, ignoring case. Result 0 is also what an unknown name or an empty table
// gives, so it does not prove that the entry exists.
int TSyntaxScheme::StyleIndex(const QString &Style) const
{
    for (int i = 0; i < Styles.size(); ++i)
        if (Styles[i].Name.compare(Style, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

TSyntaxScheme TSyntaxScheme::Default(const QString &Language)
{
    if (Language.compare(QLatin1String("DelphiScript"), Qt::CaseInsensitive) == 0)
        return DelphiScheme();
    if (Language.compare(QLatin1String("VBScript"), Qt::CaseInsensitive) == 0)
        return VBScheme();
    // Any other language, the empty name included, gets a single style with no blocks, words or
    // prefixes, so its text stays plain.
    TSyntaxScheme s;
    s.Name = Language;
    s.Styles = {Style("Default", 0x000000)};
    return s;
}

bool TSyntaxScheme::LoadFromFile(const QString &FileName)
{
    if (!QFileInfo(FileName).isFile())
        return false;
    TMemIniFile ini(FileName);
    if (!ini.SectionExists(SScheme) || !ini.SectionExists(SFontTable))
        return false;
    // Everything is read into a local scheme, so nothing of the previous contents is mixed in;
    // keys missing from the file leave the defaults of the class, such as font size 10.
    TSyntaxScheme s;
    s.Name = ini.ReadString(SScheme, QStringLiteral("Name"), QFileInfo(FileName).completeBaseName());
    s.FontName = ini.ReadString(SScheme, QStringLiteral("Font"), s.FontName);
    s.FontSize = ini.ReadInteger(SScheme, QStringLiteral("Size"), s.FontSize);
    s.CaseSensitive = ini.ReadBool(SScheme, QStringLiteral("CaseSensitive"), false);
    s.NumberPrefixes = ini.ReadString(SScheme, QStringLiteral("NumberPrefixes"), QString())
                           .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TStringList keys;
    ini.ReadSection(SFontTable, keys);
    for (int i = 0; i < keys.Count(); ++i)
        s.Styles << StyleFromText(keys[i], ini.ReadString(SFontTable, keys[i], QString()));
    // Numbering must start at 1 and have no gaps: with Block1 and Block3 present, reading stops
    // after Block1.
    for (int n = 1; ini.SectionExists(SBlock + QString::number(n)); ++n) {
        const QString section = SBlock + QString::number(n);
        TSchemeBlock b;
        b.Style = ini.ReadString(section, QStringLiteral("Style"), QString());
        b.Start = ini.ReadString(section, QStringLiteral("Start"), QString());
        b.End = ini.ReadString(section, QStringLiteral("End"), QString());
        b.MultiLine = ini.ReadBool(section, QStringLiteral("MultiLine"), false);
        // A block without a start delimiter is dropped, but the numbering goes on to the next
        // section.
        if (!b.Start.isEmpty())
            s.Blocks << b;
    }
    keys.Clear();
    ini.ReadSection(SWords, keys);
    for (int i = 0; i < keys.Count(); ++i)
        s.Words << TSchemeWords{keys[i], ini.ReadString(SWords, keys[i], QString())
                                             .split(QLatin1Char(' '), Qt::SkipEmptyParts)};
    *this = s;
    return true;
}

void TSyntaxScheme::SaveToFile(const QString &FileName) const
{
    TMemIniFile ini(FileName);
    // Drops whatever the existing file held; otherwise a scheme cut from five blocks to four would
    // leave the old Block5 to be loaded again.
    ini.Clear();
    ini.WriteString(SScheme, QStringLiteral("Name"), Name);
    ini.WriteString(SScheme, QStringLiteral("Font"), FontName);
    ini.WriteInteger(SScheme, QStringLiteral("Size"), FontSize);
    ini.WriteBool(SScheme, QStringLiteral("CaseSensitive"), CaseSensitive);
    ini.WriteString(SScheme, QStringLiteral("NumberPrefixes"), NumberPrefixes.join(QLatin1Char(' ')));
    for (const TSchemeStyle &s : Styles)
        ini.WriteString(SFontTable, s.Name, StyleText(s));
    for (int i = 0; i < Blocks.size(); ++i) {
        // Sections count from 1 while the list counts from 0, matching the loop in LoadFromFile.
        const QString section = SBlock + QString::number(i + 1);
        ini.WriteString(section, QStringLiteral("Style"), Blocks[i].Style);
        ini.WriteString(section, QStringLiteral("Start"), Blocks[i].Start);
        ini.WriteString(section, QStringLiteral("End"), Blocks[i].End);
        ini.WriteBool(section, QStringLiteral("MultiLine"), Blocks[i].MultiLine);
    }
    for (const TSchemeWords &w : Words)
        ini.WriteString(SWords, w.Style, w.Words.join(QLatin1Char(' ')));
    ini.UpdateFile();
}

// Names are compared exactly here, although StyleIndex ignores case. Two unset backgrounds count
// as equal.
bool operator==(const TSchemeStyle &A, const TSchemeStyle &B)
{
    return A.Name == B.Name && A.Font == B.Font && A.Background == B.Background && A.Bold == B.Bold &&
           A.Italic == B.Italic && A.Underline == B.Underline;
}

bool operator==(const TSchemeBlock &A, const TSchemeBlock &B)
{
    return A.Style == B.Style && A.Start == B.Start && A.End == B.End && A.MultiLine == B.MultiLine;
}

bool operator==(const TSchemeWords &A, const TSchemeWords &B)
{
    return A.Style == B.Style && A.Words == B.Words;
}

// The list comparisons use the element operators above and depend on order, so the same blocks in
// another order make a different scheme.
bool operator==(const TSyntaxScheme &A, const TSyntaxScheme &B)
{
    return A.Name == B.Name && A.FontName == B.FontName && A.FontSize == B.FontSize &&
           A.CaseSensitive == B.CaseSensitive && A.NumberPrefixes == B.NumberPrefixes && A.Styles == B.Styles &&
           A.Blocks == B.Blocks && A.Words == B.Words;
}

} // namespace vel
