// TSyntaxParser: a memo's lexer, colouring each line by its syntax scheme's blocks, numbers, words
// and symbols.
#include "ide/editor/SyntaxParser.h"
#include <Qsci/qsciscintilla.h>
#include <QPointer>

namespace vel {

namespace {

// Colours a memo line by line from a syntax scheme and keeps a list of the live parsers. SetScheme
// turns the scheme into byte strings and style numbers, then ApplyStyles hands the styles to the
// lexer and recolours the memo if there is one. When the memo asks for styling, styleText passes
// each line to StyleLine, which gives a style for each byte and the block still open at the line's
// end. That block is kept in the memo's line state, so styling can start at a later line without
// reading the text from the top.
QList<TSyntaxParser *> &LiveParsers()
{
    static QList<TSyntaxParser *> parsers;
    return parsers;
}

bool IsWordByte(char C)
{
    // Bytes from 0x80 up belong to UTF-8 characters outside ASCII, so a Cyrillic word stays in one
    // piece. The cast is needed because std::isalnum is undefined for negative values.
    const auto u = static_cast<unsigned char>(C);
    return u >= 0x80 || std::isalnum(u) || C == '_';
}

bool IsLetters(const QByteArray &Text)
{
    for (char c : Text)
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return false;
    return !Text.isEmpty();
}

bool SameAt(const QByteArray &Line, int At, const QByteArray &What, bool CaseSensitive)
{
    if (At + What.size() > Line.size())
        return false;
    const QByteArray part = Line.mid(At, What.size());
    return CaseSensitive ? part == What : part.compare(What, Qt::CaseInsensitive) == 0;
}

} // namespace

TSyntaxParser::TSyntaxParser(const TSyntaxScheme &Scheme, QObject *Parent) : QsciLexerCustom(Parent)
{
    LiveParsers() << this;
    SetScheme(Scheme);
}

TSyntaxParser::~TSyntaxParser()
{
    // Parsers() hands out these pointers, so a parser has to leave the list before it is gone.
    LiveParsers().removeAll(this);
}

QList<TSyntaxParser *> TSyntaxParser::Parsers()
{
    return LiveParsers();
}

void TSyntaxParser::SetScheme(const TSyntaxScheme &Scheme)
{
    FScheme = Scheme;
    // Style 0 is the fallback for text that nothing else matches, so there must be at least one
    // style.
    if (FScheme.Styles.isEmpty())
        FScheme.Styles << TSchemeStyle{QStringLiteral("Default"), QColor(Qt::black), {}, false, false, false};
    // language() returns a pointer into this array, which therefore has to be a member; a pointer
    // taken earlier does not outlast a change of scheme.
    FLanguage = FScheme.Name.toUtf8();
    // The three lists run in parallel with FScheme.Blocks: one index names the same block in all
    // of them and in the line state.
    FBlockStarts.clear();
    FBlockEnds.clear();
    FBlockStyles.clear();
    for (const TSchemeBlock &b : FScheme.Blocks) {
        FBlockStarts << b.Start.toUtf8();
        FBlockEnds << b.End.toUtf8();
        FBlockStyles << FScheme.StyleIndex(b.Style);
    }
    FWordStyles.clear();
    for (const TSchemeWords &w : FScheme.Words)
        for (const QString &word : w.Words) {
            const QByteArray key = FScheme.CaseSensitive ? word.toUtf8() : word.toLower().toUtf8();
            // A word listed in two groups keeps the style of the first.
            if (!FWordStyles.contains(key))
                FWordStyles.insert(key, FScheme.StyleIndex(w.Style));
        }
    FNumberStyle = FScheme.StyleIndex(QStringLiteral("Number"));
    FSymbolStyle = FScheme.StyleIndex(QStringLiteral("Symbol"));
    ApplyStyles();
}

void TSyntaxParser::ApplyStyles()
{
    for (int i = 0; i < FScheme.Styles.size(); ++i) {
        setColor(defaultColor(i), i);
        setPaper(defaultPaper(i), i);
        setFont(defaultFont(i), i);
    }
    setDefaultColor(defaultColor(0));
    setDefaultPaper(defaultPaper(0));
    setDefaultFont(defaultFont(0));
    // A parser under construction has no memo yet and only stores its styles. Later the lexer is
    // set again so that the memo takes over the changed colours and fonts.
    if (QsciScintilla *memo = editor()) {
        memo->setLexer(this);
        memo->recolor();
    }
}

const char *TSyntaxParser::language() const
{
    return FLanguage.constData();
}

QString TSyntaxParser::description(int Style) const
{
    return Style >= 0 && Style < FScheme.Styles.size() ? FScheme.Styles[Style].Name : QString();
}

QColor TSyntaxParser::defaultColor(int Style) const
{
    return Style >= 0 && Style < FScheme.Styles.size() ? FScheme.Styles[Style].Font : QColor(Qt::black);
}

QColor TSyntaxParser::defaultPaper(int Style) const
{
    // A style without a background of its own takes that of style 0, and white when style 0 has
    // none either.
    const QColor base = FScheme.Styles.value(0).Background.isValid() ? FScheme.Styles[0].Background : QColor(Qt::white);
    if (Style > 0 && Style < FScheme.Styles.size() && FScheme.Styles[Style].Background.isValid())
        return FScheme.Styles[Style].Background;
    return base;
}

QFont TSyntaxParser::defaultFont(int Style) const
{
    QFont f(FScheme.FontName, FScheme.FontSize);
    f.setStyleHint(QFont::Monospace);
    if (Style >= 0 && Style < FScheme.Styles.size()) {
        f.setBold(FScheme.Styles[Style].Bold);
        f.setItalic(FScheme.Styles[Style].Italic);
        f.setUnderline(FScheme.Styles[Style].Underline);
    }
    return f;
}

int TSyntaxParser::MatchBlockStart(const QByteArray &Line, int At) const
{
    // The first block that matches wins, so where one start begins with another, the longer must
    // come first in the scheme.
    for (int b = 0; b < FBlockStarts.size(); ++b) {
        const QByteArray &start = FBlockStarts[b];
        if (!SameAt(Line, At, start, FScheme.CaseSensitive))
            continue;
        // A block that starts with a word ("Rem") starts only where a word begins and ends.
        if (IsLetters(start) &&
            ((At > 0 && IsWordByte(Line[At - 1])) ||
             (At + start.size() < Line.size() && IsWordByte(Line[At + start.size()]))))
            continue;
        return b;
    }
    return -1;
}

// Returns the position just after the end mark, or -1 when the line has none or the block defines
// none. For "{a} b" searched from 1 with the end "}", that is 3.
int TSyntaxParser::FindBlockEnd(const QByteArray &Line, int From, int Block) const
{
    const QByteArray &end = FBlockEnds[Block];
    if (end.isEmpty())
        return -1;
    for (int i = From; i + end.size() <= Line.size(); ++i)
        if (SameAt(Line, i, end, FScheme.CaseSensitive))
            return i + end.size();
    return -1;
}

int TSyntaxParser::WordStyle(const QByteArray &Word) const
{
    return FWordStyles.value(FScheme.CaseSensitive ? Word : Word.toLower(), 0);
}

// Fills Styles with one entry for each byte of Line, its line end included, and returns the index
// of the block that goes on into the next line, or -1. At each position blocks are tried first,
// then numbers, then words, so a keyword inside a comment or string block is not coloured as a
// word.
int TSyntaxParser::StyleLine(const QByteArray &Line, int OpenBlock, QList<int> &Styles) const
{
    Styles = QList<int>(Line.size(), 0);
    int i = 0;
    const auto fill = [&](int From, int To, int Style) {
        for (int k = From; k < To; ++k)
            Styles[k] = Style;
    };
    // The line end is kept out of the scan and stays in style 0, unless a block that continues on
    // the next line covers it.
    int content = Line.size();
    while (content > 0 && (Line[content - 1] == '\n' || Line[content - 1] == '\r'))
        --content;
    if (OpenBlock >= 0 && OpenBlock < FBlockStarts.size()) {
        const int end = FindBlockEnd(Line, 0, OpenBlock);
        if (end < 0 || end > content) {
            fill(0, Line.size(), FBlockStyles[OpenBlock]);
            return OpenBlock;
        }
        fill(0, end, FBlockStyles[OpenBlock]);
        i = end;
    }
    while (i < content) {
        const char c = Line[i];
        const int block = MatchBlockStart(Line, i);
        if (block >= 0) {
            // The search starts behind the start mark, so a block whose start and end are the
            // same, such as a quote, does not close on its own opening.
            const int end = FindBlockEnd(Line, i + FBlockStarts[block].size(), block);
            if (end < 0 || end > content) {
                // A block left unclosed runs to the end of the line. Only a multi-line block with
                // an end mark is carried on; without an end mark it could never close.
                const bool stays = FScheme.Blocks[block].MultiLine && !FBlockEnds[block].isEmpty();
                fill(i, stays ? Line.size() : content, FBlockStyles[block]);
                return stays ? block : -1;
            }
            fill(i, end, FBlockStyles[block]);
            i = end;
            continue;
        }
        int prefix = 0;
        for (const QString &p : FScheme.NumberPrefixes) {
            const QByteArray bytes = p.toUtf8();
            // A prefix counts only with a hex digit behind it. With the prefix "$", "$1F" is one
            // number of three bytes, while in "$G" the "$" is styled as a symbol.
            if (SameAt(Line, i, bytes, false) && i + bytes.size() < content &&
                std::isxdigit(static_cast<unsigned char>(Line[i + bytes.size()]))) {
                prefix = int(bytes.size());
                break;
            }
        }
        if (prefix || std::isdigit(static_cast<unsigned char>(c))) {
            int j = i + prefix;
            // Letters and dots are taken along, so "1.5e3" is one number. Digits inside a word
            // such as "x1" do not get here, because the word branch has consumed them.
            while (j < content && (std::isalnum(static_cast<unsigned char>(Line[j])) || Line[j] == '.'))
                ++j;
            fill(i, j, FNumberStyle);
            i = j;
            continue;
        }
        if (IsWordByte(c)) {
            int j = i;
            while (j < content && IsWordByte(Line[j]))
                ++j;
            fill(i, j, WordStyle(Line.mid(i, j - i)));
            i = j;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c)))
            Styles[i] = FSymbolStyle;
        ++i;
    }
    return -1;
}

