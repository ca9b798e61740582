#pragma once
// Token kinds, scanner states, the fixed constants of the tokenizer unit and
// its character classes. Characters above 0xFF take the class of 0xFF, so a
// Cyrillic or other non-Latin character behaves like an 8-bit letter of the
// windows-1251 text the scripts were written in.
#include <QChar>
#include <QString>
#include <QtGlobal>

namespace vel {

// Token kinds.
inline constexpr qint32 tokNone = -1;
inline constexpr qint32 tokEOF = 0;
inline constexpr qint32 tokString = 1;
inline constexpr qint32 tokComment = 2;
inline constexpr qint32 tokSymbol = 3;
inline constexpr qint32 tokInteger = 4;
inline constexpr qint32 tokFloat = 5;
inline constexpr qint32 tokResWord = 6;
inline constexpr qint32 tokWhiteChar = 7;
inline constexpr qint32 tokPreProcessor = 8;
inline constexpr qint32 tokAssembler = 9;
inline constexpr qint32 tokHtmlTag = 10;
inline constexpr qint32 tokHtmlParam = 11;
inline constexpr qint32 tokEOL = 12;

// Scanner states (indexes into the list of state tables).
inline constexpr qint32 psNormal = 0;
inline constexpr qint32 psComment = 1;
inline constexpr qint32 psComment2 = 2;
inline constexpr qint32 psHtmlTag = 3;
inline constexpr qint32 psAsm = 4;
inline constexpr qint32 psAsmComment = 5;
inline constexpr qint32 psAsmCComment = 6;
inline constexpr qint32 psAsmComment2 = 7;
inline constexpr qint32 psString = 8;
inline constexpr qint32 psCString = 9;
inline constexpr qint32 psDefine = 10;
inline constexpr qint32 psPerlLongString = 11;

inline const QString SErrStringsNotSet = QStringLiteral("Strings are not specified");
inline constexpr int MaxIfDefLevel = 32;
inline constexpr int HASHSIZE = 256;
inline constexpr int cMaxDelphiResWords = 105;
inline constexpr int cMaxDFMResWords = 5;
inline constexpr int cMaxVBScrResWords = 56;
inline constexpr int cMaxJScrResWords = 58;
inline constexpr int SqlWordsNum = 152;
inline constexpr int cMaxPerlScrResWords = 33;
inline constexpr int cMaxCppResWords = 94;
inline constexpr int cMaxCResWords = 31;
inline constexpr int cMaxPythonResWords = 28;
inline constexpr int cDirectivesNum = 13;
inline constexpr int cCppSuffixesSize = 17;

// First entries of the directive, Pascal, script-language and Perl word lists.
inline constexpr int IDD_DEFINE = 0;
inline constexpr int ID_absolute = 0;
inline constexpr int IDJ_abstract = 0;
inline constexpr int IDPerl_and = 0;

enum TPlatformKind : qint32 { pkWindows = 0, pkLinux = 1 };
enum TDCStoreOperation : qint32 { soAdd = 0, soRelease = 1 };

inline const QString SDCConditionalExpressions = QStringLiteral("ConditionalExpressions");
inline const QString SDCDefined = QStringLiteral("Defined");
inline const QString SDCDeclared = QStringLiteral("Declared");
inline const QString SDCMSWINDOWS = QStringLiteral("MSWINDOWS");
inline const QString SDCWIN32 = QStringLiteral("WIN32");
inline const QString SDCLINUX = QStringLiteral("LINUX");

// The class library's standard texts for a missing character or symbol.
inline const QString SCharExpected = QStringLiteral("'%s' expected");
inline const QString SSymbolExpected = QStringLiteral("%s expected");

// Index of a character in a 256-entry state table.
inline constexpr unsigned CharIndex(char16_t c) { return c < 256 ? c : 255; }
inline unsigned CharIndex(QChar c) { return CharIndex(c.unicode()); }

// The unit's character sets, as tests on one UTF-16 unit.
inline constexpr bool IsAsciiLetter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline constexpr bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
inline constexpr bool IsFirstIdentChar(char16_t c) { return IsAsciiLetter(c) || c == '_'; }
inline constexpr bool IsOtherIdentChar(char16_t c) { return IsFirstIdentChar(c) || IsDigit(c); }
inline constexpr bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
inline constexpr bool IsFloatDigit(char16_t c)
{
    return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}
inline constexpr bool IsWhiteChar(char16_t c) { return c >= 33; }        // cWhiteChar
inline constexpr bool IsOtherWhiteChar(char16_t c) { return c >= 34; }   // cOtherWhiteChar
inline constexpr bool IsFirstAsmIdentChar(char16_t c)
{
    return c == '$' || (c >= '@' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}
inline constexpr bool IsValidChar(char16_t c) { return c == 9 || c >= 32; } // cValidChar

} // namespace vel
