#pragma once
// A runner stand-in for tools, tests and benchmarks: the routines of one
// compiled module, no named items, and every failed call by name raises.
#include "engine/interp/InterpreterHost.h"
#include "engine/pcode/HalCompiler.h"

namespace vel {

class TPlainInterpreterHost : public IInterpreterHost {
public:
    explicit TPlainInterpreterHost(const THalCompiler *compiler = nullptr) : Compiler(compiler) {}

    bool HasExecuteLineHandler() const override { return false; }
    [[noreturn]] void ReportCompileError(const QString &message, qint32 line, qint32 column) override;
    const TIdentListItem *Identifier(qint32 index) const override;
    bool FindNamedItem(const QString &name, ComPtr<IDispatch> &item) override;
    void ProcessProcedureCall(const QString &name, Variant *args, Variant &result, bool &found, HRESULT &code,
                              EXCEPINFO &excepInfo, uint16_t flags, int argCount) override;
    // Raises the source, CR LF, and the description.
    void InvokeError(const QString &name, HRESULT code, EXCEPINFO &excepInfo) override;

    const THalCompiler *Compiler;
};

} // namespace vel
