#pragma once
// The lines that differ between two texts, as few replaced runs of lines as can be found, so
// that an editor takes a change made elsewhere (a handler the designer adds, its declaration
// far above) as separate edits and keeps the marks of the lines between them.
#include <QByteArray>
#include <QList>

namespace vel {

// Lines [BeforeStart, BeforeEnd) of the old text become lines [AfterStart, AfterEnd) of the new.
struct TLineHunk {
    int BeforeStart = 0, BeforeEnd = 0;
    int AfterStart = 0, AfterEnd = 0;
};

// The lines of Text, each with its line break.
QList<QByteArray> SplitLines(const QByteArray &Text);

// The runs that turn Before into After, in order. Beyond MaxEdits differing lines the whole
// differing middle is one run.
QList<TLineHunk> LineHunks(const QList<QByteArray> &Before, const QList<QByteArray> &After, int MaxEdits = 2000);

} // namespace vel
