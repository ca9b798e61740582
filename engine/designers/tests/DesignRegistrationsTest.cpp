// The engine's design-time registrations as a form designer reads them.
#include "engine/designers/DesignRegistrations.h"
#include "engine/designers/LiteDesigner.h"
#include "engine/designers/ScriptDesigner.h"
#include "engine/designers/ScriptPropertyEditors.h"
#include "engine/scripter/DCScriptAction.h"
#include "engine/scripter/EventItems.h"
#include "platform/designer/DesignRegistry.h"
#include <gtest/gtest.h>

using namespace vel;

TEST(DesignRegistrations, PagesComponentsActionsAndEditors)
{
    Dcscriptreg::Register();
    Dcscdesreg::Register();
    Dcddesreg::Register();
    // One Unregister further down undoes both calls, so registrations are not counted.
    Dcddesreg::Register();  // once only
    EXPECT_EQ(PaletteComponents("Скрипт"), QList<TClass>({TDCScripter::StaticClass()}));
    // List equality includes order: the two lite designers come first because they were registered
    // before Dcddesreg ran. Five entries, not eight, also prove that its second Register added
    // nothing.
    EXPECT_EQ(PaletteComponents("Vevor Designer"),
              QList<TClass>({TDCLiteScriptDsgn::StaticClass(), TDCLiteMemoScriptDsgn::StaticClass(),
                             TVevorDesigner::StaticClass(), TDCScriptDsgn::StaticClass(),
                             TDCMemoScriptDsgn::StaticClass()}));
    EXPECT_EQ(ActionClasses("VevorActions"), QList<TClass>({TDCScriptAction::StaticClass()}));

    TDCScripter scripter(nullptr);
    TDCScriptAction action(nullptr);
    // The returned smart pointer lives until the end of the statement, so the cast pointer is
    // compared at once and not kept.
    EXPECT_NE(dynamic_cast<TDCScripterLanguageEdit *>(CreatePropertyEditor(&scripter, "Language").get()), nullptr);
    EXPECT_NE(dynamic_cast<TFileNameProperty *>(CreatePropertyEditor(&scripter, "ScriptFile").get()), nullptr);
    EXPECT_NE(dynamic_cast<TComponentProperty *>(CreatePropertyEditor(&scripter, "Module").get()), nullptr);
    EXPECT_NE(CreateComponentEditor(&scripter), nullptr);
    for (const char *name : {"ExecuteMethod", "UpdateMethod"})
        EXPECT_NE(dynamic_cast<TScriptActionMethodProperty *>(CreatePropertyEditor(&action, name).get()), nullptr);
    // A property for which no editor is registered gives null, not a default editor.
    EXPECT_EQ(CreatePropertyEditor(&action, "Caption"), nullptr);
    // The item belongs to the scripter's collection, so it is not freed here.
    TEventItem *item = scripter.Events()->AddItem();
    EXPECT_NE(dynamic_cast<TEventItemEventProperty *>(CreatePropertyEditor(item, "Event").get()), nullptr);
    EXPECT_NE(dynamic_cast<TEventItemMethodProperty *>(CreatePropertyEditor(item, "ScriptMethod").get()), nullptr);
    TDCScriptDsgn designer(nullptr);
    EXPECT_NE(dynamic_cast<TDCScripterLanguageEdit *>(CreatePropertyEditor(&designer, "Language").get()), nullptr);

    // Takes away the three classes of Dcddesreg and must leave the two lite designers of the other
    // registration in place.
    Dcddesreg::Unregister();
    EXPECT_EQ(PaletteComponents("Vevor Designer"),
              QList<TClass>({TDCLiteScriptDsgn::StaticClass(), TDCLiteMemoScriptDsgn::StaticClass()}));
    // Registering after Unregister has to work again: 2 remaining + 3 returned = 5.
    Dcddesreg::Register();
    EXPECT_EQ(PaletteComponents("Vevor Designer").size(), 5);
}
