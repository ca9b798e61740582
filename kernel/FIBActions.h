#pragma once
// Ready-made actions over Firebird data sets: post, cancel, delete, append and edit a
// row (optionally through a grid view showing the same data), add a root or a child
// node of a tree table, and apply, cancel or print a two- or three-level document.
// Each commits or rolls back the update transaction itself, asks before deleting,
// reports failures in one message box and lets scripts veto it (OnBeforeExecuteAsk).
#include "kernel/GridEditDlg.h"
#include "kernel/TargetAction.h"
#include "platform/db/DataSource.h"
#include "platform/db/FIBDataSet.h"
#include "platform/db/FIBQuery.h"
#include "platform/forms/ActnList.h"
#include "platform/vcl/Collection.h"
#include "platform/vcl/Events.h"

namespace vel {

class TcxCustomGridView;
class TcxGridDBBandedTableView;

VEL_EVENT(TNotifyEventFB, void(TObject *Sender))
VEL_EVENT(TNotifyEventFBAsk, void(TObject *Sender, bool &Apply))
VEL_EVENT(TNotifyEventForm, void(TObject *Sender, TObject *ObjValue1, TObject *ObjValue2, TObject *ObjValue3,
                                 Variant Value1, Variant Value2, Variant Value3, Variant Value4, Variant Value5,
                                 Variant Value6, Variant Value7))

// The actions' texts in the user's language (Russian, Ukrainian, else English); "" for an unknown key.
QString GetLangRes(const QString &Key);

// The grid edit dialog: without a manager the built-in one, else the manager's
// ShowGridDialog with Kind. 1 confirmed, 2 cancelled.
int ShowDBBandedTableViewDialog(TcxGridDBBandedTableView *View, const QString &Caption, const QString &OkCaption,
                                const QString &CancelCaption, TActionsDlgMng *ActionsDlgMng = nullptr,
                                TDialogActionType Kind = datEdit);

// One required master field: the warning shown when it is empty.
class TFieldItem : public TCollectionItem {
    VEL_CLASS(TFieldItem, TCollectionItem)
public:
    explicit TFieldItem(TCollection *Collection) : TCollectionItem(Collection) {}
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &v) { FFieldName = v; }
    QString MessageText() const { return FMessageText; }
    void SetMessageText(const QString &v) { FMessageText = v; }
    void Assign(TPersistent *Source) override;

private:
    QString FFieldName, FMessageText;
};

class TFieldList : public TOwnedCollection {
    VEL_CLASS(TFieldList, TOwnedCollection)
public:
    explicit TFieldList(TAction *AOwner) : TOwnedCollection(AOwner, TFieldItem::StaticClass()) {}
    TFieldItem *Add() { return static_cast<TFieldItem *>(TCollection::Add()); }
    // The list's index error for an index outside it.
    TFieldItem *GetItem(int Index) const;
    // Copies FieldName and MessageText of Value into the item at Index.
    void SetItem(int Index, TFieldItem *Value);
};

// What every data-set action shares: the action framework's target operations, driven
// by Update and Execute with the action's own data source (or the focused control's) as
// the target. No class of its own for streams and scripts: the four bases descend from
// TAction there.
class TFIBActionFrame : public TTargetAction<TAction> {
public:
    explicit TFIBActionFrame(TComponent *AOwner) : TTargetAction(AOwner) {}

    TMethod OnBeforeExecuteAsk, OnBeforeExecute, OnAfterExecute;

protected:
    // The common start of ExecuteTarget: the flag after the before-events.
    bool BeforeEvents();
    void SetSource(TDataSource *&Field, TDataSource *Value);
    void ClearOnRemove(TComponent *AComponent, TOperation Operation, std::initializer_list<TComponent **> Fields);
};

class TFIBDataSetAction : public TFIBActionFrame {
    VEL_CLASS(TFIBDataSetAction, TAction)
public:
    explicit TFIBDataSetAction(TComponent *AOwner);
    ~TFIBDataSetAction() override;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value) { SetSource(FDataSource, Value); }
    TcxCustomGridView *GridView() const { return FGridView; }
    void SetGridView(TcxCustomGridView *Value);
    TpFIBQuery *ExecuteQuery() const { return FExecuteQuery; }
    void SetExecuteQuery(TpFIBQuery *Value);
    TFieldList *FieldsList() const { return FFieldsList; }
    // Copies the items: the list stays the action's own.
    void SetFieldsList(TFieldList *Value) { FFieldsList->Assign(Value); }
    bool ShowGridDialogForm() const { return FShowGridDialogForm; }
    void SetShowGridDialogForm(bool v) { FShowGridDialogForm = v; }
    TActionsDlgMng *ActionsDlgMng() const { return FActionsDlgMng; }
    void SetActionsDlgMng(TActionsDlgMng *Value);

    virtual TpFIBDataSet *GetDataSet(TObject *Target);
    bool HandlesTarget(TObject *Target) override;

    TMethod OnAfterExecuteAsk;

protected:
    TObject *DefaultTarget() const override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // OnAfterExecuteAsk then OnAfterExecute.
    void AfterEvents(bool &Apply);
    // The query in place of the action's own work (Post, Cancel, Delete, Append).
    void ExecuteQueryBranch(bool &Apply);
    bool GridDriven() const;
    // Append and Edit: the grid edit dialog, then post or cancel.
    void GridDialog(TpFIBDataSet *DataSet, const QString &CaptionKey, TDialogActionType Kind);

