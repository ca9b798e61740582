/*
 * Lets a test compile a script, run it and look at what it did. TScript compiles the source into
 * an image in memory, builds the interpreter over it and links both to its TTestHost. During Run
 * or Call the interpreter turns to the host, which answers from the maps, flags and callbacks the
 * test has filled in beforehand and collects output, errors and other requests in lists. A
 * TTestObject placed in the host's Items gives scripts an object with members written in the test.
 */
#pragma once
// Running compiled scripts in tests: a host over the compiler's identifiers with
// a "Print" routine, named test objects and an error handler that can decline.
#include "engine/interp/DispatchMember.h"
#include "engine/interp/Interpreter.h"
#include "engine/interp/PlainInterpreterHost.h"
#include "engine/pcode/HalCompiler.h"
#include "platform/com/ComObject.h"
#include "platform/testing/ListedNames.h"
#include "platform/variant/VariantOps.h"
#include <QBuffer>
#include <QMap>
#include <functional>
#include <mutex>
#include <gtest/gtest.h>

// GoogleTest finds PrintTo by the namespace of the printed type, so these overloads must be in
// Qt's namespace, whatever it is in this build.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(u'|').toStdString() << ']'; }
QT_END_NAMESPACE

namespace vel::test {

// A dispatch object whose members are functions of (flags, args in call order).
class TTestObject : public DispatchObject<IDispatch> {
public:
    using Member = std::function<Variant(uint16_t flags, std::vector<Variant> &args)>;

    // A member's id is its position counted from 1, so both lists must grow together.
    void Add(const QString &name, Member m)
    {
        FNames << name;
        FMembers.push_back(std::move(m));
    }
    // A read-write property kept in the object.
    void AddProperty(const QString &name, Variant initial = {})
    {
        // The value is shared because a std::function may be copied: all copies of the member then
        // work on one value.
        auto value = std::make_shared<Variant>(std::move(initial));
        Add(name, [value](uint16_t flags, std::vector<Variant> &args) {
            // In a put the new value is the last argument in call order. A put returns the stored
            // value as well.
            if (flags & DISPATCH_PROPERTYPUT)
                *value = args.back();
            return *value;
        });
    }
    void SetDefault(Member m) { FDefault = std::move(m); }

    HRESULT GetIDsOfNames(const TGUID &, const QString *names, uint32_t, LCID, DISPID *ids) override
    {
        return ListedNameId(FNames, names, ids);
    }
    // Finds the member by id, hands it the arguments in call order and copies changed by-reference
    // arguments back. DISPID_VALUE means the default member, and an id without a member gives
    // DISP_E_MEMBERNOTFOUND.
    HRESULT Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *params, Variant *result,
                   EXCEPINFO *info, uint32_t *) override
    {
        std::vector<Variant> args;
        // DISPPARAMS holds the arguments last first: of three, rgvarg[2] becomes args[0] and
        // rgvarg[0] becomes args[2].
        for (uint32_t i = params ? params->cArgs : 0; i > 0; --i)
            args.push_back(params->rgvarg[i - 1]);
        LastNamedArgs = params ? int(params->cNamedArgs) : 0;
        Member *m = id == DISPID_VALUE ? (FDefault ? &FDefault : nullptr)
                  : id >= 1 && id <= int(FMembers.size()) ? &FMembers[std::size_t(id - 1)] : nullptr;
        if (!m)
            return DISP_E_MEMBERNOTFOUND;
        // Write-back maps rgvarg[i] to args[cArgs - 1 - i]. It happens only where the caller
        // passed a reference and the member has put a plain value in its place; an element that is
        // still a reference is left alone. The indexes are used after the member returns, so a
        // member must not shorten args.
        return NativeDispatchGuard(info, [&] {
            Variant r = (*m)(flags, args);
            // Arguments passed by reference are written back through the caller's array.
            for (uint32_t i = 0; params && i < params->cArgs; ++i)
                if (params->rgvarg[i].IsByRef() && !args[params->cArgs - 1 - i].IsByRef())
                    params->rgvarg[i].AssignThroughRef(args[params->cArgs - 1 - i]);
            if (result)
                *result = std::move(r);
            return S_OK;
        });
    }
    int LastNamedArgs = 0;

private:
    QStringList FNames;
    std::vector<Member> FMembers;
    Member FDefault;
};

inline ComPtr<TTestObject> NewObject() { return ComPtr<TTestObject>(new TTestObject); }

