#pragma once
// Conversions between QString and the single-byte code pages spoken at byte boundaries
// (project files, device wires, database connections). Every byte decodes; a character
// with no byte in the target code page is an error unless the caller names a substitute.
#include "platform/rtl/SysUtils.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace vel {

// Windows code page numbers; ISO 8859 pages under their Windows numbers.
enum class CodePage : int {
    CP437 = 437,
    CP850 = 850,
    CP852 = 852,
    CP857 = 857,
    CP860 = 860,
    CP861 = 861,
    CP863 = 863,
    CP865 = 865,
    CP866 = 866, // Russian OEM (DOS) code page
    Windows1250 = 1250, // Central European ANSI
    Windows1251 = 1251, // Cyrillic ANSI: the system's code page
    Windows1252 = 1252,
    Windows1253 = 1253,
    Windows1254 = 1254,
    ISO8859_1 = 28591,
    ISO8859_2 = 28592,
};

// The code page of 8-bit text unless a boundary names another one.
inline constexpr CodePage AnsiCodePage = CodePage::Windows1251;
// The OEM code page paired with it.
inline constexpr CodePage OemCodePage = CodePage::CP866;

// A character that has no byte in the target code page.
class ECodePageError : public EConvertError {
public:
    ECodePageError(QString message, qsizetype position, char32_t character)
        : EConvertError(std::move(message)), Position(position), Character(character) {}
    const char *ClassName() const override { return "ECodePageError"; }
    qsizetype Position;  // index in the QString (UTF-16 units)
    char32_t Character;  // the code point that failed
};

// Bytes to text: every byte maps to one character.
QString DecodeCodePage(const QByteArray &bytes, CodePage cp);
QString DecodeCodePage(const char *bytes, qsizetype length, CodePage cp);
QChar DecodeByte(unsigned char byte, CodePage cp);

// Text to bytes; throws ECodePageError naming the first unmappable character.
QByteArray EncodeCodePage(const QString &text, CodePage cp);
// Text to bytes, each unmappable character (a surrogate pair counts as one) replaced by
// `substitute`, which the caller picks explicitly (e.g. '?').
QByteArray EncodeCodePage(const QString &text, CodePage cp, char substitute);
// One character; nullopt when it has no byte.
std::optional<unsigned char> EncodeChar(QChar ch, CodePage cp);
// Index of the first character with no byte in `cp`, or -1 when all map.
qsizetype FirstUnmappable(const QString &text, CodePage cp);
bool CanEncode(const QString &text, CodePage cp);

// Shorthands for the system's ANSI (1251) and OEM (866) pages.
inline QString AnsiToString(const QByteArray &bytes) { return DecodeCodePage(bytes, AnsiCodePage); }
inline QByteArray StringToAnsi(const QString &text) { return EncodeCodePage(text, AnsiCodePage); }
inline QString OemToString(const QByteArray &bytes) { return DecodeCodePage(bytes, OemCodePage); }
inline QByteArray StringToOem(const QString &text) { return EncodeCodePage(text, OemCodePage); }

// Resolves a code page name: Windows numbers ("1251", "cp1251", "windows-1251"),
// the database's character set names ("WIN1251", "DOS866", "ISO8859_1") and the
// ISO names ("iso-8859-1", "latin1"). Case-insensitive; nullopt when unknown.
std::optional<CodePage> CodePageFromName(const QString &name);
// The canonical name, e.g. "windows-1251", "cp866", "iso-8859-1".
QString CodePageName(CodePage cp);

} // namespace vel
