#pragma once
// The expression an evaluation tooltip shows for the mouse point of a line: the word under
// the mouse, and what precedes it when it is a member ("Form1.Edit1.Text" over "Edit1"
// gives "Form1.Edit1").
#include <QString>

namespace vel {

// The delimiters of the dotted word (the dot is none of them).
inline const QString SDottedDelimiters = QStringLiteral("/{}+-*():=,;><$#[]^@&~|%'");

// The word at Column with the memo's usual delimiters (letters, digits and '_' make words).
QString WordAt(const QString &Line, int Column);
// The same word with dots kept (only blanks and SDottedDelimiters end it).
QString DottedWordAt(const QString &Line, int Column);
// The expression for the point: empty when there is no word there.
QString HintExpressionAt(const QString &Line, int Column);

} // namespace vel
