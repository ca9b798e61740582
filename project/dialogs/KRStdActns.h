#pragma once
// TKRItemAction: an action that runs a project item named by its path (or a new instance of
// it), and its design-time registration with the property editor of ItemName.
#include "platform/forms/ActnList.h"

namespace vel {

class TProjectItem;

class TKRItemAction : public TCustomAction {
    VEL_CLASS(TKRItemAction, TCustomAction)

public:
    explicit TKRItemAction(TComponent *AOwner) : TCustomAction(AOwner) {}

    QString ItemName() const { return FItemName; }
    // A new name looks the target up again; a found target gives its caption to an
    // action without one.
    void SetItemName(const QString &Value);
    bool CreateNew() const { return FCreateNew; }
    void SetCreateNew(bool Value) { FCreateNew = Value; }

    // The action protocol: the target is looked up when none is known.
    virtual bool HandlesTarget(TObject *Target);
    virtual void UpdateTarget(TObject *Target);
    virtual void ExecuteTarget(TObject *Target);
    bool Execute() override;
    bool Update() override;

    // The item ItemName names in the action's project, without making a new instance;
    // nothing when there is no project or no such item.
    TProjectItem *FindTarget();
    TProjectItem *Target() const;

private:
    QString FItemName;
    bool FCreateNew = false;
    quint32 FTarget = 0; // the item's handle, so a freed item is never used
};

// The project the action looks its item up in: the root of the item whose form owns it,
// else the first open project.
TProjectItem *ActionProject(const TComponent *Action);

// The editor of ItemName: its dialog is the item browser, OK stores the chosen item's path.
class TItemNamePropertyEditor {
public:
    enum TAttribute { paDialog = 1 };
    static int Attributes() { return paDialog; }
    // True when a path was chosen and stored.
    static bool Edit(TKRItemAction *Action);
};

struct TRegisteredAction {
    QString Category;
    TClass ActionClass;
};
// Action classes the design-time package registered, with their categories.
const QList<TRegisteredAction> &RegisteredActions();
struct TRegisteredPropertyEditor {
    TClass ComponentClass;
    QString PropertyName;
    int Attributes;
    bool (*Edit)(TKRItemAction *);
};
const QList<TRegisteredPropertyEditor> &RegisteredPropertyEditors();

// The design-time registration entry: TKRItemAction (no palette icon) in the category
// "KR Project Actions", and the editor of its ItemName.
void Register();

} // namespace vel
