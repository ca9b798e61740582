#pragma once
// A DelphiScript scripter over the runtime's bindings, whose errors raise: RunBody runs a
// function body with its variables and gives its result as text.
#include "engine/scripter/DCScripter.h"
#include "project/run/VelStdInit.h"
#include <gtest/gtest.h>

namespace vel::test {

class ScriptBodyFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitVelStd(); }
    void SetUp() override
    {
        S.SetLanguage("DelphiScript");
        S.SetUseExceptions(true);
    }
    QString RunBody(const QString &Vars, const QString &Body)
    {
        S.Script()->SetText("function F;\r\nvar " + Vars + ";\r\nbegin\r\n" + Body + "\r\nend;\r\nbegin\r\nend.");
        return VarToStr(S.DispatchMethod("F", {}));
    }
    TDCScripter S{nullptr};
};

} // namespace vel::test
