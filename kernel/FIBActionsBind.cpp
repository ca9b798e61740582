// Script bindings of the data-set actions: the nineteen classes, the properties their
// bases keep unpublished, the data-set accessors (virtual), the grid edit dialog
// routine, the field list and the three event types.
#include "engine/registry/BindingUnit.h"
#include "kernel/FIBActions.h"
#include "kernel/KernelBindings.h"
#include "platform/cx/CxGrid.h"

namespace vel {
namespace {

// The function-local static is built on the first call and is the same object on every later one,
// so registering and unregistering work on one unit and nothing depends on the order in which
// other files' statics are constructed.
TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("FIBActions_imp"));
    return u;
}

// The script form: no dialog manager, so the built-in dialog shows.
int ShowDialogFromScript(TcxGridDBBandedTableView *View, QString Caption, QString OkCaption, QString CancelCaption)
{
    // Four arguments is all a script passes; the result is still 1 for confirmed and 2 for
    // cancelled.
    return ShowDBBandedTableViewDialog(View, Caption, OkCaption, CancelCaption, nullptr, datEdit);
}

// Owner becomes the collection's owner, which FreeFieldList reads back later. Naming an action
// here does not install the list in that action: its FieldsList() remains the list it already
// holds.
TFieldList *NewFieldList(TAction *Owner)
{
    return new TFieldList(Owner);
}

// A list a script made is the script's to free; an action's own list goes with its action.
void FreeFieldList(TFieldList *Self)
{
    // The cast yields null when the list has no owner or its owner is another kind of action, and
    // such a list goes straight to the delete.
    auto *action = dynamic_cast<TFIBDataSetAction *>(Self->GetOwner());
    // Ownership alone does not decide. A script may create a list with a data-set action as Owner,
    // and that list may be freed because its address differs from FieldsList(). Only the action's
    // own list raises, and it does so before the delete, so the action never keeps a dangling
    // pointer.
    if (action && action->FieldsList() == Self)
        throw EInvalidOperation(QStringLiteral("The field list of %1 is freed with its action").arg(action->Name()));
    delete Self;
}

} // namespace