void TSyntaxParser::styleText(int Start, int End)
{
    QsciScintilla *memo = editor();
    if (!memo)
        return;
    int line = int(memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, Start));
    const int lastLine = int(memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, End));
    int pos = int(memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    // The line state holds the block index plus one, so the 0 of a line without a state reads as
    // -1, no open block.
    int open = line > 0 ? int(memo->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line - 1)) - 1 : -1;
    // Called once: each setStyling goes on where the last one stopped, so the runs below must
    // cover each byte of each line.
    startStyling(pos);
    QList<int> styles;
    for (; line <= lastLine; ++line) {
        // Comes to the start of the next line, or to the end of the text on the last line, so the
        // line-end bytes are styled too.
        const int next = int(memo->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line)) +
                         (line + 1 < memo->lines()
                              ? int(memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1)) -
                                    int(memo->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line))
                              : 0);
        const QByteArray bytes = memo->bytes(pos, next);
        // bytes() ends with the terminating NUL of the copy.
        const QByteArray text = bytes.endsWith('\0') ? bytes.left(bytes.size() - 1) : bytes;
        open = StyleLine(text, open, styles);
        int runStart = 0;
        // Going one step past the last index closes the final run: styles 3, 3, 0 give a run of
        // two bytes in style 3 and one byte in style 0.
        for (int k = 1; k <= styles.size(); ++k)
            if (k == styles.size() || styles[k] != styles[runStart]) {
                setStyling(k - runStart, styles[runStart]);
                runStart = k;
            }
        memo->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, open + 1);
        pos = next;
    }
}

} // namespace vel
