// One change of a string list shown in a text document: a line's block inserted, removed
// or rewritten through a cursor, the rest of the document left as it is.
#include "platform/forms/LinesDocument.h"
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vel {

namespace {

// A line the document shows as one block: a line break in it would make two.
bool OneBlock(const QString &Line)
{
    for (const QChar c : Line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
            c == QChar::LineSeparator)
            return false;
    return true;
}

// Lines before the change: an insert added one, a delete took one away.
int CountBefore(const TStrings &Lines, const TStringsChange &Change)
{
    switch (Change.Kind) {
    case TStringsChange::scInserted: return Lines.Count() - 1;
    case TStringsChange::scDeleted: return Lines.Count() + 1;
    default: return Lines.Count();
    }
}

void ReplaceBlockText(QTextDocument *Document, int Index, const QString &Text)
{
    const QTextBlock block = Document->findBlockByNumber(Index);
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(Text);
}

void InsertLine(QTextDocument *Document, int Index, int Count, const QString &Text)
{
    if (Count == 1) { // the one empty block of no lines becomes the line
        QTextCursor(Document).insertText(Text);
    } else if (Index == Count - 1) {
        QTextCursor cursor(Document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(Text);
    } else {
        QTextCursor cursor(Document->findBlockByNumber(Index));
        cursor.insertText(Text);
        cursor.insertBlock();
    }
}

void DeleteLine(QTextDocument *Document, int Index, int Count)
{
    QTextCursor cursor(Document);
    if (Count == 0) {
        cursor.select(QTextCursor::Document);
    } else if (Index < Count) { // the line's block and the break after it
        cursor.setPosition(Document->findBlockByNumber(Index).position());
        cursor.setPosition(Document->findBlockByNumber(Index + 1).position(), QTextCursor::KeepAnchor);
    } else { // the last line and the break before it
        const QTextBlock previous = Document->findBlockByNumber(Index - 1);
        cursor.setPosition(previous.position() + previous.length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

} // namespace

bool ShowLineChange(QTextDocument *Document, const TStrings &Lines, const TStringsChange &Change)
{
    const int count = Lines.Count();
    // No lines show as one empty block.
    if (Change.Kind == TStringsChange::scReset || Document->blockCount() != qMax(1, CountBefore(Lines, Change)))
        return false;
    const bool oneBlock = (Change.Kind != TStringsChange::scInserted && Change.Kind != TStringsChange::scPut &&
                           Change.Kind != TStringsChange::scExchanged) ||
                          (OneBlock(Lines.Get(Change.Index)) &&
                           (Change.Kind != TStringsChange::scExchanged || OneBlock(Lines.Get(Change.Index2))));
    if (!oneBlock || (Change.Kind == TStringsChange::scInserted && count == 1 && !Document->isEmpty()))
        return false;
    switch (Change.Kind) {
    case TStringsChange::scInserted: InsertLine(Document, Change.Index, count, Lines.Get(Change.Index)); break;
    case TStringsChange::scDeleted: DeleteLine(Document, Change.Index, count); break;
    case TStringsChange::scPut: ReplaceBlockText(Document, Change.Index, Lines.Get(Change.Index)); break;
    case TStringsChange::scExchanged:
        ReplaceBlockText(Document, Change.Index, Lines.Get(Change.Index));
        ReplaceBlockText(Document, Change.Index2, Lines.Get(Change.Index2));
        break;
    case TStringsChange::scObject:
    case TStringsChange::scReset: break;
    }
    return true;
}

} // namespace vel
