#pragma once
// A runner for the test language "TestScript" (extension "tst"). One statement a line:
//   main <value>                 the main block returns value
//   proc <name> <value>          a procedure returning value
//   var <name> <value>           a global variable
//   hook <name>                  a procedure that calls FakeHooks()[name](runner)
//   fail <name> <line> <col> <text>  a procedure that reports a run-time error, then returns "after"
//   syntax <line> <col> <text>   a compile error: ParseScript reports it and fails
//   '<anything>                  a comment
// Counters let the tests see compiles, runners freed and calls.
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/RunnerRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/testing/ListedNames.h"
#include "platform/variant/VariantOps.h"
#include <ostream>
#include <QHash>
#include <QRegularExpression>
#include <atomic>
#include <functional>

namespace vel {
// Same type and value, for the expectations.
inline bool operator==(const Variant &a, const Variant &b)
{
    return a.VarType() == b.VarType() && (a.IsEmpty() || VarSameValue(a, b));
}
inline void PrintTo(const Variant &v, std::ostream *os)
{
    *os << "Variant(type " << v.VarType() << ", " << (v.IsEmpty() ? "" : qUtf8Printable(VarToStr(v))) << ")";
}
} // namespace vel

namespace vel::test {

class TFakeRunner;

struct TFakeCounters {
    std::atomic<int> Compiles{0};
    std::atomic<int> Freed{0};
    std::atomic<int> Calls{0};
    void Reset() { Compiles = 0; Freed = 0; Calls = 0; }
};
inline TFakeCounters &Fake()
{
    static TFakeCounters counters;
    return counters;
}
using TFakeHook = std::function<void(TFakeRunner *)>;
inline QHash<QString, TFakeHook> &FakeHooks()
{
    static QHash<QString, TFakeHook> hooks;
    return hooks;
}

struct TFakeProc {
    enum Kind { Value, Hook, Fail } K = Value;
    Variant Result;
    int Line = 0, Col = 0;
    QString Text;
};

inline Variant FakeValue(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? Variant(n) : Variant(text);
}

// The compiled script as a dispatch object: names get ids in declaration order.
class TFakeScript : public DispatchObject<IDispatch> {
public:
    TFakeRunner *Runner = nullptr;
    QStringList Names;
    QList<TFakeProc> Procs;     // by id - 1; variables have Kind Value and IsVar
    QList<bool> IsVar;

    HRESULT GetIDsOfNames(const TGUID &, const QString *names, uint32_t, LCID, DISPID *ids) override
    {
        return ListedNameId(Names, names, ids);
    }
    HRESULT Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *params, Variant *result, EXCEPINFO *,
                   uint32_t *) override;
};

class TFakeRunner : public TScriptRunner {
    VEL_CLASS(TFakeRunner, TScriptRunner)
public:
    TFakeRunner(TDCScripter *S, const QString &N) : TScriptRunner(S, N) {}
    ~TFakeRunner() override { ++Fake().Freed; }

    IDispatch *GetScriptDispatch() override { return FScript.Get(); }
    bool ParseScript(const QString &text) override
    {
        ++Fake().Compiles;
        auto *script = new TFakeScript;
        ComPtr<TFakeScript> hold(script);
        script->Runner = this;
        for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('\'')))
                continue;
            const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString op = w.value(0);
            TFakeProc p;
            QString name = w.value(1);
            if (op == QLatin1String("syntax")) {
                EXCEPINFO info;
                info.bstrDescription = w.mid(3).join(QLatin1Char(' '));
                bool handled = false;
                ScriptError(this, info, w.value(2).toInt(), w.value(1).toInt(), handled);
                return false;
            }
            if (op == QLatin1String("main")) {
                name.clear();
                p.Result = FakeValue(w.value(1));
            } else if (op == QLatin1String("proc") || op == QLatin1String("var")) {
                p.Result = FakeValue(w.value(2));
            } else if (op == QLatin1String("hook")) {
                p.K = TFakeProc::Hook;
            } else if (op == QLatin1String("fail")) {
                p.K = TFakeProc::Fail;
                p.Line = w.value(2).toInt();
                p.Col = w.value(3).toInt();
                p.Text = w.mid(4).join(QLatin1Char(' '));
            }
            script->Names << name;
            script->Procs << p;
            script->IsVar << (op == QLatin1String("var"));
        }
        FScript = hold;
        return true;
    }
    void GetVarList(TStrings &list) override
    {
        list.Clear();
        if (FScript)
            for (int i = 0; i < FScript->Names.size(); ++i)
                if (FScript->IsVar[i])
                    list.Add(FScript->Names[i]);
    }

private:
    ComPtr<TFakeScript> FScript;
};

inline TClass TFakeRunner::StaticClass()
{
    static const TClass meta = TClassBuilder<TFakeRunner>::Build("TFakeRunner", [](TClassBuilder<TFakeRunner> &) {});
    return meta;
}

inline HRESULT TFakeScript::Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *params, Variant *result,
                                   EXCEPINFO *, uint32_t *)
{
    if (id < 1 || id > Procs.size())
        return DISP_E_MEMBERNOTFOUND;
    TFakeProc &p = Procs[id - 1];
    if (flags & DISPATCH_PROPERTYPUT) {
        p.Result = params->rgvarg[0];
        return S_OK;
    }
    ++Fake().Calls;
    Variant r = p.Result;
    if (p.K == TFakeProc::Hook) {
        FakeHooks().value(Names[id - 1])(Runner);
    } else if (p.K == TFakeProc::Fail) {
        EXCEPINFO info;
        info.bstrSource = QStringLiteral("TestScript");
        info.bstrDescription = p.Text;
        bool handled = false;
        Runner->ScriptError(Runner, info, p.Col, p.Line, handled);
        r = handled ? Variant("after") : Variant();
    }
    if (result)
        *result = r;
    return S_OK;
}

inline TScriptRunClass FakeRunnerClass()
{
    return RunnerClassOf<TFakeRunner>();
}

// Registers the test language once.
inline void RegisterFakeRunner()
{
    static const bool done = [] {
        RegisterScriptRunner(FakeRunnerClass(), QStringLiteral("tst"), QStringLiteral("TestScript"));
        return true;
    }();
    (void)done;
}

} // namespace vel::test
