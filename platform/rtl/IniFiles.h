#pragma once
// INI files with the meaning the Windows profile calls give them: sections and keys compared
// without regard to case, the first of two equal sections or keys wins, values trimmed and a
// pair of enclosing quotes dropped on reading. Lines the calls do not change (comments,
// blank lines, other sections) are kept as they stand. UTF-8 on disk; every write replaces
// the file in one step.
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include <QString>
#include <optional>
#include <vector>

namespace vel {

VEL_DECLARE_EXCEPTION(EIniFileException, Exception)

// The file held in memory; UpdateFile writes it.
class TMemIniFile {
public:
    // Reads the file when it exists. A code page reads and writes 8-bit files in it.
    explicit TMemIniFile(const QString &fileName, std::optional<CodePage> codePage = std::nullopt);
    virtual ~TMemIniFile() = default;

    const QString &FileName() const { return FFileName; }
    // Separators and patterns of the Float and Date routines; the invariant ones by default.
    TFormatSettings FormatSettings;

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue);
    // Decimal or hexadecimal ("$1F", "0x1F"); the default when missing or not a number.
    int ReadInteger(const QString &section, const QString &ident, int defaultValue);
    // A number other than 0 is true.
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue);
    double ReadFloat(const QString &section, const QString &ident, double defaultValue);
    // In the settings' short date and long time formats; the default when missing or unreadable.
    TDateTime ReadDate(const QString &section, const QString &ident, TDateTime defaultValue);
    TDateTime ReadDateTime(const QString &section, const QString &ident, TDateTime defaultValue);
    TDateTime ReadTime(const QString &section, const QString &ident, TDateTime defaultValue);

    // Raises EIniFileException for a line break in any part, or for a key that begins
    // with '[' or ';' or holds '=': written as they are they would change other entries.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteFloat(const QString &section, const QString &ident, double value);
    void WriteDate(const QString &section, const QString &ident, TDateTime value);
    void WriteDateTime(const QString &section, const QString &ident, TDateTime value);
    void WriteTime(const QString &section, const QString &ident, TDateTime value);

    // Key names of the section, in file order.
    void ReadSection(const QString &section, TStrings &strings);
    // Names of every section, each once.
    void ReadSections(TStrings &strings);
    // "key=value" for every key of the section.
    void ReadSectionValues(const QString &section, TStrings &strings);
    // Replaces the whole section with the "key=value" lines given (an empty list leaves
    // the section empty).
    void WriteSectionValues(const QString &section, const TStrings &strings);
    void EraseSection(const QString &section);
    // Removes the key (every line of it, so that no later duplicate comes to light).
    void DeleteKey(const QString &section, const QString &ident);
    bool ValueExists(const QString &section, const QString &ident);
    // True when the section has at least one key.
    bool SectionExists(const QString &section);

    // Writes the file when something changed since it was read or written.
    virtual void UpdateFile();
    // The whole file as lines; SetStrings replaces it.
    void GetStrings(TStrings &strings) const;
    void SetStrings(const TStrings &strings);
    void Clear();

protected:
    // Hooks around each call: the disk-backed TIniFile rereads and writes there.
    virtual void BeforeRead() {}
    virtual void AfterWrite() {}
    void Reload();

private:
    struct Range {
        int Header = -1; // line of "[name]"
        int Begin = 0;   // first line after it
        int End = 0;     // next header or end of file
    };

    std::vector<Range> Sections(const QString &name) const;
    std::optional<Range> FirstSection(const QString &name) const;
    int FindKey(const Range &r, const QString &ident) const;
    int AppendSection(const QString &name);
    void Changed();

    QString FFileName;
    std::optional<CodePage> FCodePage;
    QStringList FLines;
    QString FLineBreak = QStringLiteral("\r\n");
    bool FModified = false;
};

// The file itself: each read sees the file as it is on disk and each write is saved at once.
class TIniFile : public TMemIniFile {
public:
    using TMemIniFile::TMemIniFile;

protected:
    void BeforeRead() override { Reload(); }
    void AfterWrite() override { UpdateFile(); }
};

} // namespace vel
