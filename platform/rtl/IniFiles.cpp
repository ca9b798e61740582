// TMemIniFile and TIniFile: the profile rules for reading, writing and erasing, lines kept as they
// stand, the file written in one step.
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/TextFile.h"

namespace vel {

namespace {

// The profile calls trim blanks and tabs only; other white space is data.
QString Blank(const QString &s)
{
    qsizetype b = 0, e = s.size();
    auto blank = [&](qsizetype i) { return s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t'); };
    while (b < e && blank(b))
        ++b;
    while (e > b && blank(e - 1))
        --e;
    return s.mid(b, e - b);
}

bool ParseHeader(const QString &line, QString &name)
{
    // The name is set only for a header line. Text after the first ']' is ignored, and without a
    // ']' the rest of the line is the name, so "[a] x" and "[a" both give "a".
    const QString t = Blank(line);
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    name = Blank(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    return true;
}

// A key line: "key=value", or a bare "key" with an empty value.
bool ParseKey(const QString &line, QString &key, QString *value = nullptr)
{
    const QString t = Blank(line);
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    // Only the first '=' separates, so "a=b=c" has the key "a" and the value "b=c".
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    key = Blank(eq < 0 ? t : t.left(eq));
    if (key.isEmpty())
        return false;
    if (value) {
        QString v = eq < 0 ? QString() : Blank(t.mid(eq + 1));
        // The length check keeps a lone quote as data. One pair is dropped after trimming, so
        // blanks inside the quotes survive.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

bool Same(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool HasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

void CheckSection(const QString &section)
{
    // A ']' would end the header early when it is parsed again, and the section would come back
    // under a shorter name.
    if (HasLineBreak(section) || section.contains(QLatin1Char(']')))
        throw EIniFileException(QStringLiteral("Invalid section name \"%1\"").arg(section));
}

void CheckEntry(const QString &section, const QString &ident, const QString &value)
{
    // Each entry has to stay one line that ParseKey reads back under the same key, so whatever
    // would make it a comment, a header, a different key or several lines is refused.
    CheckSection(section);
    const QString key = Blank(ident);
    if (key.isEmpty() || HasLineBreak(ident) || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
        key.startsWith(QLatin1Char(';')))
        throw EIniFileException(QStringLiteral("Invalid key name \"%1\" in section [%2]").arg(ident, section));
    if (HasLineBreak(value))
        throw EIniFileException(QStringLiteral("The value of %1 in section [%2] holds a line break").arg(ident, section));
}

} // namespace

TMemIniFile::TMemIniFile(const QString &fileName, std::optional<CodePage> codePage)
    : FFileName(fileName), FCodePage(codePage)
{
    Reload();
}

void TMemIniFile::Reload()
{
    // Clearing first means a missing file reads as an empty one. Changes not yet written are
    // dropped along with the flag.
    FLines.clear();
    FModified = false;
    if (FFileName.isEmpty() || !FileExists(FFileName))
        return;
    const QString text = ReadTextFile(FFileName, FCodePage);
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    // The first line feed decides the style used for the whole file when it is written; text
    // without one gets "\r\n".
    FLineBreak = lf > 0 && text[lf - 1] == QLatin1Char('\r') ? QStringLiteral("\r\n")
                 : lf >= 0                                  ? QStringLiteral("\n")
                                                            : QStringLiteral("\r\n");
    TStringList lines;
    lines.SetText(text);
    FLines = lines.ToStringList();
}

// Finds every section of that name in file order. The ranges hold line indexes into FLines, so
// they go stale once lines are inserted, removed or reloaded.
std::vector<TMemIniFile::Range> TMemIniFile::Sections(const QString &name) const
{
    std::vector<Range> out;
    QString current;
    for (int i = 0; i < FLines.size(); ++i) {
        if (!ParseHeader(FLines[i], current))
            continue;
        // An End of -1 marks a range still open, and a header of any name closes it. For "[a]",
        // "x=1", "[b]" the range of "a" has Header 0, Begin 1 and End 2. Closing comes before
        // opening, so equal sections in a row get separate ranges.
        if (!out.empty() && out.back().End < 0)
            out.back().End = i;
        if (Same(current, name))
            out.push_back(Range{i, i + 1, -1});
    }
    if (!out.empty() && out.back().End < 0)
        out.back().End = int(FLines.size());
    return out;
}

std::optional<TMemIniFile::Range> TMemIniFile::FirstSection(const QString &name) const
{
    const auto all = Sections(name);
    if (all.empty())
        return std::nullopt;
    return all.front();
}

// Returns the index in FLines of the first matching key line, or -1. The wanted name is trimmed
// because ParseKey trims the names it yields.
int TMemIniFile::FindKey(const Range &r, const QString &ident) const
{
    QString key;
    const QString wanted = Blank(ident);
    for (int i = r.Begin; i < r.End; ++i)
        if (ParseKey(FLines[i], key) && Same(key, wanted))
            return i;
    return -1;
}

// Returns the index of the new header line. It does not mark the file as modified; callers do that
// through Changed once their lines are in place.
int TMemIniFile::AppendSection(const QString &name)
{
    FLines.append(QLatin1Char('[') + name + QLatin1Char(']'));
    return int(FLines.size()) - 1;
}

void TMemIniFile::Changed()
{
    // The flag must be set before the hook runs: TIniFile calls UpdateFile there, which does
    // nothing while the flag is clear.
    FModified = true;
    AfterWrite();
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue)
{
    // The hook may replace FLines, so it has to run before any line index is worked out. The same
    // order holds in the other methods that use it.
    BeforeRead();
    const auto r = FirstSection(section);
    const int line = r ? FindKey(*r, ident) : -1;
    // The default is for a missing section or key only; a key with an empty value returns the
    // empty string.
    if (line < 0)
        return defaultValue;
    QString key, value;
    ParseKey(FLines[line], key, &value);
    return value;
}

int TMemIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue)
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue)
{
    // The default passes through as 1 or 0, so a value that is not a number, such as "yes", yields
    // the default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const QString &section, const QString &ident, double defaultValue)
{
    const QString s = ReadString(section, ident, QString());
    return s.isEmpty() ? defaultValue : StrToFloatDef(s, defaultValue, FormatSettings);
}

namespace {

// Shared by the three date readers, which differ only in the parse function. The default is
// returned explicitly on failure, so whatever a failed parse left in value is not used.
template <typename Parse>
TDateTime ReadDateValue(const QString &s, TDateTime defaultValue, const TFormatSettings &fs, Parse parse)
{
    TDateTime value = defaultValue;
    return !s.isEmpty() && parse(s, value, fs) ? value : defaultValue;
}

} // namespace

TDateTime TMemIniFile::ReadDate(const QString &section, const QString &ident, TDateTime defaultValue)
{
    return ReadDateValue(ReadString(section, ident, QString()), defaultValue, FormatSettings, TryStrToDate);
}

TDateTime TMemIniFile::ReadDateTime(const QString &section, const QString &ident, TDateTime defaultValue)
{
    return ReadDateValue(ReadString(section, ident, QString()), defaultValue, FormatSettings, TryStrToDateTime);
}

TDateTime TMemIniFile::ReadTime(const QString &section, const QString &ident, TDateTime defaultValue)
{
    return ReadDateValue(ReadString(section, ident, QString()), defaultValue, FormatSettings, TryStrToTime);
}

void TMemIniFile::WriteDate(const QString &section, const QString &ident, TDateTime value)
{
    // Written with the same FormatSettings that the read methods parse with, so changing these
    // between a write and a read can make the value unreadable.
    WriteString(section, ident, DateToStr(value, FormatSettings));
}

void TMemIniFile::WriteDateTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, DateTimeToStr(value, FormatSettings));
}

void TMemIniFile::WriteTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, TimeToStr(value, FormatSettings));
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // Checked before anything is read or changed, so a refused entry leaves the lines as they
    // were.
    CheckEntry(section, ident, value);
    BeforeRead();
    const QString line = Blank(ident) + QLatin1Char('=') + value;
    const auto r = FirstSection(section);
    if (!r) {
        AppendSection(section);
        FLines.append(line);
        Changed();
        return;
    }
    const int existing = FindKey(*r, ident);
    if (existing >= 0) {
        QString key;
        // The key keeps the spelling it has in the file: writing "size" over "Size = 5" gives
        // "Size=" and the new value.
        ParseKey(FLines[existing], key);
        const QString replaced = key + QLatin1Char('=') + value;
        // An identical line is left without calling Changed, which spares TIniFile a write to
        // disk.
        if (FLines[existing] == replaced)
            return;
        FLines[existing] = replaced;
    } else {
        // After the section's last non-blank line, so blank lines stay between sections.
        int at = r->End;
        // With "[a]", "x=1", "" and "[b]", End is 3; the step back over the blank line gives 2, so
        // the new key follows "x=1". In a section of blank lines only, it stops right after the
        // header.
        while (at > r->Begin && Blank(FLines[at - 1]).isEmpty())
            --at;
        FLines.insert(at, line);
    }
    Changed();
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value, FormatSettings));
}