void RegisterFIBActionsBindings()
{
    // The lambda receives the unit and records everything in it. The class references taken first
    // serve as the key under which each method and property below is filed.
    Unit().Initialize([](TBindingUnit &u) {
        const TClass rowBase = TFIBDataSetAction::StaticClass();
        const TClass docBase = TFIBMasterDetailAction::StaticClass();
        const TClass doc3Base = TFIBMasterDetailDetailAction::StaticClass();
        const TClass treeBase = TFIBTreeDataSetAction::StaticClass();
        const TClass fieldList = TFieldList::StaticClass();
        // The classes first: the unit then owns their records and takes them away again.
        u.Classes({rowBase, TFIBDataSetAddRoot::StaticClass(), TFIBDataSetAddSubRoot::StaticClass(),
                   TFIBDataSetAppend::StaticClass(), TFIBDataSetCancel::StaticClass(), TFIBDataSetDelete::StaticClass(),
                   TFIBDataSetEdit::StaticClass(), TFIBDataSetPost::StaticClass(), docBase,
                   TFIBMasterDetailApply::StaticClass(), TFIBMasterDetailCancel::StaticClass(), doc3Base,
                   TFIBMasterDetailPrint::StaticClass(), TFIBMasterDetailSubDetailApply::StaticClass(),
                   TFIBMasterDetailSubDetailCancel::StaticClass(), TFIBMasterDetailSubDetailPrint::StaticClass(),
                   treeBase, TFieldItem::StaticClass(), fieldList});

        // The wrapper is bound instead of the C++ routine, whose last two parameters have defaults
        // that a function pointer does not carry.
        u.Proc<&ShowDialogFromScript>(QStringLiteral("ShowDBBandedTableViewDialog"));
        u.Method<&TFIBDataSetAction::GetDataSet>(rowBase, QStringLiteral("GetDataSet"), bfVirtual);
        u.Method<&TFIBMasterDetailAction::GetDataSetMaster>(docBase, QStringLiteral("GetDataSetMaster"), bfVirtual);
        u.Method<&TFIBMasterDetailAction::GetDataSetSlave>(docBase, QStringLiteral("GetDataSetSlave"), bfVirtual);
        // The three-level class only inherits this accessor, so the pointer is the two-level
        // class's member. The class passed as first argument is what files the entry under the
        // three-level class as well.
        u.Method<&TFIBMasterDetailDetailAction::GetDataSetMaster>(doc3Base, QStringLiteral("GetDataSetMaster"), bfVirtual);
        u.Method<&TFIBMasterDetailDetailAction::GetDataSetSlave>(doc3Base, QStringLiteral("GetDataSetSlave"), bfVirtual);
        u.Method<&TFIBMasterDetailDetailAction::GetDataSetSubSlave>(doc3Base, QStringLiteral("GetDataSetSubSlave"),
                                                                    bfVirtual);
        u.Method<&TFIBTreeDataSetAction::GetDataSet>(treeBase, QStringLiteral("GetDataSet"), bfVirtual);
        // A plain function stands in for the constructor, since C++ cannot take a constructor's
        // address.
        u.ConstructorFn<&NewFieldList>(fieldList);
        // This is TFieldList's own Add, which hides the collection's and returns the new item
        // already typed as TFieldItem.
        u.Method<&TFieldList::Add>(fieldList, QStringLiteral("Add"));
        // Script calls to Free have to go through the ownership check, so a direct binding to the
        // destructor would let a script delete a list its action still uses.
        u.MethodFn<&FreeFieldList>(fieldList, QStringLiteral("Free"));

        // The Ask form takes Apply by reference, so a handler can change the flag its caller goes
        // on to read; the plain form carries only Sender.
        u.Event<TNotifyEventFBAsk>();
        u.Event<TNotifyEventFB>();
        u.Event<TNotifyEventForm>();

        u.Property<&TFIBDataSetAction::DataSource, &TFIBDataSetAction::SetDataSource>(rowBase, QStringLiteral("DataSource"));
        u.Property<&TFIBDataSetAction::GridView, &TFIBDataSetAction::SetGridView>(rowBase, QStringLiteral("GridView"));
        u.Property<&TFIBDataSetAction::ExecuteQuery, &TFIBDataSetAction::SetExecuteQuery>(rowBase,
                                                                                          QStringLiteral("ExecuteQuery"));
        // Writing copies the items: the list stays the action's own.
        u.Property<&TFIBDataSetAction::FieldsList, &TFIBDataSetAction::SetFieldsList>(rowBase, QStringLiteral("FieldsList"));
        u.Property<&TFIBDataSetAction::ShowGridDialogForm, &TFIBDataSetAction::SetShowGridDialogForm>(
            rowBase, QStringLiteral("ShowGridDialogForm"));
        u.Property<&TFIBMasterDetailAction::MasterDataSource, &TFIBMasterDetailAction::SetMasterDataSource>(
            docBase, QStringLiteral("MasterDataSource"));
        u.Property<&TFIBMasterDetailAction::SlaveDataSource, &TFIBMasterDetailAction::SetSlaveDataSource>(
            docBase, QStringLiteral("SlaveDataSource"));
        // Master and slave sources are filed again for the three-level class, as their accessors
        // were above; only SubSlaveDataSource is declared by that class itself.
        u.Property<&TFIBMasterDetailDetailAction::MasterDataSource, &TFIBMasterDetailDetailAction::SetMasterDataSource>(
            doc3Base, QStringLiteral("MasterDataSource"));
        u.Property<&TFIBMasterDetailDetailAction::SlaveDataSource, &TFIBMasterDetailDetailAction::SetSlaveDataSource>(
            doc3Base, QStringLiteral("SlaveDataSource"));
        u.Property<&TFIBMasterDetailDetailAction::SubSlaveDataSource, &TFIBMasterDetailDetailAction::SetSubSlaveDataSource>(
            doc3Base, QStringLiteral("SubSlaveDataSource"));
        u.Property<&TFIBTreeDataSetAction::DataSource, &TFIBTreeDataSetAction::SetDataSource>(treeBase,
                                                                                              QStringLiteral("DataSource"));
        u.Property<&TFIBTreeDataSetAction::KeyFieldName, &TFIBTreeDataSetAction::SetKeyFieldName>(
            treeBase, QStringLiteral("KeyFieldName"));
        u.Property<&TFIBTreeDataSetAction::ParentFieldName, &TFIBTreeDataSetAction::SetParentFieldName>(
            treeBase, QStringLiteral("ParentFieldName"));
        // Assigning to an element copies FieldName and MessageText into the item already there, so
        // the list keeps its item objects and its length.
        u.IndexedProperty<&TFieldList::GetItem, &TFieldList::SetItem>(fieldList, QStringLiteral("Items"), true);
    });
}

// Finalize must reach the unit that RegisterFIBActionsBindings filled, which the shared Unit()
// guarantees.
void UnregisterFIBActionsBindings()
{
    Unit().Finalize();
}

} // namespace vel
