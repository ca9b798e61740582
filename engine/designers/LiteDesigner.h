#pragma once
// TCustomLiteDesigner: a small form designer of our own. It holds the designed
// component (a form or data module), a scripter and a code designer, writes
// and reads the designed component through component streams, and has an
// active state. Handlers for events are made, renamed and deleted through the
// scripter. It presents nothing itself; a host shows what it designs.
#include "engine/designers/CodeDesigner.h"
#include "platform/designer/FormDesigner.h"
#include <QHash>
#include <QIODevice>
#include <QPointer>
#include <functional>
#include <memory>

namespace vel {

class TDCSimpleScripter;

// (Sender, var Ancestor): the ancestor the designed component is written against.
VEL_EVENT(TGetAncestorEvent, void(TObject *Sender, TComponent *&Ancestor))

// What the designer knows besides the designed component: modules whose
// components may be referenced, unique names, and the names of handlers by
// their design-time event id.
class TLiteFormDesigner {
public:
    void AddUsedModule(TComponent *Module);
    void RemoveUsedModule(TComponent *Module);
    void ClearUsedModules() { FUsedModules.clear(); }
    QList<TComponent *> UsedModules() const;

    // Name, or Name followed by the first number that no component of Root
    // (nor Root itself) uses yet; names compare without regard to case.
    static QString UniqueName(TComponent *Root, const QString &Name);

    // The id of a handler name (one id per name), and back (empty when unknown).
    int EventID(const QString &ProcName);
    QString EventNameByID(int ID) const { return FEventNames.value(ID); }

private:
    QList<QPointer<TComponent>> FUsedModules;
    QHash<int, QString> FEventNames;
    int FNextEventID = 1;
};

class TCustomLiteDesigner : public TComponent, public TDesignerHooks {
    VEL_CLASS(TCustomLiteDesigner, TComponent)
public:
    explicit TCustomLiteDesigner(TComponent *AOwner);
    ~TCustomLiteDesigner() override;

    TComponent *DesignedComponent() const { return FDesignedComponent; }
    virtual void SetDesignedComponent(TComponent *Value);
    // The component whose code the code designer edits (the designed one).
    TComponent *RealDesignedComponent() const { return FDesignedComponent; }

    bool Active() const { return FActive; }
    // Activating opens the form designer over the designed component (and, where a host
    // installed one, its windows); deactivating closes them.
    virtual void SetActive(bool Value);
    // The form designer while active, else nullptr.
    TFormDesigner *Surface() const { return FSurface.get(); }
    // Read-only designers refuse edits (a debugged item).
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);

    // The slots: not owned by the slot; whoever makes them frees them.
    TDCSimpleScripter *Scripter() const { return FScripter; }
    void SetFormScripter(TDCSimpleScripter *Value) { FScripter = Value; }
    TCodeDesigner *CodeDesigner() const { return FCodeDesigner; }
    void SetCodeDesigner(TCodeDesigner *Value);

    bool UseGlobalOptions() const { return FUseGlobalOptions; }
    void SetUseGlobalOptions(bool Value) { FUseGlobalOptions = Value; }
    bool UseAncestor() const { return FUseAncestor; }
    void SetUseAncestor(bool Value) { FUseAncestor = Value; }
    bool ShowPalette() const { return FShowPalette; }
    void SetShowPalette(bool Value) { FShowPalette = Value; }
    bool ShowInspector() const { return FShowInspector; }
    void SetShowInspector(bool Value) { FShowInspector = Value; }
    bool ShowAlignPalette() const { return FShowAlignPalette; }
    void SetShowAlignPalette(bool Value) { FShowAlignPalette = Value; }
    bool SnapToGrid() const { return FSnapToGrid; }
    void SetSnapToGrid(bool Value);

    TMethod OnChange;       // TNotifyEvent: the designed component was changed
    TMethod OnCloseForm;    // TNotifyEvent: the user closed the designed form
    TMethod OnGetAncestor;  // TGetAncestorEvent

    TLiteFormDesigner &FormDesigner() { return FFormDesigner; }
    // Tells OnChange that the designed component changed.
    void Modified();
    void CloseForm();

    // Reads a new component of ComponentClass (no owner) from Stream and makes it
    // the designed component. Raises what the reader raises; nothing is kept then.
    // ForDesign: the component and all it owns are read in the designing state.
    TComponent *CreateFromStream(QIODevice &Stream, TClass ComponentClass, bool ForDesign = false);
    // Writes the designed component; against OnGetAncestor's ancestor when
    // UseAncestor is on and one is given (the ancestor is freed afterwards).
    void SaveToStream(QIODevice &Stream);

    // Handler edits: the code designer writes (or shows) the routine, the
    // scripter keeps the binding.
    void CreateEventHandler(TComponent *Component, const QString &EventName, const QString &ProcName) override;
    void RenameEventHandler(const QString &OldName, const QString &NewName) override;
    void EventHandlerDeleted(const QString &ProcName);
    // Deletes the handlers in the code that have no body, and the events naming them.
    void DeleteEmptyEvents();

    // The form designer's hooks: the code designer and the scripter.
    QStringList CompatibleMethods(TComponent *Component, const QString &EventName) override;
    void ComponentRenamed(TComponent *Component, const QString &NewName) override;
    void DesignModified() override { Modified(); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void OpenSurface();
    // Clears every event of the designed component and its components that names ProcName.
    void ClearHandlers(const QString &ProcName);

    TComponent *FDesignedComponent = nullptr;
    TDCSimpleScripter *FScripter = nullptr;
    TCodeDesigner *FCodeDesigner = nullptr;
    bool FActive = false;
    bool FUseGlobalOptions = false;
    bool FUseAncestor = false;
    bool FShowPalette = true;
    bool FShowInspector = true;
    bool FShowAlignPalette = true;
    bool FSnapToGrid = true;
    TLiteFormDesigner FFormDesigner;
    std::unique_ptr<TFormDesigner> FSurface;
    std::unique_ptr<QObject> FWindows;
    bool FReadOnly = false;
};

// What shows an active designer on a desktop: given the form designer, makes its windows
// (owned by the caller, freed on deactivation). None installed: the designer stays headless.
using TDesignerWindowFactory = std::function<QObject *(TCustomLiteDesigner *Designer)>;
void SetDesignerWindowFactory(TDesignerWindowFactory Factory);
// The desktop's factory: the form, the object inspector, the component and the alignment
// palettes of platform/designer, shown on activation.
void InstallDesignerWindows();

// The form designer as a component a host drops on a form.
class TVevorDesigner : public TCustomLiteDesigner {
    VEL_CLASS(TVevorDesigner, TCustomLiteDesigner)
public:
    using TCustomLiteDesigner::TCustomLiteDesigner;
};

} // namespace vel
