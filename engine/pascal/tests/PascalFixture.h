#pragma once
// Scripts of the Pascal-like language run end to end through a script
// component: the runner registered, errors recorded from the component's
// OnError (1-based positions, as the host sees them), the error log in a
// temporary folder and no message box left open.
#include "engine/pascal/DelphiRunner.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/ErrorLog.h"
#include "platform/com/ComObject.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/StdCtrls.h"
#include "platform/vcl/Events.h"
#include "platform/variant/VariantOps.h"
#include <QTemporaryDir>
#include <algorithm>
#include <ostream>
#include <gtest/gtest.h>
#include "engine/scripter/tests/ScriptText.h"
#include "platform/testing/ListedNames.h"

namespace vel {
// Same kind and value, for the expectations (the two string kinds count as one).
inline bool operator==(const Variant &a, const Variant &b)
{
    auto kind = [](TVarType t) { return t == varString ? TVarType(varOleStr) : t; };
    return kind(a.VarType()) == kind(b.VarType()) && (a.IsEmpty() || VarSameValue(a, b));
}
inline void PrintTo(const Variant &v, std::ostream *Os)
{
    *Os << "Variant(type " << v.VarType() << ", " << (v.IsEmpty() ? "" : qUtf8Printable(VarToStr(v))) << ")";
}
} // namespace vel

inline void PrintTo(const QString &s, std::ostream *Os) { *Os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *Os) { *Os << '[' << l.join(u'|').toStdString() << ']'; }

namespace vel::test {

// A native object the scripts call by name: each member is a function of its
// arguments in call order; a member that throws reports DISP_E_EXCEPTION.
class THostObject : public DispatchObject<IDispatch> {
public:
    using TMember = std::function<Variant(std::vector<Variant> &Args)>;
    void Add(const QString &Name, TMember Member)
    {
        FNames << Name;
        FMembers.push_back(std::move(Member));
    }
    HRESULT GetIDsOfNames(const TGUID &, const QString *Names, uint32_t, LCID, DISPID *Ids) override
    {
        return ListedNameId(FNames, Names, Ids);
    }
    HRESULT Invoke(DISPID Id, const TGUID &, LCID, uint16_t, DISPPARAMS *Params, Variant *Result,
                   EXCEPINFO *Info, uint32_t *) override
    {
        if (Id < 1 || Id > FNames.size())
            return DISP_E_MEMBERNOTFOUND;
        std::vector<Variant> args;
        for (uint32_t i = Params ? Params->cArgs : 0; i-- > 0;)
            args.push_back(Params->rgvarg[i].Deref());
        return DispatchGuard(Info, [&] {
            Variant r = FMembers[std::size_t(Id - 1)](args);
            if (Result)
                *Result = r;
            return S_OK;
        });
    }

private:
    QStringList FNames;
    std::vector<TMember> FMembers;
};

// A form's button whose click a script procedure Button1Click handles, as a form read from its file has it.
inline TButton *ClickableButton(TDataModule *Form)
{
    RegisterNativeEvent<TNotifyEvent>();
    auto *button = new TButton(Form);
    button->SetName(QStringLiteral("Button1"));
    button->OnClick = NamedMethod(QStringLiteral("Button1Click"), Form);
    return button;
}

struct TReportedError {
    QString Description;
    QString Source;
    int Line = 0;
    int Column = 0;
};

class PascalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDelphiRunner();
        qputenv("VELMORA_LOG_DIR", LogDir.path().toUtf8());
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        Host = new THostObject;
        S = new TDCScripter(nullptr);
        S->SetLanguage(QStringLiteral("DelphiScript"));
        S->OnError = TScriptErrorHandler::FromFunction(
            [this](TObject *, const EXCEPINFO &Info, qint32 CharNo, qint32 LineNo, bool &Handled) {
                Errors.append({Info.bstrDescription, Info.bstrSource, LineNo, CharNo});
                Handled = ContinueOnError;
            });
    }
    void TearDown() override
    {
        if (S)
            S->Free();
        qunsetenv("VELMORA_LOG_DIR");
    }
    void SetText(const QString &Text) { test::SetScriptText(S, Text); }
    // Runs the main block of Text.
    Variant RunText(const QString &Text)
    {
        SetText(Text);
        return S->Run();
    }
    // Args in call order (the scripter wants the last one first).
    Variant Call(const QString &Name, QList<Variant> Args = {})
    {
        std::reverse(Args.begin(), Args.end());
        return S->DispatchMethod(Name, std::move(Args));
    }
    Variant Var(const QString &Name) { return S->GetScriptVar(Name); }
    TDelphiRunner *Runner() const { return dynamic_cast<TDelphiRunner *>(S->ScriptRun()); }
    QString FirstError() const { return Errors.isEmpty() ? QString() : Errors.first().Description; }

    // Adds the host object under Name before the script loads.
    void AddHost(const QString &Name = QStringLiteral("Host"), bool Global = false)
    {
        S->AddItem(Name, Global, Host.Get());
    }

    QTemporaryDir LogDir;
    ComPtr<THostObject> Host;
    TDCScripter *S = nullptr;
    QList<TReportedError> Errors;
    bool ContinueOnError = false;
};

} // namespace vel::test