void TMemIniFile::ReadSection(const QString &section, TStrings &strings)
{
    BeforeRead();
    strings.BeginUpdate();
    strings.Clear();
    if (const auto r = FirstSection(section)) {
        QString key;
        // Comments, blank lines and keys without a name are skipped by ParseKey. A key that occurs
        // twice is listed twice.
        for (int i = r->Begin; i < r->End; ++i)
            if (ParseKey(FLines[i], key))
                strings.Add(key);
    }
    strings.EndUpdate();
}

void TMemIniFile::ReadSections(TStrings &strings)
{
    BeforeRead();
    QStringList names;
    QString name;
    // Names that differ only in case count as one, and the first spelling in the file is kept.
    for (const QString &line : std::as_const(FLines))
        if (ParseHeader(line, name) && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    strings.BeginUpdate();
    strings.Clear();
    strings.AddStrings(names);
    strings.EndUpdate();
}

void TMemIniFile::ReadSectionValues(const QString &section, TStrings &strings)
{
    BeforeRead();
    strings.BeginUpdate();
    strings.Clear();
    if (const auto r = FirstSection(section)) {
        QString key, value;
        for (int i = r->Begin; i < r->End; ++i)
            if (ParseKey(FLines[i], key, &value))
                strings.Add(key + QLatin1Char('=') + value);
    }
    strings.EndUpdate();
}

void TMemIniFile::WriteSectionValues(const QString &section, const TStrings &strings)
{
    CheckSection(section);
    QStringList lines;
    // Every line is checked before the old section is touched, so one bad line changes nothing. An
    // empty string or a comment line is refused, as it has no valid key.
    for (int i = 0; i < strings.Count(); ++i) {
        const QString s = strings[i];
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        CheckEntry(section, eq < 0 ? s : s.left(eq), eq < 0 ? QString() : s.mid(eq + 1));
        lines.append(s);
    }
    BeforeRead();
    auto r = FirstSection(section);
    int at = r ? r->Begin : AppendSection(section) + 1;
    if (r) {
        // Keep the blank lines that part this section from the next one.
        int end = r->End;
        while (end > r->Begin && Blank(FLines[end - 1]).isEmpty())
            --end;
        FLines.remove(r->Begin, end - r->Begin);
    }
    for (const QString &line : lines)
        FLines.insert(at++, line);
    Changed();
}

void TMemIniFile::EraseSection(const QString &section)
{
    BeforeRead();
    const auto all = Sections(section);
    if (all.empty())
        return;
    // Every section of this name goes, so that no later one comes to light. Working from the back
    // keeps the line indexes of the earlier ranges valid.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        FLines.remove(it->Header, it->End - it->Header);
    Changed();
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    BeforeRead();
    auto r = FirstSection(section);
    if (!r)
        return;
    bool removed = false;
    // End shrinks with each removed line so that the search stays within the section. For "[a]",
    // "x=1", "x=2", "[b]", "x=3", End goes from 3 to 1 and the "x=3" of "b" survives; with End
    // left at 3 it would be deleted too.
    for (int line; (line = FindKey(*r, ident)) >= 0; --r->End) {
        FLines.removeAt(line);
        removed = true;
    }
    if (removed)
        Changed();
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident)
{
    BeforeRead();
    const auto r = FirstSection(section);
    return r && FindKey(*r, ident) >= 0;
}

bool TMemIniFile::SectionExists(const QString &section)
{
    TStringList keys;
    // ReadSection calls BeforeRead itself. A section holding only comments or blank lines counts
    // as absent here.
    ReadSection(section, keys);
    return keys.Count() > 0;
}

void TMemIniFile::UpdateFile()
{
    if (!FModified)
        return;
    QString text;
    // Every line, the last included, ends with the one chosen break, so mixed line ends become
    // uniform.
    for (const QString &line : std::as_const(FLines))
        text += line + FLineBreak;
    WriteTextFile(FFileName, text, FCodePage);
    // Cleared only after the write, so if that throws, the changes still count as unsaved and a
    // later call tries again.
    FModified = false;
}

void TMemIniFile::GetStrings(TStrings &strings) const
{
    // Gives the lines as held in memory; the BeforeRead hook is not called, so nothing is reread
    // from disk.
    strings.BeginUpdate();
    strings.Clear();
    strings.AddStrings(FLines);
    strings.EndUpdate();
}

void TMemIniFile::SetStrings(const TStrings &strings)
{
    FLines = strings.ToStringList();
    // Only the flag is set, without the AfterWrite hook, so the new lines reach the disk through a
    // later UpdateFile. The lines are taken without the checks that WriteString makes.
    FModified = true;
}

void TMemIniFile::Clear()
{
    FLines.clear();
    // As in SetStrings, the file on disk stays as it is until UpdateFile runs.
    FModified = true;
}

} // namespace vel
