#pragma once
// What a project item needs of its script designer: the script component, the script text
// and language, the designed component and its stream, and the code designer's services.
// The item holds its designer only through this; the script designers of the engine plug
// in through SetItemDesignerFactory.
#include "platform/vcl/Component.h"
#include <QByteArray>
#include <functional>
#include <memory>

namespace vel {

class TDCScripter;
class TFormDesigner;

class TItemScriptDesigner {
public:
    virtual ~TItemScriptDesigner() = default;

    virtual TDCScripter *Scripter() const = 0;
    virtual QString Language() const = 0;
    virtual void SetLanguage(const QString &Name) = 0;
    // The script text, lines joined by CR LF.
    virtual QString ScriptText() const = 0;
    virtual void SetScriptText(const QString &Text) = 0;

    // The designed component (not owned by the designer).
    virtual TComponent *Root() const = 0;
    virtual void SetRoot(TComponent *Root) = 0;
    virtual bool Active() const = 0;
    virtual void SetActive(bool Value) = 0;
    // The form designer while active (nullptr otherwise, or for a designer without one).
    virtual TFormDesigner *FormDesigner() const { return nullptr; }
    // A read-only designer refuses edits (a debugged item).
    virtual void SetReadOnly(bool Value) {}
    // Called when the designed component changes.
    std::function<void()> OnChange;
    // Gives a fresh ancestor to write the designed component against (may be empty).
    std::function<TComponent *()> OnGetAncestor;

    // The designed component as a binary component stream, against the ancestor.
    virtual QByteArray WriteRoot() = 0;
    // A new component of ComponentClass read from a binary component stream; raises when
    // the stream cannot be read (nothing is left behind then).
    virtual TComponent *CreateFromStream(const QByteArray &Data, TClass ComponentClass, bool ForDesign) = 0;
    // Another module whose components the designed one may reference.
    virtual void AddUsedModule(TComponent *Module) = 0;
    // The procedure a design-time event id stands for (empty when unknown).
    virtual QString EventNameByID(int ID) const = 0;
    // Called when the user closes the designed form.
    std::function<void()> OnCloseForm;
    // The designer asks for the script to be shown at a 0-based column and line (a method
    // it made or found for an event): whoever edits the script shows it there.
    std::function<void(int Column, int Line)> OnShowSource;
    // A name for a component that the designed form accepts: Name, else a unique variant.
    virtual QString UniqueComponentName(const QString &Name) = 0;

    // Code designer of the language; false when the language has none.
    virtual bool HasCodeDesigner() const = 0;
    virtual QString LineCommentPrefix() const = 0;
    // The language's new-module text for ModuleName (empty for the script languages).
    virtual QString ModuleTemplate(const QString &ModuleName) = 0;
    virtual void RenameModule(const QString &OldName, const QString &NewName) = 0;
    // Renames the code's references to Component (called before the component is renamed).
    virtual void RenameComponent(TComponent *Component, const QString &NewName) = 0;
};

using TItemDesignerFactory = std::function<std::unique_ptr<TItemScriptDesigner>()>;
// Installs the factory items make their designers with; an empty one restores the engine's
// script designer.
void SetItemDesignerFactory(TItemDesignerFactory Factory);
// In the environment items are read to be designed, never run: their components are read in the
// designing state (no database connects, no timer ticks). The loader leaves it off.
void SetItemsReadForDesign(bool Value);
bool ItemsReadForDesign();
std::unique_ptr<TItemScriptDesigner> CreateItemDesigner();

} // namespace vel
