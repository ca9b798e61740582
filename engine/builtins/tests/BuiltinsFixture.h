#pragma once
// The built-ins as a script of the language sees them: through the globals
// object of a runner class they are reserved to.
#include "engine/builtins/DelphiBuiltins.h"
#include "engine/registry/CompWrapper.h"
#include "engine/registry/VarConv.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace vel::builtinstest {

class TTestRunner : public TComponent {
    VEL_CLASS(TTestRunner, TComponent)
public:
    using TComponent::TComponent;
};

class TGlobalsHost : public TWrapperRunner {
public:
    TClass RunnerClass() const override { return TTestRunner::StaticClass(); }
    int GetUserVarID(const QString &) override { return -1; }
    Variant GetUserVar(int) override { return {}; }
    void SetUserVar(int, const Variant &) override {}
};

class BuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDelphiBuiltins(TTestRunner::StaticClass());
        Globals = ComPtr<IDispatch>(CompWrapperClass());
        Disp2Wrapper(Globals.Get())->SetRunner(&Host);
    }
    void TearDown() override
    {
        Globals.Reset();
        UnregisterDelphiBuiltins();
    }

    // A call by name with the arguments in call order; by-reference arguments are
    // made with Ref(variable). Raises what the routine raised.
    HRESULT TryCall(const QString &Name, std::vector<Variant> Args, Variant &Result)
    {
        TDCompWrapper *w = Disp2Wrapper(Globals.Get());
        const DISPID id = w->FindID(Name);
        if (id == DISPID_UNKNOWN)
            return DISP_E_UNKNOWNNAME;
        std::vector<Variant> reversed(Args.rbegin(), Args.rend());
        return w->InvokeID(id, DISPATCH_METHOD, TArgs{reversed.data(), int(reversed.size())}, &Result);
    }
    Variant Call(const QString &Name, std::vector<Variant> Args = {})
    {
        Variant r;
        const HRESULT hr = TryCall(Name, std::move(Args), r);
        EXPECT_EQ(hr, S_OK) << Name.toStdString();
        return r;
    }
    static Variant Ref(Variant &V) { return Variant::MakeRef(&V); }

    TGlobalsHost Host;
    ComPtr<IDispatch> Globals;
};

} // namespace vel::builtinstest
