#pragma once
// Actions: one command with its caption, state and handler, shared by the
// buttons and menu items linked to it; action lists hold them on a form.
#include "platform/vcl/Component.h"

namespace vel {

class TBasicAction;
class TCustomActionList;

// What a control or menu item linked to an action implements.
class IActionClient {
public:
    virtual ~IActionClient() = default;
    // CheckDefaults: take over only the values the client still has by default.
    virtual void ActionChange(TBasicAction *Sender, bool CheckDefaults) = 0;
};

// Links Client (a component) to an action in place of Current: registers for
// its changes and free notification, and takes over its values.
void LinkAction(TComponent *Client, IActionClient *Link, TBasicAction *&Current, TBasicAction *Value,
                bool CheckDefaults);

class TBasicAction : public TComponent {
    VEL_CLASS(TBasicAction, TComponent)

public:
    explicit TBasicAction(TComponent *AOwner) : TComponent(AOwner) {}
    ~TBasicAction() override;

    // Runs OnExecute; false when there is no handler.
    virtual bool Execute();
    // Runs OnUpdate; false when there is no handler.
    virtual bool Update();

    void RegisterChanges(IActionClient *Client);
    void UnRegisterChanges(IActionClient *Client);
    const QList<IActionClient *> &Clients() const { return FClients; }

    TMethod OnExecute, OnUpdate;

    void SetOnExecute(const TMethod &v);
    TMethod GetOnExecute() const { return OnExecute; }

protected:
    void Change();

private:
    QList<IActionClient *> FClients;
};

class TContainedAction : public TBasicAction {
    VEL_CLASS(TContainedAction, TBasicAction)

public:
    explicit TContainedAction(TComponent *AOwner) : TBasicAction(AOwner) {}
    ~TContainedAction() override;

    TCustomActionList *ActionList() const { return FActionList; }
    void SetActionList(TCustomActionList *v);
    QString Category() const { return FCategory; }
    void SetCategory(const QString &v) { FCategory = v; }
    int Index() const;
    void SetIndex(int v);

    bool HasParent() const override { return FActionList != nullptr; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;
    // A stream names no parent for an action: its list is the component it is read inside.
    void ReadState(TReader *Reader) override;
    bool Execute() override;

private:
    friend class TCustomActionList;
    TCustomActionList *FActionList = nullptr;
    QString FCategory;
};

class TCustomAction : public TContainedAction {
    VEL_CLASS(TCustomAction, TContainedAction)

public:
    explicit TCustomAction(TComponent *AOwner) : TContainedAction(AOwner) {}

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    QString Hint() const { return FHint; }
    void SetHint(const QString &v);
    quint16 ShortCut() const { return FShortCut; }
    void SetShortCut(quint16 v);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int v) { FHelpContext = v; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v) { FGroupIndex = v; }
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool v) { FAutoCheck = v; }

    // Updates first; runs only when the action is then enabled.
    bool Execute() override;

private:
    QString FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    QString FHint;
    quint16 FShortCut = 0;
    int FImageIndex = -1;
    int FHelpContext = 0;
    int FGroupIndex = 0;
    bool FAutoCheck = false;
};

class TAction : public TCustomAction {
    VEL_CLASS(TAction, TCustomAction)
public:
    explicit TAction(TComponent *AOwner) : TCustomAction(AOwner) {}
};

// The standard help action: opens the application's help file (Application.HelpFile) with the
// desktop's viewer for it; enabled only while the application has one. A handler of its own
// comes first: OnUpdate decides when it is enabled, OnExecute shows the help (and then the
// action stays enabled without a help file).
class THelpOnHelp : public TAction {
    VEL_CLASS(THelpOnHelp, TAction)
public:
    explicit THelpOnHelp(TComponent *AOwner) : TAction(AOwner) {}
    bool Update() override;
    bool Execute() override;
};

class TCustomActionList : public TComponent {
    VEL_CLASS(TCustomActionList, TComponent)

public:
    explicit TCustomActionList(TComponent *AOwner) : TComponent(AOwner) {}
    ~TCustomActionList() override;

    int ActionCount() const { return int(FActions.size()); }
    TContainedAction *Actions(int Index) const;
    const QList<TContainedAction *> &ActionItems() const { return FActions; }
    // Calls OnUpdate of every action (the idle-time refresh).
    void UpdateActions();

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, int Order) override;

    TMethod OnExecute, OnUpdate, OnChange;

protected:
    friend class TContainedAction;
    void AddAction(TContainedAction *Action);
    void RemoveAction(TContainedAction *Action);
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    QList<TContainedAction *> FActions;
};

class TActionList : public TCustomActionList {
    VEL_CLASS(TActionList, TCustomActionList)
public:
    explicit TActionList(TComponent *AOwner) : TCustomActionList(AOwner) {}
};

VEL_EVENT(TActionEvent, void(TBasicAction *Action, bool &Handled))

} // namespace vel
