/*
 * Checks in one table-driven test that a file extension together with a unit flag selects the
 * expected code designer class, or none.
 */
#include "engine/designers/CodeDesignerRegistry.h"
#include "engine/designers/PascalCodeDesigners.h"
#include "engine/designers/ScriptCodeDesigners.h"
#include "engine/designers/TextCodeDesigners.h"
#include <gtest/gtest.h>

using namespace vel;

TEST(CodeDesignerRegistry, FindsTheDesignerOfEachExtensionAndKind)
{
    // The flag matters for some extensions only: "pas" gives the unit designer with it and the
    // Delphi one without, while "vbs" gives the same class both ways. ".JS" shows that a leading
    // dot and upper case are accepted.
    const struct {
        const char *Ext;
        bool ForUnit;
        TClass Expected;
    } cases[] = {
        {"vbs", true, TVbsCodeDesigner::StaticClass()},    {"vbs", false, TVbsCodeDesigner::StaticClass()},
        {".JS", false, TJsCodeDesigner::StaticClass()},    {"pas", true, TUnitCodeDesigner::StaticClass()},
        {"pas", false, TDelphiCodeDesigner::StaticClass()}, {"pl", false, TPerlCodeDesigner::StaticClass()},
        {"py", true, TPythonCodeDesigner::StaticClass()},  {"sql", true, TSqlCodeDesigner::StaticClass()},
        {"sql", false, nullptr},                           {"htm", true, THTMLCodeDesigner::StaticClass()},
        {"html", false, nullptr},                          {"txt", true, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetCodeDesignerClass(QString::fromLatin1(c.Ext), c.ForUnit), c.Expected)
            << c.Ext << " unit=" << c.ForUnit;
}
