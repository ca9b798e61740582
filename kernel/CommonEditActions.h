#pragma once
// One set of edit commands (copy, cut, paste, select all, delete, undo, redo) for
// whatever has the focus: a plain edit control, a control that implements
// IClipboard, or a form whose designer implements it. TScreenManager remembers the
// last active application form, so the commands find their target while a tool
// window or a menu has the focus.
#include "kernel/TargetAction.h"
#include "platform/com/Unknown.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/Forms.h"
#include <functional>

namespace vel {

class TCustomEdit;

// The edit interface of controls and windows. CanCopy answers for copy and cut;
// Clear deletes the selection.
struct IClipboard : IUnknown {
    static constexpr TGUID IID = MakeGUID("{16CAA0C0-2CE8-11D4-BFF6-000001137506}");
    virtual bool CanRedo() = 0;
    virtual bool CanUndo() = 0;
    virtual bool CanCopy() = 0;
    virtual bool CanPaste() = 0;
    virtual bool CanClear() = 0;
    virtual bool CanSelectAll() = 0;
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    virtual void Paste() = 0;
    virtual void Clear() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void SelectAll() = 0;
};
inline constexpr TGUID IID_IClipboard = IClipboard::IID;

// The edit interface of a form's designer, when it has one that implements it.
// The form designer installs the lookup; without one no form has a designer.
using TFormDesignerClipboard = std::function<IClipboard *(TCustomForm *Form)>;
void SetFormDesignerClipboard(TFormDesignerClipboard Lookup);

VEL_ENUM(TCommonEditKind, ekNone, ekEdit, ekInterface, ekDesigner)

class TCommonEditAction : public TTargetAction<TAction> {
    VEL_CLASS(TCommonEditAction, TAction)

public:
    explicit TCommonEditAction(TComponent *AOwner) : TTargetAction(AOwner) {}
    ~TCommonEditAction() override;

    // The target itself, else the screen manager's active control, else its active form.
    bool HandlesTarget(TObject *Target) override;
    void UpdateTarget(TObject *Target) override {}
    void ExecuteTarget(TObject *Target) override {}

    TWinControl *Control() const { return FControl; }
    TCommonEditKind Kind() const { return FKind; }
    // Computes the kind from the control.
    void SetControl(TWinControl *Value);

    // The edit interface of an interface or designer kind; the edit of an edit kind.
    IClipboard *Clipboard() const;
    TCustomEdit *Edit() const;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    bool CanHandle(TObject *Object);
    // The focused control: with no handler of their own, Update and Execute work on it.
    TObject *DefaultTarget() const override;
    TWinControl *FControl = nullptr;
    TCommonEditKind FKind = ekNone;
};

#define VEL_COMMON_EDIT_ACTION(Name)                                  \
    class Name : public TCommonEditAction {                                      \
        VEL_CLASS(Name, TCommonEditAction)                                       \
    public:                                                                      \
        explicit Name(TComponent *AOwner) : TCommonEditAction(AOwner) {}         \
        void ExecuteTarget(TObject *Target) override;                            \
        void UpdateTarget(TObject *Target) override;                             \
    };

VEL_COMMON_EDIT_ACTION(TCommonEditCopy)
VEL_COMMON_EDIT_ACTION(TCommonEditCut)
VEL_COMMON_EDIT_ACTION(TCommonEditPaste)
VEL_COMMON_EDIT_ACTION(TCommonEditSelectAll)
VEL_COMMON_EDIT_ACTION(TCommonEditUndo)
VEL_COMMON_EDIT_ACTION(TCommonEditDelete)
VEL_COMMON_EDIT_ACTION(TCommonEditRedo)
#undef VEL_COMMON_EDIT_ACTION

// Accepts any target while the screen manager has an active control, and remembers it.
class TCustomContextAction : public TAction {
    VEL_CLASS(TCustomContextAction, TAction)

public:
    explicit TCustomContextAction(TComponent *AOwner) : TAction(AOwner) {}
    ~TCustomContextAction() override;
    virtual bool HandlesTarget(TObject *Target);
    TWinControl *Control() const { return FControl; }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TWinControl *FControl = nullptr;
};

class TScreenManager : public TComponent {
    VEL_CLASS(TScreenManager, TComponent)

public:
    // Installs itself as the screen's active-form-change handler (not inside the design tool).
    explicit TScreenManager(TComponent *AOwner);
    ~TScreenManager() override;

    // The remembered form when it is set and visible (or being designed), else the main form.
    TCustomForm *GetActiveForm() const;
    TWinControl *GetActiveControl() const;
    TCustomForm *RememberedForm() const { return FActiveForm; }
    // The screen's active form changed.
    void ActiveFormChange(TObject *Sender);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void SetActiveForm(TCustomForm *Form);
    TCustomForm *FActiveForm = nullptr;
    QPointer<TComponent> FInstalledOn;  // the screen whose handler it is
};

// The process's screen manager, made on first use while the application object lives.
TScreenManager *ScreenManager();

// A base for tool windows: the screen manager does not remember them.
class TToolForm : public TForm {
    VEL_CLASS(TToolForm, TForm)

public:
    explicit TToolForm(TComponent *AOwner) : TForm(AOwner) {}
    TModalResult ShowModal() override;
    bool InModal() const { return FModal; }
    // The control that was active in the application when this window was activated.
    TWinControl *LastActiveControl() const { return FLastActiveControl; }
    // Places the form at X, Y, kept on the desktop.
    void AdjustPosition(int X, int Y);

protected:
    void Activate() override;

private:
    bool FModal = false;
    QPointer<TWinControl> FLastActiveControl;
};

// The classes of the common edit actions, for streams and the palette.
void RegisterCommonEditActions();

} // namespace vel