class TTestHost : public TPlainInterpreterHost {
public:
    // Without OnLine the interpreter runs untraced. That is also why ExecuteLine can call OnLine
    // without checking it.
    bool HasExecuteLineHandler() const override { return bool(OnLine); }
    bool FindNamedItem(const QString &name, ComPtr<IDispatch> &item) override
    {
        // The map's own lookup is case-sensitive, so the keys are compared one by one; if two
        // differ only in case, the first in key order wins.
        for (auto it = Items.cbegin(); it != Items.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                item = it.value();
                return true;
            }
        return false;
    }
    // Looks a name up in the objects of the with stack, from the top down, then among the built-in
    // names, then in Natives. A member that fails with a code ends the search just as a found one
    // does, so the error is not hidden by an outer object or a routine of the same name.
    void ProcessProcedureCall(const QString &name, Variant *args, Variant &result, bool &found, HRESULT &code,
                              EXCEPINFO &info, uint16_t flags, int argCount) override
    {
        found = false;
        TObjectStack &with = Interp->GetThreadVars().WithStack;
        for (qint32 i = with.Count() - 1; i >= 0 && !found && code == 0; --i)
            InvokeDispatchMember(with[i].Get(), name, args, result, found, code, info, flags, argCount);
        if (found || code != 0)
            return;
        if (name.compare(u"Print", Qt::CaseInsensitive) == 0) {
            QStringList parts;
            // The arguments arrive last first, so Print(1, 2) has 2 in args[0]; going backwards
            // prints "1 2".
            for (int i = argCount - 1; i >= 0; --i)
                parts << VarToStr(args[i].Deref());
            // Script code may print from several threads at once.
            std::lock_guard lock(OutputLock);
            Output << parts.join(u' ');
            result.Clear();
            // With other flags the name falls through to Natives.
            found = true;
        } else if (name.compare(u"ExceptionMessage", Qt::CaseInsensitive) == 0 && flags == 3) {
            result = Interp->GetThreadVars().ExceptionMessage;
            found = true;
        } else if (auto it = Natives.find(name.toLower()); it != Natives.end()) {
            // A native gets a copy in call order. Replacing an element of it does not reach the
            // caller, unlike in TTestObject, which writes such values back.
            std::vector<Variant> callOrder(args, args + argCount);
            std::reverse(callOrder.begin(), callOrder.end());
            result = it.value()(callOrder);
            found = true;
        } else {
            result.Clear();
        }
    }
    // Inside a protected block (or with exceptions on) the error is a script exception;
    // otherwise the handler decides and a declined error stops the run.
    void InvokeError(const QString &name, HRESULT code, EXCEPINFO &info) override
    {
        (void)code;
        if (UseExceptions || Interp->HasOpenBlock()) {
            const QString src = info.bstrSource.isEmpty() ? QString() : info.bstrSource + QStringLiteral("\r\n");
            throw Exception(src + info.bstrDescription);
        }
        Errors << name + u'|' + info.bstrDescription;
        // HandleErrors is false by default, which passes true here: the error counts as declined.
        Interp->RequestStop(!HandleErrors);
    }
    qint32 GetStackState() override { return StackState; }
    // Only records the value; StackState stays as the test set it.
    void SetStackState(qint32 s) override { RestoredStates << s; }
    void ExecuteLine(qint32 line) override { OnLine(line); }
    bool DebugObjectBreakpoint(qint32 line) override { return Breakpoint && Breakpoint(line); }
    // The answer is the length of the text, a value a test can predict: "x+1" gives 3.
    Variant EvaluateExpression(const QString &e) override
    {
        HostCalls << QStringLiteral("evaluate ") + e;
        return Variant(e.size());
    }
    void UseUnit(const QString &u) override { HostCalls << QStringLiteral("use ") + u; }
    void UnloadUnit(const QString &u) override { HostCalls << QStringLiteral("unload ") + u; }
    void CauseBreak() override { HostCalls << QStringLiteral("break"); }

    TInterpreter *Interp = nullptr;
    QMap<QString, ComPtr<IDispatch>> Items;
    // Keys must be in lower case, because the called name is lowered before the lookup. A key
    // "print" is never reached, as the built-in name is tested first.
    QMap<QString, std::function<Variant(std::vector<Variant> &)>> Natives;
    QStringList Output;
    QStringList Errors;
    // All kinds of requests share one list, so a test can check their order too.
    QStringList HostCalls;
    bool UseExceptions = false;
    bool HandleErrors = false;
    qint32 StackState = 0;
    QList<qint32> RestoredStates;
    std::function<void(qint32)> OnLine;
    std::function<bool(qint32)> Breakpoint;
    std::mutex OutputLock;
};

// A compiled module and its interpreter over one host.
struct TScript {
    // Members are destroyed in reverse order: the interpreter goes first, while the compiler and
    // the host it points to still exist.
    TTestHost Host;
    std::unique_ptr<THalCompiler> Compiler;
    std::unique_ptr<TInterpreter> Interp;

    // Exceptions from compiling or loading leave the constructor. The image and its buffer are
    // locals, so the interpreter must have read all it needs by the time it is built.
    explicit TScript(const QString &source)
    {
        QByteArray image;
        QBuffer out(&image);
        out.open(QIODevice::WriteOnly);
        Compiler = std::make_unique<THalCompiler>(source, nullptr, &out);
        Compiler->Compile();
        out.close();
        QBuffer in(&image);
        in.open(QIODevice::ReadOnly);
        // Set before the interpreter is built, so that the host knows the identifiers from the
        // start.
        Host.Compiler = Compiler.get();
        Interp = std::make_unique<TInterpreter>(in, &Host);
        Host.Interp = Interp.get();
    }
    // The reference points at the compiler's own entry and is valid only as long as the compiler
    // is.
    const TIdentListItem &Routine(const QString &name)
    {
        TIdentListItem *d = nullptr;
        if (!Compiler->FindIdent(name, d) || !d)
            throw Exception(QStringLiteral("no routine ") + name);
        return *d;
    }
    // Calls routine Name with arguments in call order.
    Variant Call(const QString &name, std::vector<Variant> args = {})
    {
        const TIdentListItem &d = Routine(name);
        // Turns call order into the last-first order of DISPPARAMS. The vector is this call's own
        // copy, and p points into it until the routine returns.
        std::reverse(args.begin(), args.end());
        DISPPARAMS p;
        p.rgvarg = args.empty() ? nullptr : args.data();
        p.cArgs = uint32_t(args.size());
        Variant result;
        Interp->RunRoutine(d.Address, &p, &d, &result);
        return result;
    }
    // Output is not emptied between runs, so a second Run returns the earlier lines as well.
    // Errors that were not raised are in Host.Errors and not in this text.
    QString Run()
    {
        Interp->RunMain();
        return Host.Output.join(u'\n');
    }
};

// The message of what Body raises; "<none>" when it raises nothing.
template <class Body>
QString RaisedMessage(Body &&body)
{
    // Only Exception is turned into text; anything else passes through to the test.
    try {
        body();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<none>");
}

} // namespace vel::test