private:
    TDataSource *FDataSource = nullptr;
    TcxCustomGridView *FGridView = nullptr;
    TpFIBQuery *FExecuteQuery = nullptr;
    TFieldList *FFieldsList;
    bool FShowGridDialogForm = false;
    TActionsDlgMng *FActionsDlgMng = nullptr;
};

#define VEL_FIB_ACTION(Name, Base)                                                \
    class Name : public Base {                                                    \
        VEL_CLASS(Name, Base)                                                     \
    public:                                                                       \
        explicit Name(TComponent *AOwner) : Base(AOwner) {}                       \
        void UpdateTarget(TObject *Target) override;                              \
        void ExecuteTarget(TObject *Target) override;                             \
    };

VEL_FIB_ACTION(TFIBDataSetPost, TFIBDataSetAction)
VEL_FIB_ACTION(TFIBDataSetCancel, TFIBDataSetAction)
VEL_FIB_ACTION(TFIBDataSetDelete, TFIBDataSetAction)
VEL_FIB_ACTION(TFIBDataSetAppend, TFIBDataSetAction)
VEL_FIB_ACTION(TFIBDataSetEdit, TFIBDataSetAction)

class TFIBTreeDataSetAction : public TFIBActionFrame {
    VEL_CLASS(TFIBTreeDataSetAction, TAction)
public:
    explicit TFIBTreeDataSetAction(TComponent *AOwner) : TFIBActionFrame(AOwner) {}
    ~TFIBTreeDataSetAction() override;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value) { SetSource(FDataSource, Value); }
    QString KeyFieldName() const { return FKeyFieldName; }
    void SetKeyFieldName(const QString &v) { FKeyFieldName = v; }
    QString ParentFieldName() const { return FParentFieldName; }
    void SetParentFieldName(const QString &v) { FParentFieldName = v; }

    virtual TpFIBDataSet *GetDataSet(TObject *Target);
    bool HandlesTarget(TObject *Target) override;

protected:
    TObject *DefaultTarget() const override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // The data set when it has both named fields.
    TpFIBDataSet *TreeDataSet(TObject *Target);

private:
    TDataSource *FDataSource = nullptr;
    QString FKeyFieldName, FParentFieldName;
};

VEL_FIB_ACTION(TFIBDataSetAddRoot, TFIBTreeDataSetAction)
VEL_FIB_ACTION(TFIBDataSetAddSubRoot, TFIBTreeDataSetAction)

class TFIBMasterDetailAction : public TFIBActionFrame {
    VEL_CLASS(TFIBMasterDetailAction, TAction)
public:
    explicit TFIBMasterDetailAction(TComponent *AOwner) : TFIBActionFrame(AOwner) {}
    ~TFIBMasterDetailAction() override;

    TDataSource *MasterDataSource() const { return FMasterDataSource; }
    void SetMasterDataSource(TDataSource *Value) { SetSource(FMasterDataSource, Value); }
    TDataSource *SlaveDataSource() const { return FSlaveDataSource; }
    void SetSlaveDataSource(TDataSource *Value) { SetSource(FSlaveDataSource, Value); }

    virtual TpFIBDataSet *GetDataSetMaster(TObject *Target);
    virtual TpFIBDataSet *GetDataSetSlave(TObject *Target);
    bool HandlesTarget(TObject *Target) override;

protected:
    TObject *DefaultTarget() const override { return FMasterDataSource; }
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // The document's data sets, master first.
    virtual QList<TpFIBDataSet *> Levels();

private:
    TDataSource *FMasterDataSource = nullptr;
    TDataSource *FSlaveDataSource = nullptr;
};

class TFIBMasterDetailDetailAction : public TFIBMasterDetailAction {
    VEL_CLASS(TFIBMasterDetailDetailAction, TFIBMasterDetailAction)
public:
    explicit TFIBMasterDetailDetailAction(TComponent *AOwner) : TFIBMasterDetailAction(AOwner) {}
    ~TFIBMasterDetailDetailAction() override;

    TDataSource *SubSlaveDataSource() const { return FSubSlaveDataSource; }
    void SetSubSlaveDataSource(TDataSource *Value) { SetSource(FSubSlaveDataSource, Value); }

    virtual TpFIBDataSet *GetDataSetSubSlave(TObject *Target);
    bool HandlesTarget(TObject *Target) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    QList<TpFIBDataSet *> Levels() override;

private:
    TDataSource *FSubSlaveDataSource = nullptr;
};

VEL_FIB_ACTION(TFIBMasterDetailApply, TFIBMasterDetailAction)
VEL_FIB_ACTION(TFIBMasterDetailCancel, TFIBMasterDetailAction)
VEL_FIB_ACTION(TFIBMasterDetailPrint, TFIBMasterDetailAction)
VEL_FIB_ACTION(TFIBMasterDetailSubDetailApply, TFIBMasterDetailDetailAction)
VEL_FIB_ACTION(TFIBMasterDetailSubDetailCancel, TFIBMasterDetailDetailAction)
VEL_FIB_ACTION(TFIBMasterDetailSubDetailPrint, TFIBMasterDetailDetailAction)
#undef VEL_FIB_ACTION

// The thirteen actions, in the order of their palette category.
QList<TClass> FIBActionClasses();
// The classes of this unit and of the grid edit dialog, for streams.
void RegisterFIBActionClasses();

} // namespace vel
