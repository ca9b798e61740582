#pragma once
// A syntax scheme: a name, a font table (one text style per entry, entry 0 the default),
// blocks (comments, strings, directives: a start and an end delimiter, or to the end of
// the line) and word lists (key words and the like), each naming its style. Saved as a
// UTF-8 INI text:
//
//   [Scheme]        Name, Font, Size, CaseSensitive, NumberPrefixes (e.g. "$ #" or "&H")
//   [Font table]    <style>=<text colour>,<background>,<flags B I U>   colours as #RRGGBB
//   [Block<n>]      Style, Start, End (empty: to the end of the line), MultiLine 0/1; a start
//                   of letters only begins a block where a word begins ("Rem")
//   [Words]         <style>=<word> <word> ...
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace vel {

struct TSchemeStyle {
    QString Name;
    QColor Font;
    QColor Background;  // invalid: the memo's
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

struct TSchemeBlock {
    QString Style;
    QString Start;
    QString End;        // empty: the block ends with its line
    bool MultiLine = false;
};

struct TSchemeWords {
    QString Style;
    QStringList Words;
};

class TSyntaxScheme {
public:
    QString Name;
    QString FontName = QStringLiteral("Monospace");
    int FontSize = 10;
    bool CaseSensitive = false;
    // Characters or character pairs that start a number besides a digit ("$", "&H").
    QStringList NumberPrefixes;
    QList<TSchemeStyle> Styles;   // the font table; Styles[0] is the default style
    QList<TSchemeBlock> Blocks;   // tried in order at each position
    QList<TSchemeWords> Words;

    // The font table index of a style name (0 when the table has no such entry).
    int StyleIndex(const QString &Style) const;
    // False (and the scheme unchanged) when the file is missing or holds no scheme.
    bool LoadFromFile(const QString &FileName);
    // Raises EInOutError when the file cannot be written.
    void SaveToFile(const QString &FileName) const;

    // The scheme a language's parser starts with: DelphiScript and VBScript have their
    // own; any other language plain text.
    static TSyntaxScheme Default(const QString &Language);
    // The style names every scheme of ours uses, in font table order.
    static QStringList StandardStyles();
};

bool operator==(const TSchemeStyle &A, const TSchemeStyle &B);
bool operator==(const TSchemeBlock &A, const TSchemeBlock &B);
bool operator==(const TSchemeWords &A, const TSchemeWords &B);
bool operator==(const TSyntaxScheme &A, const TSyntaxScheme &B);

} // namespace vel
