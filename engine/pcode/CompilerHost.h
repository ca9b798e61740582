#pragma once
// What the compiler and the program need of their runner. The Pascal runner
// implements it; tests and tools use TPlainCompilerHost.
#include "platform/rtl/SysUtils.h"
#include <QString>

namespace vel {

// A compile error (and a run-time error reported through the compile-error path).
VEL_DECLARE_EXCEPTION(ECompilerError, Exception)

// "Синтаксическая ошибка в строке: %d столбце: %d\r\n%s"
QString CompileErrorText(const QString &message, qint32 line, qint32 column);

class ICompilerHost {
public:
    virtual ~ICompilerHost() = default;
    // A named item of the runner (form components and other named objects).
    virtual bool HasNamedItem(const QString &name) const = 0;
    virtual bool StrictSyntaxCheck() const = 0;
    // The script component's user variable of that name, -1 when it has none.
    virtual int GetUserVarID(const QString &name) const = 0;
    // Reports an error at a zero-based line and column; never returns.
    [[noreturn]] virtual void ReportCompileError(const QString &message, qint32 line, qint32 column) = 0;
    // A name that another script module among the global items declares (a module compiled
    // beside a running script, as an evaluation is): bound by name to that module at run time,
    // before the constants and routines registered under the same name.
    virtual bool IsScriptModuleName(const QString &) const { return false; }
};

// No named items; errors raise ECompilerError with the position in the text.
class TPlainCompilerHost : public ICompilerHost {
public:
    bool HasNamedItem(const QString &) const override { return false; }
    bool StrictSyntaxCheck() const override { return Strict; }
    int GetUserVarID(const QString &) const override { return -1; }
    [[noreturn]] void ReportCompileError(const QString &message, qint32 line, qint32 column) override
    {
        throw ECompilerError(CompileErrorText(message, line, column));
    }
    bool Strict = false;
};

} // namespace vel
