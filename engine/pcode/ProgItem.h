#pragma once
// One instruction of the p-code program and the instruction list.
#include <QtGlobal>
#include <vector>

namespace vel {

struct TProgItem {
    qint32 Opcode = 0;
    qint32 Operand1 = 0;
    qint32 Operand2 = 0;
    qint32 Line = 0;    // zero-based source line where it was emitted
    qint32 Column = 0;  // character position in that line
};

using TProgList = std::vector<TProgItem>;

// The instructions [Start, End) one statement of the source compiled to, its inner
// statements' among them. Not part of the image: the compiler hands them to the
// interpreter of the program it made, whose debugger can then skip a failed statement.
struct TStatementSpan {
    qint32 Start = 0;
    qint32 End = 0;
};

// Inner statements before the statements that hold them.
using TStatementList = std::vector<TStatementSpan>;

} // namespace vel
