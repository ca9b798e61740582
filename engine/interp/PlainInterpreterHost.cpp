// TPlainInterpreterHost: the runner stand-in for tools, tests and benchmarks.
#include "engine/interp/PlainInterpreterHost.h"

namespace vel {

void TPlainInterpreterHost::ReportCompileError(const QString &message, qint32 line, qint32 column)
{
    // Leaves only by throwing, as the header's [[noreturn]] promises, so no caller gets control
    // back.
    throw ECompilerError(CompileErrorText(message, line, column));
}

const TIdentListItem *TPlainInterpreterHost::Identifier(qint32 index) const
{
    // Without a compiler, or with an index out of range, the answer is null, which
    // TInterpreter::ParamCount takes as a routine with no parameters.
    return Compiler && index >= 0 && index < Compiler->Idents().Count() ? Compiler->Idents().Items(index) : nullptr;
}

bool TPlainInterpreterHost::FindNamedItem(const QString &, ComPtr<IDispatch> &) { return false; }

void TPlainInterpreterHost::ProcessProcedureCall(const QString &, Variant *, Variant &result, bool &found, HRESULT &,
                                                 EXCEPINFO &, uint16_t, int)
{
    result.Clear();
    // The code and exception info stay untouched, so only this flag tells that nothing took the
    // call.
    found = false;
}

void TPlainInterpreterHost::InvokeError(const QString &, HRESULT, EXCEPINFO &info)
{
    // An empty source drops the line break too, so the message never starts with a blank line.
    throw Exception(info.bstrSource.isEmpty() ? info.bstrDescription
                                              : info.bstrSource + QStringLiteral("\r\n") + info.bstrDescription);
}

} // namespace vel
