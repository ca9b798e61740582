#pragma once
// The compiler: the parsed form to procedures of the runtime. A script's
// procedures, classes and global variables join the runtime's name space;
// the returned procedure is the script's global code.
#include "platform/vbscript/VbsAst.h"
#include "platform/vbscript/VbsRuntime.h"

namespace vel::vbs {

// Raises EVbsError (compilation numbers, with position) and leaves the runtime's
// name space as it was.
TFunction *CompileScript(TVbsRuntime &R, TScript &script);
// An expression as a procedure whose result is its value.
TFunction *CompileExpression(TVbsRuntime &R, TExpr &expr);
// Script text (Script or Expr) in a procedure's scope: Names are its variables, taken as
// ByRef parameters in that order (Procedure's own name among them: its result, or a call).
TFunction *CompileInScope(TVbsRuntime &R, TScript *script, TExpr *expr, const std::vector<QString> &names,
                          TFunction *procedure);

} // namespace vel::vbs
