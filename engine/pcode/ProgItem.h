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

} // namespace vel
