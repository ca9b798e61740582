// The ready-made Firebird data-set actions: row post, cancel, delete, append and edit, tree roots
// and children, document apply, cancel and print.
#include "kernel/FIBActions.h"
#include "kernel/KREnvironment.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxGridDataController.h"
#include "platform/forms/Screen.h"
#include "platform/rtl/DroppedError.h"
#include "platform/vcl/Boundary.h"
#include "platform/vcl/ClassRegistry.h"
#include <QScopeGuard>

namespace vel {

// ------------------------------------------------------------------ published

namespace {

// The row actions' common list: Post and Cancel publish it whole, Delete without ActionsDlgMng.
template <class C> void PublishRowAction(TClassBuilder<C> &p, bool WithDialogManager)
{
    p.Property("DataSource", &C::DataSource, &C::SetDataSource);
    p.template Event<TNotifyEventFBAsk>("OnAfterExecuteAsk", &C::OnAfterExecuteAsk);
    p.template Event<TNotifyEventFBAsk>("OnBeforeExecuteAsk", &C::OnBeforeExecuteAsk);
    p.template Event<TNotifyEventFB>("OnAfterExecute", &C::OnAfterExecute);
    p.template Event<TNotifyEventFB>("OnBeforeExecute", &C::OnBeforeExecute);
    if (WithDialogManager)
        p.Property("ActionsDlgMng", &C::ActionsDlgMng, &C::SetActionsDlgMng);
    p.Property("GridView", &C::GridView, &C::SetGridView);
    p.Property("ExecuteQuery", &C::ExecuteQuery, &C::SetExecuteQuery);
}

// OnAfterExecute is a plain TNotifyEvent here and in the document actions, while the row actions
// publish it as TNotifyEventFB, so handlers are not interchangeable between them.
template <class C> void PublishTreeAction(TClassBuilder<C> &p)
{
    p.Property("DataSource", &C::DataSource, &C::SetDataSource);
    p.template Event<TNotifyEvent>("OnAfterExecute", &C::OnAfterExecute);
    p.template Event<TNotifyEventFBAsk>("OnBeforeExecuteAsk", &C::OnBeforeExecuteAsk);
    p.template Event<TNotifyEventFB>("OnBeforeExecute", &C::OnBeforeExecute);
    p.Property("KeyFieldName", &C::KeyFieldName, &C::SetKeyFieldName);
    p.Property("ParentFieldName", &C::ParentFieldName, &C::SetParentFieldName);
}

template <class C> void PublishDocumentAction(TClassBuilder<C> &p)
{
    p.Property("MasterDataSource", &C::MasterDataSource, &C::SetMasterDataSource);
    p.Property("SlaveDataSource", &C::SlaveDataSource, &C::SetSlaveDataSource);
    // Only the three-level actions have a third data source. The test must be made at compile
    // time, since the member pointers would not compile for a two-level class.
    if constexpr (std::is_base_of_v<TFIBMasterDetailDetailAction, C>)
        p.Property("SubSlaveDataSource", &C::SubSlaveDataSource, &C::SetSubSlaveDataSource);
    p.template Event<TNotifyEvent>("OnAfterExecute", &C::OnAfterExecute);
    p.template Event<TNotifyEventFBAsk>("OnBeforeExecuteAsk", &C::OnBeforeExecuteAsk);
    p.template Event<TNotifyEventFB>("OnBeforeExecute", &C::OnBeforeExecute);
}

} // namespace

VEL_PUBLISHED(TFieldItem)
{
    p.Property("FieldName", &TFieldItem::FieldName, &TFieldItem::SetFieldName);
    p.Property("MessageText", &TFieldItem::MessageText, &TFieldItem::SetMessageText);
}
VEL_PUBLISHED(TFieldList) {}
VEL_PUBLISHED(TFIBDataSetAction) {}
VEL_PUBLISHED(TFIBDataSetPost) { PublishRowAction(p, true); }
VEL_PUBLISHED(TFIBDataSetCancel) { PublishRowAction(p, true); }
VEL_PUBLISHED(TFIBDataSetDelete) { PublishRowAction(p, false); }
// The field list is created by the common base of the row actions, but only Append publishes it,
// as only Append checks it.
VEL_PUBLISHED(TFIBDataSetAppend)
{
    PublishRowAction(p, true);
    p.Property("FieldsList", &TFIBDataSetAppend::FieldsList, &TFIBDataSetAppend::SetFieldsList);
    p.Property("ShowGridDialogForm", &TFIBDataSetAppend::ShowGridDialogForm, &TFIBDataSetAppend::SetShowGridDialogForm)
        .Default(false);
}
VEL_PUBLISHED(TFIBDataSetEdit)
{
    PublishRowAction(p, true);
    p.Property("ShowGridDialogForm", &TFIBDataSetEdit::ShowGridDialogForm, &TFIBDataSetEdit::SetShowGridDialogForm)
        .Default(false);
}
VEL_PUBLISHED(TFIBTreeDataSetAction) {}
VEL_PUBLISHED(TFIBDataSetAddRoot) { PublishTreeAction(p); }
VEL_PUBLISHED(TFIBDataSetAddSubRoot) { PublishTreeAction(p); }
VEL_PUBLISHED(TFIBMasterDetailAction) {}
VEL_PUBLISHED(TFIBMasterDetailDetailAction) {}
VEL_PUBLISHED(TFIBMasterDetailApply) { PublishDocumentAction(p); }
VEL_PUBLISHED(TFIBMasterDetailCancel) { PublishDocumentAction(p); }
VEL_PUBLISHED(TFIBMasterDetailPrint) { PublishDocumentAction(p); }
VEL_PUBLISHED(TFIBMasterDetailSubDetailApply) { PublishDocumentAction(p); }
VEL_PUBLISHED(TFIBMasterDetailSubDetailCancel) { PublishDocumentAction(p); }
VEL_PUBLISHED(TFIBMasterDetailSubDetailPrint) { PublishDocumentAction(p); }

// One list serves both the class registry below and the "FIBDataset" category registered by
// Fibactions::Register, so an action added here reaches both. The base classes that publish
// nothing are left out.
QList<TClass> FIBActionClasses()
{
    return {TFIBMasterDetailApply::StaticClass(),          TFIBMasterDetailCancel::StaticClass(),
            TFIBMasterDetailPrint::StaticClass(),          TFIBMasterDetailSubDetailApply::StaticClass(),
            TFIBMasterDetailSubDetailCancel::StaticClass(), TFIBMasterDetailSubDetailPrint::StaticClass(),
            TFIBDataSetPost::StaticClass(),                TFIBDataSetCancel::StaticClass(),
            TFIBDataSetDelete::StaticClass(),              TFIBDataSetAppend::StaticClass(),
            TFIBDataSetEdit::StaticClass(),                TFIBDataSetAddRoot::StaticClass(),
            TFIBDataSetAddSubRoot::StaticClass()};
}

// Adds the helper classes to the actions: they are not actions themselves and so must stay out of
// FIBActionClasses, whose result is also registered as actions.
void RegisterFIBActionClasses()
{
    for (TClass cls : FIBActionClasses())
        RegisterClass(cls);
    RegisterClasses<TFieldItem, TFieldList, TActionsDlgMng, TfrmGridEditDlg>();
}

// ------------------------------------------------------------------ texts and boxes

namespace {

struct TLangText {
    const char *Key, *Russian, *Ukrainian, *English;
};
// Looked up by GetLangRes. A "%s" in a text is filled in by FormatS, so a translation has to keep
// it, or the row name or server message is not shown.
const TLangText kTexts[] = {
    {"SOK", "Сохранить", "Зберегти", "Save"},
    {"SCancel", "Отмена", "Скасувати", "Cancel"},
    {"SEdit", "Правка", "Редагування", "Edit"},
    {"SAppend", "Новый", "Новий", "New"},
    {"SDelete", "Удалить", "Вилучити", "Delete"},
    {"SDeleteAsk", "Удалить строку %s? Вы уверены?", "Вилучити рядок %s? Ви впевнені?", "Delete row %s? Are you sure?"},
    {"SDeleteAskSelect", "Удалить выделенные строки? Вы уверены?", "Вилучити відмічені рядки? Ви впевнені?",
     "Delete selected rows? Are you sure?"},
    {"SError", "Ошибка! Сообщение сервера %s", "Помилка! Повідомлення сервера %s", "Error! Server message %s"},
};

// The text's first "%s" replaced by Value as it stands: a value is never read as a format.
QString FormatS(const QString &Text, const QString &Value)
{
    // The value is inserted and not searched again. In "Delete row %s? Are you sure?" the mark is
    // at 11, so the value goes between the first 11 characters and the text from 13 on; a value of
    // "50%s" stays "50%s".
    const qsizetype at = Text.indexOf(QLatin1String("%s"));
    return at < 0 ? Text : Text.left(at) + Value + Text.mid(at + 2);
}

void ErrorBox(const QString &Message)
{
    PMessageDlg(FormatS(GetLangRes(QStringLiteral("SError")), Message), mtError, {mbOK}, 0, {});
}

bool AskYes(const QString &Text)
{
    // Any answer other than Yes counts as a refusal.
    return PMessageDlg(Text, mtConfirmation, {mbYes, mbNo}, 0, {}) == mrYes;
}

// Work inside the error handler: an error goes to OnError (the error box by default).
void Guarded(const std::function<void()> &Work, const std::function<void(const QString &)> &OnError = ErrorBox)
{
    // An exception skips the rest of Work, which is why callers put their after-events last: these
    // run only on success. Exceptions not derived from std::exception pass through, as does one
    // thrown by OnError itself.
    try {
        Work();
    } catch (const std::exception &e) {
        OnError(ExceptionText(e));
    }
}

// Falls back to the data set's main transaction when it has no separate one for updates. The
// result can be null, which the two helpers below accept.
TpFIBTransaction *UpdateTransactionOf(TpFIBDataSet *DataSet)
{
    return DataSet->UpdateTransaction() ? DataSet->UpdateTransaction() : DataSet->Transaction();
}

void CommitIfActive(TpFIBTransaction *Transaction)
{
    if (Transaction && Transaction->InTransaction())
        Transaction->Commit();
}

void RollbackIfActive(TpFIBTransaction *Transaction)
{
    if (Transaction && Transaction->InTransaction())
        Transaction->Rollback();
}

// With cached updates a row change is not yet in the database; it waits for the document's apply,
// so a row action must not end the transaction.
void CommitUnlessCached(TpFIBDataSet *DataSet)
{
    if (!DataSet->CachedUpdates())
        CommitIfActive(UpdateTransactionOf(DataSet));
}

void RollbackUnlessCached(TpFIBDataSet *DataSet)
{
    if (!DataSet->CachedUpdates())
        RollbackIfActive(UpdateTransactionOf(DataSet));
}

// Leaves out dsSetKey, which WhileEditing adds for the Post and Cancel buttons only.
bool Editing(const TDataSet *DataSet)
{
    return DataSet->State() == dsEdit || DataSet->State() == dsInsert;
}

void CancelIfEditing(TDataSet *DataSet)
{
    if (Editing(DataSet))
        DataSet->Cancel();
}

void PostIfEditing(TDataSet *DataSet)
{
    if (Editing(DataSet))
        DataSet->Post();
}

// The text a delete question names the row by: its "TEXT" field, when it has one that is not null.
QString RowText(const TDataSet *DataSet)
{
    const TField *text = DataSet->FindField(QStringLiteral("TEXT"));
    return text && !text->IsNull() ? text->AsString() : QString();
}

TpFIBDataSet *DataSetOfSource(TObject *Source)
{
    // Three results: a target that is null or no data source throws, a source with no data set
    // gives null, and a data set of another kind throws. Callers that cannot go on with null wrap
    // this in RequireDataSet.
    auto *source = dynamic_cast<TDataSource *>(Source);
    if (!source)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    TDataSet *ds = source->DataSet();
    auto *fib = dynamic_cast<TpFIBDataSet *>(ds);
    if (ds && !fib)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return fib;
}

// GetDataSet where the action goes on with the data set: none is an error too.
TpFIBDataSet *RequireDataSet(TpFIBDataSet *DataSet)
{
    if (!DataSet)
        throw EDatabaseError(QStringLiteral("The data source has no data set"));
    return DataSet;
}

bool HasCurrentRow(TDataSet *DataSet)
{
    // Both ends are reached at once only in an empty set; on the first of several rows Bof alone
    // is true.
    return !(DataSet->Bof() && DataSet->Eof());
}

// The rules of the row and tree actions' Enabled.
bool WhenModifiable(TpFIBDataSet *DataSet)
{
    return DataSet->Active() && DataSet->CanModify();
}
bool WhileEditing(TpFIBDataSet *DataSet)
{
    return WhenModifiable(DataSet) && (Editing(DataSet) || DataSet->State() == dsSetKey);
}
bool OnAKeyedRow(TpFIBDataSet *DataSet)
{
    // The order counts: the key is read only once the set is known to be active, modifiable and
    // not empty.
    return WhenModifiable(DataSet) && HasCurrentRow(DataSet) && !DataSet->KeyField()->IsNull();
}

// An UpdateTarget of a row or tree action: a nil target changes nothing, and an error
// (no key field, a data set of another kind) leaves Enabled as it was.
template <class A> void UpdateRowAction(A *Action, TObject *Target, const std::function<bool(TpFIBDataSet *)> &Rule)
{
    if (!Target)
        return;
    try {
        Action->SetEnabled(Rule(RequireDataSet(Action->GetDataSet(Target))));
    } catch (const std::exception &) {
        DropError("an action whose data set cannot be had keeps its state");
    }
}

// The data source of the focused control, when it publishes one.
TObject *FocusedDataSource()
{
    // Asked before Screen is used, so updating an action with no screen present simply finds no
    // target.
    if (!TScreenRef::Exists())
        return nullptr;
    TWinControl *control = Screen->ActiveControl();
    // The property is found by its published name, so any control class that publishes a
    // DataSource serves here without being known to this code. A property of another type ends as
    // null through the cast.
    const TPropInfo *prop = control ? GetPropInfo(control, QStringLiteral("DataSource")) : nullptr;
    return prop && prop->GetObject ? dynamic_cast<TDataSource *>(prop->GetObject(control)) : nullptr;
}

bool HasDataSet(const TDataSource *Source)
{
    return Source && Source->DataSet();
}

} // namespace

// An unknown key gives an empty string and no error.
QString GetLangRes(const QString &Key)
{
    for (const TLangText &t : kTexts)
        if (Key == QLatin1String(t.Key))
            return KernelText(t.Russian, t.Ukrainian, t.English);
    return {};
}

// With a dialog manager the captions are ignored and the kind tells it what is being done; without
// one the captions are used and the kind is ignored. GridDialog reads the answer 2 as cancel and
// any other as accept.
int ShowDBBandedTableViewDialog(TcxGridDBBandedTableView *View, const QString &Caption, const QString &OkCaption,
                                const QString &CancelCaption, TActionsDlgMng *ActionsDlgMng, TDialogActionType Kind)
{
    if (ActionsDlgMng)
        return ActionsDlgMng->ShowGridDialog(View, Kind);
    return ShowGridEditDialog(View, Caption, OkCaption, CancelCaption);
}

// ------------------------------------------------------------------ field list

void TFieldItem::Assign(TPersistent *Source)
{
    // Only another TFieldItem is copied here; a source of any other class, or null, is passed to
    // the base class.
    auto *s = dynamic_cast<TFieldItem *>(Source);
    if (!s)
        return TCollectionItem::Assign(Source);
    FFieldName = s->FFieldName;
    FMessageText = s->FMessageText;
}

TFieldItem *TFieldList::GetItem(int Index) const
{
    return static_cast<TFieldItem *>(TCollection::Items(Index));
}

void TFieldList::SetItem(int Index, TFieldItem *Value)
{
    TFieldItem *item = GetItem(Index);
    // Copies the contents into the existing item, so the list does not take over Value. A null
    // Value leaves the item unchanged.
    if (Value)
        item->Assign(Value);
}

// ------------------------------------------------------------------ the frame

bool TFIBActionFrame::BeforeEvents()
{
    // Starts as true, so an action without handlers goes ahead. OnBeforeExecute is called even
    // when the asking handler has refused; only the returned flag stops the action.
    bool apply = true;
    TNotifyEventFBAsk::Call(OnBeforeExecuteAsk, this, apply);
    TNotifyEventFB::Call(OnBeforeExecute, this);
    return apply;
}

void TFIBActionFrame::SetSource(TDataSource *&Field, TDataSource *Value)
{
    if (Field == Value)
        return;
    Field = Value;
    // Asks to be told when the source is destroyed, so that Notification can clear the field
    // before it dangles.
    if (Value)
        Value->FreeNotification(this);
}

void TFIBActionFrame::ClearOnRemove(TComponent *AComponent, TOperation Operation,
                                    std::initializer_list<TComponent **> Fields)
{
    if (Operation != opRemove)
        return;
    // The loop does not stop at the first match, because two fields may refer to the same
    // component and both must be cleared.
    for (TComponent **field : Fields)
        if (*field == AComponent)
            *field = nullptr;
}

// ------------------------------------------------------------------ row actions

TFIBDataSetAction::TFIBDataSetAction(TComponent *AOwner) : TFIBActionFrame(AOwner), FFieldsList(new TFieldList(this)) {}

TFIBDataSetAction::~TFIBDataSetAction()
{
    // The list is the one object owned here; the data source, view, query and dialog manager are
    // references that Notification clears.
    delete FFieldsList;
}

namespace {
// The replaced component is not told to stop notifying. When it is destroyed later, ClearOnRemove
// finds no field still holding it and changes nothing.
template <typename T> void SetReference(TComponent *Self, T *&Field, T *Value)
{
    if (Field == Value)
        return;
    Field = Value;
    if (Value)
        Value->FreeNotification(Self);
}
} // namespace

void TFIBDataSetAction::SetGridView(TcxCustomGridView *Value) { SetReference(this, FGridView, Value); }
void TFIBDataSetAction::SetExecuteQuery(TpFIBQuery *Value) { SetReference(this, FExecuteQuery, Value); }
void TFIBDataSetAction::SetActionsDlgMng(TActionsDlgMng *Value) { SetReference(this, FActionsDlgMng, Value); }

void TFIBDataSetAction::Notification(TComponent *AComponent, TOperation Operation)
{
    TAction::Notification(AComponent, Operation);
    // A new component reference in this class has to be added to this list too, or it would
    // outlive its component.
    ClearOnRemove(AComponent, Operation,
                  {reinterpret_cast<TComponent **>(&FDataSource), reinterpret_cast<TComponent **>(&FGridView),
                   reinterpret_cast<TComponent **>(&FExecuteQuery), reinterpret_cast<TComponent **>(&FActionsDlgMng)});
}

TpFIBDataSet *TFIBDataSetAction::GetDataSet(TObject *Target) { return DataSetOfSource(Target); }

bool TFIBDataSetAction::HandlesTarget(TObject *Target)
{
    // An action with its own data source accepts that one only; without one it accepts any data
    // source that has a data set.
    if (FDataSource)
        return Target == FDataSource && HasDataSet(FDataSource);
    return HasDataSet(dynamic_cast<TDataSource *>(Target));
}

TObject *TFIBDataSetAction::DefaultTarget() const
{
    // The action's own source comes first, then that of the focused control. The result is null
    // when neither exists.
    return FDataSource ? FDataSource : FocusedDataSource();
}

void TFIBDataSetAction::AfterEvents(bool &Apply)
{
    // The asking handler changes the caller's flag through the reference. Append and Edit test it
    // afterwards and cancel the row when it has become false.
    TNotifyEventFBAsk::Call(OnAfterExecuteAsk, this, Apply);
    TNotifyEventFB::Call(OnAfterExecute, this);
}

void TFIBDataSetAction::ExecuteQueryBranch(bool &Apply)
{
    if (!Apply || !FExecuteQuery)
        return;
    // A query normally replaces the action's own work, so the flag is cleared before it runs. An
    // OnAfterExecuteAsk handler may set it to true again, and the action then goes on with its own
    // step as well; after a failed query it stays false.
    Apply = false;
    Guarded([&] {
        FExecuteQuery->ExecQuery();
        CommitIfActive(FExecuteQuery->Transaction());
        AfterEvents(Apply);
    });
}

bool TFIBDataSetAction::GridDriven() const
{
    return FGridView && FGridView->DataController()->IsGridMode();
}

void TFIBDataSetAction::GridDialog(TpFIBDataSet *DataSet, const QString &CaptionKey, TDialogActionType Kind)
{
    auto *view = dynamic_cast<TcxGridDBBandedTableView *>(FGridView);
    // Without the dialog the row is left in edit or insert state, to be filled in place and
    // finished by the Post or Cancel action.
    if (!FShowGridDialogForm || !view)
        return;
    const int answer = ShowDBBandedTableViewDialog(view, GetLangRes(CaptionKey), GetLangRes(QStringLiteral("SOK")),
                                                   GetLangRes(QStringLiteral("SCancel")), FActionsDlgMng, Kind);
    if (answer == 2) {
        DataSet->Cancel();
        RollbackUnlessCached(DataSet);
        return;
    }
    Guarded(
        [&] {
            DataSet->Post();
            CommitUnlessCached(DataSet);
            if (FGridView)
                FGridView->SetFocus();
        },
        [&](const QString &Message) {
            // The message comes first, then the row is cancelled, so the values entered in the
            // dialog are not kept for a second try.
            ErrorBox(Message);
            DataSet->Cancel();
            RollbackUnlessCached(DataSet);
        });
}

void TFIBDataSetPost::UpdateTarget(TObject *Target) { UpdateRowAction(this, Target, WhileEditing); }

// Takes the first route that applies: the query, then the view's controller when the view is in
// grid mode, then the data set itself. The after-events of each route follow its work and are
// skipped when that fails.
void TFIBDataSetPost::ExecuteTarget(TObject *Target)
{
    bool apply = BeforeEvents();
    ExecuteQueryBranch(apply);
    if (!apply)
        return;
    if (GridDriven()) {
        Guarded([&] {
            GridView()->DataController()->Post(true);
            AfterEvents(apply);
        });
        return;
    }
    Guarded([&] {
        // Looked up inside the guard, so a missing data set is reported in the error box like a
        // failed post.
        TpFIBDataSet *ds = RequireDataSet(GetDataSet(Target));
        ds->Post();
        CommitUnlessCached(ds);
        AfterEvents(apply);
    });
}

void TFIBDataSetCancel::UpdateTarget(TObject *Target) { UpdateRowAction(this, Target, WhileEditing); }

// Follows the same routes as Post but without the error box around the cancelling itself: an error
// there goes to the caller and the after-events are not raised.
void TFIBDataSetCancel::ExecuteTarget(TObject *Target)
{
    bool apply = BeforeEvents();
    ExecuteQueryBranch(apply);
    if (!apply)
        return;
    if (GridDriven()) {
        GridView()->DataController()->Cancel();
    } else {
        TpFIBDataSet *ds = RequireDataSet(GetDataSet(Target));
        ds->Cancel();
        RollbackUnlessCached(ds);
    }
    AfterEvents(apply);
}

void TFIBDataSetDelete::UpdateTarget(TObject *Target) { UpdateRowAction(this, Target, OnAKeyedRow); }

void TFIBDataSetDelete::ExecuteTarget(TObject *Target)
{
    bool apply = BeforeEvents();
    ExecuteQueryBranch(apply);
    if (!apply)
        return;
    // Only a selection of two or more rows goes this way; with none or one selected, a single row
    // is deleted below.
    if (GridView() && GridView()->DataController()->SelectedRecordCount() > 1) {
        if (!AskYes(GetLangRes(QStringLiteral("SDeleteAskSelect"))))
            return;
        // Fetched outside the guard because the error handler needs the data set as well.
        TpFIBDataSet *ds = RequireDataSet(GetDataSet(Target));
        // A row that cannot go stops the delete: the rows deleted before it come back
        // (unless the changes are cached), and the box names the row.
        Guarded(
            [&] {
                GridView()->DataController()->DeleteSelection();
                CommitUnlessCached(ds);
                AfterEvents(apply);
            },
            [&](const QString &Message) {
                // The failed row is identified before the refresh, which may move the data set to
                // another row.
                const QString row = RowText(ds);
                const int recNo = ds->RecNo();
                if (!ds->CachedUpdates()) {
                    RollbackIfActive(UpdateTransactionOf(ds));
                    // Has a guard of its own, so an error in the refresh gets its own box and the
                    // message about the failed delete still follows.
                    Guarded([&] { ds->FullRefresh(); });
                }
                // A row without a "TEXT" value is named by its number: at record 7 the second line
                // is "7".
                ErrorBox(QStringLiteral("%1\n%2").arg(Message, row.isEmpty() ? QString::number(recNo) : row));
            });
        return;
    }
    if (GridDriven()) {
        if (!AskYes(FormatS(GetLangRes(QStringLiteral("SDeleteAsk")), QString())))
            return;
        Guarded([&] {
            TpFIBDataSet *ds = RequireDataSet(GetDataSet(Target));
            GridView()->DataController()->DeleteFocused();
            CommitUnlessCached(ds);
            AfterEvents(apply);
        });
        return;
    }
    TpFIBDataSet *ds = RequireDataSet(GetDataSet(Target));
    // The question names the row: a "TEXT" field holding Bolts gives "Delete row Bolts? Are you
    // sure?" in English.
    if (!AskYes(FormatS(GetLangRes(QStringLiteral("SDeleteAsk")), RowText(ds))))
        return;
    Guarded([&] {
        ds->Delete();
        CommitUnlessCached(ds);
        AfterEvents(apply);
    });
}

void TFIBDataSetAppend::UpdateTarget(TObject *Target) { UpdateRowAction(this, Target, WhenModifiable); }

void TFIBDataSetAppend::ExecuteTarget(TObject *Target)
{
    bool apply = BeforeEvents();
    TpFIBDataSet *ds = RequireDataSet(GetDataSet(Target));
    TDataSource *masterSource = ds->DataSource();
    TDataSet *master = masterSource ? masterSource->DataSet() : nullptr;
    // Each listed field must have a value in the master's current row before a detail row is
    // added. The check is passed over when there is no open master, and a name the master does not
    // have is ignored.
    if (FieldsList()->Count() > 0 && master && master->Active()) {
        for (int i = 0; i < FieldsList()->Count(); ++i) {
            const TFieldItem *item = FieldsList()->GetItem(i);
            const TField *field = master->FindField(item->FieldName());
            if (field && field->IsNull()) {
                // Stops at the first empty field with that item's own message, before the query or
                // the append has changed anything.
                PMessageDlg(item->MessageText(), mtWarning, {mbOK}, 0, {});
                return;
            }
        }
    }
    ExecuteQueryBranch(apply);
    if (apply) {
        ds->Append();
        AfterEvents(apply);
    }
    // Tested again and not as an else, since the after-event may have refused the row just
    // appended; Cancel then removes it.
    if (!apply) {
        ds->Cancel();
        return;
    }
    GridDialog(ds, QStringLiteral("SAppend"), datAppend);
}

void TFIBDataSetEdit::UpdateTarget(TObject *Target) { UpdateRowAction(this, Target, OnAKeyedRow); }

void TFIBDataSetEdit::ExecuteTarget(TObject *Target)
{
    bool apply = BeforeEvents();
    TpFIBDataSet *ds = RequireDataSet(GetDataSet(Target));
    if (apply) {
        // In grid mode the edit is started through the view's controller, otherwise on the data
        // set directly.
        if (GridDriven())
            GridView()->DataController()->Edit();
        else
            ds->Edit();
        AfterEvents(apply);
    }
    // Reached when a handler refused either before the edit or after it; in the second case Cancel
    // ends the edit just begun.
    if (!apply) {
        ds->Cancel();
        return;
    }
    GridDialog(ds, QStringLiteral("SEdit"), datEdit);
}

// ------------------------------------------------------------------ tree actions

TFIBTreeDataSetAction::~TFIBTreeDataSetAction() = default;

void TFIBTreeDataSetAction::Notification(TComponent *AComponent, TOperation Operation)
{
    TAction::Notification(AComponent, Operation);
    ClearOnRemove(AComponent, Operation, {reinterpret_cast<TComponent **>(&FDataSource)});
}

TpFIBDataSet *TFIBTreeDataSetAction::GetDataSet(TObject *Target) { return DataSetOfSource(Target); }

bool TFIBTreeDataSetAction::HandlesTarget(TObject *Target)
{
    // The same rule as in the row actions, repeated because this class keeps its own data source;
    // a change to one belongs in the other.
    if (FDataSource)
        return Target == FDataSource && HasDataSet(FDataSource);
    return HasDataSet(dynamic_cast<TDataSource *>(Target));
}

TObject *TFIBTreeDataSetAction::DefaultTarget() const
{
    return FDataSource ? FDataSource : FocusedDataSource();
}

TpFIBDataSet *TFIBTreeDataSetAction::TreeDataSet(TObject *Target)
{
    TpFIBDataSet *ds = RequireDataSet(GetDataSet(Target));
    // A null result means that the key or parent field is not in the set, and the callers then end
    // quietly. A missing data set throws instead.
    return ds->FindField(FKeyFieldName) && ds->FindField(FParentFieldName) ? ds : nullptr;
}

void TFIBDataSetAddRoot::UpdateTarget(TObject *Target) { UpdateRowAction(this, Target, WhenModifiable); }

void TFIBDataSetAddRoot::ExecuteTarget(TObject *Target)
{
    if (!BeforeEvents())
        return;
    TpFIBDataSet *ds = TreeDataSet(Target);
    if (!ds)
        return;
    {
        // Keeps bound controls from following the append. The guard switches them on again at the
        // end of the block, even when Append throws.
        ds->DisableControls();
        auto enable = qScopeGuard([ds] { ds->EnableControls(); });
        ds->Append();
    }
    // A root is marked by being its own parent: a new row with key 15 gets parent 15. This needs
    // the key to be filled in by the time Append returns.
    ds->FieldByName(ParentFieldName())->SetValue(ds->FieldByName(KeyFieldName())->Value());
    TNotifyEvent::Call(OnAfterExecute, this);
}

void TFIBDataSetAddSubRoot::UpdateTarget(TObject *Target)
{
    const QString key = KeyFieldName();
    // Holding the key name by reference is fine because the rule runs before UpdateRowAction
    // returns. A row with a null key cannot be a parent, so the action is disabled there.
    UpdateRowAction(this, Target, [&key](TpFIBDataSet *ds) {
        return WhenModifiable(ds) && HasCurrentRow(ds) && !ds->FieldByName(key)->IsNull();
    });
}

void TFIBDataSetAddSubRoot::ExecuteTarget(TObject *Target)
{
    if (!BeforeEvents())
        return;
    TpFIBDataSet *ds = TreeDataSet(Target);
    if (!ds)
        return;
    Variant parent;
    {
        ds->DisableControls();
        auto enable = qScopeGuard([ds] { ds->EnableControls(); });
        // Has to be read before Append, which moves to the new row. Standing on key 15, the new
        // row gets parent 15; read afterwards, it would be the new row's own key.
        parent = ds->FieldByName(KeyFieldName())->Value();
        ds->Append();
        ds->FieldByName(ParentFieldName())->SetValue(parent);
    }
    TNotifyEvent::Call(OnAfterExecute, this);
}

// ------------------------------------------------------------------ document actions

TFIBMasterDetailAction::~TFIBMasterDetailAction() = default;
TFIBMasterDetailDetailAction::~TFIBMasterDetailDetailAction() = default;

void TFIBMasterDetailAction::Notification(TComponent *AComponent, TOperation Operation)
{
    TAction::Notification(AComponent, Operation);
    ClearOnRemove(AComponent, Operation,
                  {reinterpret_cast<TComponent **>(&FMasterDataSource), reinterpret_cast<TComponent **>(&FSlaveDataSource)});
}

void TFIBMasterDetailDetailAction::Notification(TComponent *AComponent, TOperation Operation)
{
    // The base class clears the master and slave sources, so only the third is left to clear here.
    TFIBMasterDetailAction::Notification(AComponent, Operation);
    ClearOnRemove(AComponent, Operation, {reinterpret_cast<TComponent **>(&FSubSlaveDataSource)});
}

TpFIBDataSet *TFIBMasterDetailAction::GetDataSetMaster(TObject *Target) { return DataSetOfSource(Target); }
TpFIBDataSet *TFIBMasterDetailAction::GetDataSetSlave(TObject *Target) { return DataSetOfSource(Target); }
TpFIBDataSet *TFIBMasterDetailDetailAction::GetDataSetSubSlave(TObject *Target) { return GetDataSetSlave(Target); }

bool TFIBMasterDetailAction::HandlesTarget(TObject *)
{
    // The target is ignored: a document action works on the sources set in its properties, and
    // every level must have a data set.
    return HasDataSet(FMasterDataSource) && HasDataSet(FSlaveDataSource);
}

bool TFIBMasterDetailDetailAction::HandlesTarget(TObject *Target)
{
    return TFIBMasterDetailAction::HandlesTarget(Target) && HasDataSet(FSubSlaveDataSource);
}

QList<TpFIBDataSet *> TFIBMasterDetailAction::Levels()
{
    // Master first, lower levels after it. The apply and cancel below depend on this order:
    // first() is the master, and walking backwards starts at the lowest level. A level without a
    // data set throws.
    return {RequireDataSet(GetDataSetMaster(FMasterDataSource)), RequireDataSet(GetDataSetSlave(FSlaveDataSource))};
}

QList<TpFIBDataSet *> TFIBMasterDetailDetailAction::Levels()
{
    QList<TpFIBDataSet *> levels = TFIBMasterDetailAction::Levels();
    // Added at the end as the lowest level, so the same document code serves two levels and three.
    levels << RequireDataSet(GetDataSetSubSlave(FSubSlaveDataSource));
    return levels;
}

namespace {

bool AllActive(const QList<TpFIBDataSet *> &Levels)
{
    return std::all_of(Levels.begin(), Levels.end(), [](TpFIBDataSet *ds) { return ds->Active(); });
}

bool AnyChanged(const QList<TpFIBDataSet *> &Levels)
{
    // A change is either a row still being edited or an update waiting in the cache.
    return std::any_of(Levels.begin(), Levels.end(),
                       [](TpFIBDataSet *ds) { return Editing(ds) || ds->UpdatesPending(); });
}

// Apply of a document: post from the lowest level up, write to the database from the
// master down, commit the master's update transaction, take the cache as written.
void ApplyDocument(TCustomAction *Action, const TMethod &OnAfterExecute, const QList<TpFIBDataSet *> &Levels)
{
    TpFIBTransaction *tr = UpdateTransactionOf(Levels.first());
    Guarded(
        [&] {
            for (auto it = Levels.rbegin(); it != Levels.rend(); ++it)
                PostIfEditing(*it);
            // The master goes first so that its row is in the database before the detail rows that
            // refer to it.
            for (TpFIBDataSet *ds : Levels)
                ds->ApplyUpdToBase(true);
            // The commit comes before the caches are marked as written; if it fails, they still
            // hold the changes.
            CommitIfActive(tr);
            for (TpFIBDataSet *ds : Levels)
                ds->CommitUpdToCach();
            TNotifyEvent::Call(OnAfterExecute, Action);
        },
        [&](const QString &Message) {
            // Stops one short of the end, so the master is left out: with levels master, slave and
            // sub-slave, the sub-slave and the slave are cancelled and an edit open in the master
            // stays open. Cached updates are not cancelled either.
            for (auto it = Levels.rbegin(); it != Levels.rend() - 1; ++it)
                CancelIfEditing(*it);
            if (tr && tr->InTransaction()) {
                tr->Rollback();
                tr->SetActive(false);
            }
            // Shown last, so the transaction does not stay open while the person reads the
            // message.
            ErrorBox(Message);
        });
}

void CancelDocument(TCustomAction *Action, const TMethod &OnAfterExecute, const QList<TpFIBDataSet *> &Levels)
{
    TpFIBTransaction *tr = UpdateTransactionOf(Levels.first());
    Guarded([&] {
        // Open edits are cancelled on all levels before the cached updates are dropped, each time
        // from the lowest level up, and the transaction is rolled back last. An error ends the
        // sequence and is shown in the box.
        for (auto it = Levels.rbegin(); it != Levels.rend(); ++it)
            CancelIfEditing(*it);
        for (auto it = Levels.rbegin(); it != Levels.rend(); ++it)
            (*it)->CancelUpdates();
        RollbackIfActive(tr);
        TNotifyEvent::Call(OnAfterExecute, Action);
    });
}

} // namespace

// Writes both methods of a document action. Enabled is an expression that may use the local name
// levels; Run is evaluated only after the before-events have agreed, so it fetches the levels
// afresh, with whatever the handlers changed.
#define VEL_DOCUMENT_ACTION(Name, Enabled, Run)                        \
    void Name::UpdateTarget(TObject *)                                 \
    {                                                                  \
        const QList<TpFIBDataSet *> levels = Levels();                 \
        SetEnabled(Enabled);                                           \
    }                                                                  \
    void Name::ExecuteTarget(TObject *)                                \
    {                                                                  \
        if (!BeforeEvents())                                           \
            return;                                                    \
        Run;                                                           \
    }

// Apply and Cancel need something changed, while Print needs nothing changed, so an unsaved
// document cannot be printed. Print does no work of its own: its OnAfterExecute handler does the
// printing.
VEL_DOCUMENT_ACTION(TFIBMasterDetailApply, AllActive(levels) && AnyChanged(levels),
                    ApplyDocument(this, OnAfterExecute, Levels()))
VEL_DOCUMENT_ACTION(TFIBMasterDetailCancel, AllActive(levels) && AnyChanged(levels),
                    CancelDocument(this, OnAfterExecute, Levels()))
VEL_DOCUMENT_ACTION(TFIBMasterDetailPrint, AllActive(levels) && !AnyChanged(levels),
                    TNotifyEvent::Call(OnAfterExecute, this))
VEL_DOCUMENT_ACTION(TFIBMasterDetailSubDetailApply, AllActive(levels) && AnyChanged(levels),
                    ApplyDocument(this, OnAfterExecute, Levels()))
VEL_DOCUMENT_ACTION(TFIBMasterDetailSubDetailCancel, AllActive(levels) && AnyChanged(levels),
                    CancelDocument(this, OnAfterExecute, Levels()))
VEL_DOCUMENT_ACTION(TFIBMasterDetailSubDetailPrint, AllActive(levels) && !AnyChanged(levels),
                    TNotifyEvent::Call(OnAfterExecute, this))
#undef VEL_DOCUMENT_ACTION

} // namespace vel
