#pragma once
// The parser: tokens to the parsed form. Errors are EVbsError with the
// language's compilation numbers and the zero-based position of the token.
#include "platform/vbscript/VbsAst.h"

namespace vel::vbs {

// Deeper nesting than this (expressions or blocks) is "Out of stack space" (28).
inline constexpr int MaxNesting = 120;

TScript ParseScript(const QString &text, int startLine = 0);
// A single expression (Eval, SCRIPTTEXT_ISEXPRESSION).
TExprP ParseExpression(const QString &text);

} // namespace vel::vbs
