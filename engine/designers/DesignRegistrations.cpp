// The engine's design-time registrations: the script component and actions with their editors, the
// lite designers, the form designer.
#include "engine/designers/DesignRegistrations.h"
#include "engine/designers/LiteDesigner.h"
#include "engine/designers/ScriptDesigner.h"
#include "engine/designers/ScriptPropertyEditors.h"
#include "engine/scripter/DCScriptAction.h"
#include "engine/scripter/EventItems.h"
#include "platform/designer/DesignRegistry.h"
#include <mutex>

namespace vel {

namespace {

// The component editor of a scripter's Module: opens nothing here, but offers the verb.
class TModuleComponentEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() const override { return 1; }
    // The index is ignored because GetVerbCount offers a single verb.
    QString GetVerb(int) const override { return QStringLiteral("Edit module"); }
};

// Runs Body at most once until the package is withdrawn.
class TOnce {
public:
    // The lock is held while Body runs, so a second caller waits until the registrations are
    // complete. Body must not call Run or Undo on the same object, as the mutex is not recursive.
    template <typename F> void Run(const QString &Package, F Body)
    {
        std::lock_guard lock(FLock);
        if (FDone)
            return;
        // Lives until Run returns, so what Body registers is recorded under Package, the name that
        // Undo withdraws by.
        TDesignPackageScope scope(Package);
        Body();
        // Set only after Body has returned. If Body throws, the flag stays false and a later Run
        // tries again.
        FDone = true;
    }
    // Withdraws the package whether or not Run came before, then clears the flag so that a later
    // Run registers everything anew.
    void Undo(const QString &Package)
    {
        std::lock_guard lock(FLock);
        UnregisterDesignPackage(Package);
        FDone = false;
    }

private:
    std::mutex FLock;
    bool FDone = false;
};

// One guard for each package, so each can be registered and withdrawn without touching the other
// two.
TOnce gScriptReg, gScDesReg, gDDesReg;
// Register and Unregister must pass the same name; with different ones the registrations would
// stay behind after Unregister.
const QString SScriptReg = QStringLiteral("Dcscriptreg");
const QString SScDesReg = QStringLiteral("Dcscdesreg");
const QString SDDesReg = QStringLiteral("Dcddesreg");

} // namespace

void Dcscriptreg::Register()
{
    gScriptReg.Run(SScriptReg, [] {
        RegisterComponents(SPalettePage, {TDCScripter::StaticClass()});
        const TTypeInfo *str = TypeInfoOf<QString>();
        // Both Language properties, the script designer's and the scripter's, share this one
        // editor.
        const auto language = PropertyEditorOf<TDCScripterLanguageEdit>();
        RegisterPropertyEditor(str, TCustomScriptDesigner::StaticClass(), QStringLiteral("Language"), language);
        RegisterPropertyEditor(str, TDCScripter::StaticClass(), QStringLiteral("Language"), language);
        RegisterPropertyEditor(nullptr, TDCScripter::StaticClass(), QStringLiteral("Module"),
                               PropertyEditorOf<TComponentProperty>());
        RegisterComponentEditor(TDCScripter::StaticClass(), ComponentEditorOf<TModuleComponentEditor>());
        RegisterPropertyEditor(str, TDCScripter::StaticClass(), QStringLiteral("ScriptFile"),
                               PropertyEditorOf<TFileNameProperty>());
        // An event item has two string properties with different editors, so the property name has
        // to be part of the registration.
        RegisterPropertyEditor(str, TEventItem::StaticClass(), QStringLiteral("Event"),
                               PropertyEditorOf<TEventItemEventProperty>());
        RegisterPropertyEditor(str, TEventItem::StaticClass(), QStringLiteral("ScriptMethod"),
                               PropertyEditorOf<TEventItemMethodProperty>());
        RegisterActions(SActionCategory, {TDCScriptAction::StaticClass()});
        // Both method properties of the action use the same editor and differ only in name.
        for (const char *name : {"ExecuteMethod", "UpdateMethod"})
            RegisterPropertyEditor(str, TDCScriptAction::StaticClass(), QString::fromLatin1(name),
                                   PropertyEditorOf<TScriptActionMethodProperty>());
    });
}

void Dcscriptreg::Unregister() { gScriptReg.Undo(SScriptReg); }

void Dcscdesreg::Register()
{
    gScDesReg.Run(SScDesReg, [] {
        RegisterComponents(ScriptDesigners::SPalettePage,
                           {TDCLiteScriptDsgn::StaticClass(), TDCLiteMemoScriptDsgn::StaticClass()});
    });
}

void Dcscdesreg::Unregister() { gScDesReg.Undo(SScDesReg); }

// The form designer and the two script designers are registered in one Run, so a single Unregister
// withdraws all three together.
void Dcddesreg::Register()
{
    gDDesReg.Run(SDDesReg, [] {
        RegisterComponents(ScriptDesigners::SPalettePage, {TVevorDesigner::StaticClass()});
        RegisterComponents(ScriptDesigners::SPalettePage,
                           {TDCScriptDsgn::StaticClass(), TDCMemoScriptDsgn::StaticClass()});
    });
}

void Dcddesreg::Unregister() { gDDesReg.Undo(SDDesReg); }

} // namespace vel
