/*
 * Runs scripts in an in-process engine and turns each outcome into one string that a table can
 * compare. TEngine attaches a TTestSite before anything is parsed, and from then on the engine
 * resolves host names through the site and reports errors to it. Run executes statements and Eval
 * reads an expression from the same engine, so the expression sees what the script left behind.
 * Describe joins the two and looks at the recorded errors after each step. RunTable does this for
 * each row with a new engine, so no state passes between rows.
 */
#pragma once
// A site for the engine in tests: named items from a table, errors recorded.
#include "platform/axscript/Dcaxscript.h"
#include "platform/com/ComObject.h"
#include "platform/vbscript/VbsEngine.h"
#include "platform/vbscript/VbsOps.h"
#include <gtest/gtest.h>
#include <QMap>
#include <vector>

namespace vel::vbs::testing {

struct TReportedError {
    int32_t Number = 0;  // the language's number (from the scode)
    QString Description;
    uint32_t Line = 0;
    int32_t Column = 0;
    QString SourceLine;
};

class TTestSite final : public ComObject<IActiveScriptSite> {
public:
    // Names are matched without regard to case although the map's keys are case-sensitive; of two
    // keys differing only in case, the first in key order answers.
    QMap<QString, ComPtr<IUnknown>> Items;
    std::vector<TReportedError> Errors;
    int Enters = 0;

    HRESULT GetLCID(LCID *) override { return E_NOTIMPL; }
    HRESULT GetItemInfo(const QString *name, uint32_t, IUnknown **item, ITypeInfo **ti) override
    {
        // Both outputs are cleared first, so a failed lookup leaves no stale pointer with the
        // caller.
        if (item) *item = nullptr;
        if (ti) *ti = nullptr;
        for (auto it = Items.begin(); it != Items.end(); ++it)
            if (it.key().compare(*name, Qt::CaseInsensitive) == 0 && item) {
                *item = it.value().Get();
                (*item)->AddRef();
                return S_OK;
            }
        return TYPE_E_ELEMENTNOTFOUND_();
    }
    static HRESULT TYPE_E_ELEMENTNOTFOUND_() { return MakeHResult(0x8002802B); }
    HRESULT GetDocVersionString(QString *v) override { if (v) *v = QStringLiteral("1"); return S_OK; }
    HRESULT OnScriptTerminate(const Variant *, const EXCEPINFO *) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT OnScriptError(IActiveScriptError *e) override
    {
        // The error object is read at once and copied into plain fields, so tests can inspect it
        // after the call has returned.
        TReportedError r;
        EXCEPINFO info;
        e->GetExceptionInfo(&info);
        r.Number = VbsNumberOfHResult(info.scode);
        r.Description = info.bstrDescription;
        uint32_t ctx = 0;
        e->GetSourcePosition(&ctx, &r.Line, &r.Column);
        e->GetSourceLineText(&r.SourceLine);
        Errors.push_back(r);
        return S_OK;
    }
    HRESULT OnEnterScript() override { ++Enters; return S_OK; }
    HRESULT OnLeaveScript() override { return S_OK; }
};

// One engine with its site.
struct TEngine {
    // Members are built in this order: Parse is queried from Script, so it must stay below it.
    ComPtr<TTestSite> Site{new TTestSite};
    ComPtr<IActiveScript> Script = CreateVBScriptEngine();
    ComPtr<IActiveScriptParse> Parse = Script.As<IActiveScriptParse>();

    TEngine()
    {
        Script->SetScriptSite(Site.Get());
        Parse->InitNew();
    }
    // Close runs before the members are destroyed, while the site is still alive to take the
    // engine's last calls.
    ~TEngine() { Script->Close(); }
    void AddItem(const QString &name, IDispatch *d, uint32_t flags = SCRIPTITEM_ISVISIBLE)
    {
        // The item is stored before the engine hears its name, so a lookup made during
        // AddNamedItem already finds it.
        Site->Items.insert(name, ComPtr<IUnknown>(static_cast<IUnknown *>(d)));
        Script->AddNamedItem(name, flags);
    }
    HRESULT Run(const QString &code)
    {
        HRESULT hr = Parse->ParseScriptText(code, {}, nullptr, {}, 0, 0, 0, nullptr, nullptr);
        // Code that was not accepted is not connected, and the parse result is returned as it is.
        if (Succeeded(hr))
            hr = Script->SetScriptState(SCRIPTSTATE_CONNECTED);
        return hr;
    }
    Variant Eval(const QString &expr, HRESULT *hr = nullptr)
    {
        Variant v;
        const HRESULT r = Parse->ParseScriptText(expr, {}, nullptr, {}, 0, 0, SCRIPTTEXT_ISEXPRESSION, &v, nullptr);
        if (hr) *hr = r;
        return v;
    }
};

// A case of a table: a script, then an expression whose value is compared as
// "TypeName:text" (arrays joined with ","), or the error raised as "error N".
struct TCase {
    const char *Script;
    const char *Expr;
    const char *Expected;
};

inline QString Describe(TEngine &e, const QString &script, const QString &expr)
{
    const HRESULT hr = e.Run(script);
    // Errors are checked before the HRESULT, so a refused script yields its language number and
    // not a bare hex code.
    if (!e.Site->Errors.empty())
        return QStringLiteral("error %1").arg(e.Site->Errors.front().Number);
    if (Failed(hr))
        return QStringLiteral("failed %1").arg(hr, 0, 16);
    const Variant v = e.Eval(expr);
    if (!e.Site->Errors.empty())
        return QStringLiteral("error %1").arg(e.Site->Errors.front().Number);
    // The expression is evaluated again for its type, and once more for an array, so it should
    // have no side effects.
    const QString type = e.Eval(QStringLiteral("TypeName(") + expr + u')').AsString();
    QString text;
    if (v.IsArray())
        text = e.Eval(QStringLiteral("Join(") + expr + QStringLiteral(", \",\")")).AsString();
    else if (v.IsNull())
        text = QStringLiteral("Null");
    else if (!v.IsInterface())
        text = ToStr(v);
    return type + u':' + text;
}

// Each case in a fresh engine, after Prefix.
inline void RunTable(const std::vector<TCase> &cases, const QString &prefix = {})
{
    // The prefix is put directly before the script, so it must bring its own line break or colon.
    for (const TCase &c : cases) {
        TEngine e;
        EXPECT_EQ(Describe(e, prefix + QString::fromUtf8(c.Script), QString::fromUtf8(c.Expr)).toStdString(),
                  std::string(c.Expected))
            << "script: " << c.Script << "\nexpr: " << c.Expr;
    }
}

} // namespace vel::vbs::testing
