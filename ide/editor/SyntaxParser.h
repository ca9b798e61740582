#pragma once
// TSyntaxParser: the lexer of an editor memo, colouring the text by a syntax scheme. It
// scans a line at a time: blocks of the scheme first (in their order), then numbers,
// words (looked up in the scheme's word lists) and symbols. A multi-line block left open
// at the end of a line is kept as that line's state, so the next line starts inside it.
#include "ide/editor/SyntaxScheme.h"
#include <Qsci/qscilexercustom.h>
#include <QHash>

namespace vel {

class TSyntaxParser : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit TSyntaxParser(const TSyntaxScheme &Scheme, QObject *Parent = nullptr);
    ~TSyntaxParser() override;

    const TSyntaxScheme &Scheme() const { return FScheme; }
    // Takes the scheme's styles and colours the memo again.
    void SetScheme(const TSyntaxScheme &Scheme);

    const char *language() const override;
    QString description(int Style) const override;
    QColor defaultColor(int Style) const override;
    QColor defaultPaper(int Style) const override;
    QFont defaultFont(int Style) const override;
    void styleText(int Start, int End) override;

    // The style of each character of one line (UTF-8 bytes), starting inside block
    // OpenBlock (-1: none); returns the block open at the end of the line.
    int StyleLine(const QByteArray &Line, int OpenBlock, QList<int> &Styles) const;

    // Every parser alive in the process (a scheme edit reaches the memos through them).
    static QList<TSyntaxParser *> Parsers();

private:
    void ApplyStyles();
    int MatchBlockStart(const QByteArray &Line, int At) const;
    int FindBlockEnd(const QByteArray &Line, int From, int Block) const;
    int WordStyle(const QByteArray &Word) const;

    TSyntaxScheme FScheme;
    QByteArray FLanguage;
    QList<QByteArray> FBlockStarts, FBlockEnds;
    QList<int> FBlockStyles;
    QHash<QByteArray, int> FWordStyles;  // lower-cased unless case-sensitive
    int FNumberStyle = 0, FSymbolStyle = 0;
};

} // namespace vel
