// TfrmInvoice and TInvoiceParams: the document form with its header and lines saved or cancelled
// as one.
#include "stdforms/UfrmInvoice.h"
#include "platform/db/FIBDataSet.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/Dialogs.h"
#include "stdforms/GuideCommon.h"

namespace vel {

using namespace stdforms;

// Keeps a document form's settings and uses them to decide when the form may close and which
// actions are enabled. The Edited flag is the shared state: it turns saving and cancelling on,
// turns printing off, and triggers the question in CloseQuery. The form owns one settings object
// for its whole life, and assigning another copies values into it. The cycle-append settings are
// also passed on to the data set named DocInside.
VEL_PUBLISHED(TInvoiceParams)
{
    p.Property("Edited", &TInvoiceParams::Edited).Default(false);
    p.Property("AskSaveInvoice", &TInvoiceParams::AskSaveInvoice).Default(true);
    p.Property("SaveAction", &TInvoiceParams::SaveAction, &TInvoiceParams::SetSaveAction);
    p.Property("CancelAction", &TInvoiceParams::CancelAction, &TInvoiceParams::SetCancelAction);
    p.Property("CycleAppend", &TInvoiceParams::CycleAppend, &TInvoiceParams::SetCycleAppend).Default(false);
    p.Property("CycleAppendAction", &TInvoiceParams::CycleAppendAction, &TInvoiceParams::SetCycleAppendAction);
    p.Property("AutoSaveInvoice", &TInvoiceParams::AutoSaveInvoice).Default(false);
}

VEL_PUBLISHED(TfrmInvoice)
{
    p.Property("InvoiceParams", &TfrmInvoice::InvoiceParams, &TfrmInvoice::SetInvoiceParams);
    p.Method<&TfrmInvoice::SaveCancelByEditedUpdate>("SaveCancelByEditedUpdate");
    p.Method<&TfrmInvoice::DocPrintByEditedUpdate>("DocPrintByEditedUpdate");
    p.Method<&TfrmInvoice::DcoCloseExecute>("DcoCloseExecute");
}

// A null or foreign Source fails the cast and goes to the base class. FForm is not copied, so the
// settings keep acting on their own form, while Edited is copied and brings the source's unsaved
// state with it.
void TInvoiceParams::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TInvoiceParams *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    Edited = s->Edited;
    AskSaveInvoice = s->AskSaveInvoice;
    AutoSaveInvoice = s->AutoSaveInvoice;
    FSaveAction = s->FSaveAction;
    FCancelAction = s->FCancelAction;
    // These two go through their setters because the data set holds its own copy of them; the
    // fields above have no such second holder.
    SetCycleAppend(s->FCycleAppend);
    SetCycleAppendAction(s->FCycleAppendAction);
}

// The flag is stored in every case, but is forwarded only when an append action is set and the
// form has a data set of that name.
void TInvoiceParams::SetCycleAppend(bool Value)
{
    FCycleAppend = Value;
    if (FCycleAppendAction && FForm)
        if (auto *lines = Named<TpFIBDataSet>(FForm, QStringLiteral("DocInside")))
            lines->SetCycleAppend(Value);
}

void TInvoiceParams::SetCycleAppendAction(TBasicAction *Value)
{
    FCycleAppendAction = Value;
    if (Value && FForm)
        if (auto *lines = Named<TpFIBDataSet>(FForm, QStringLiteral("DocInside")))
            lines->SetCycleAppendAction(Value);
}

// The settings object is created before the layout loads, because SetInvoiceParams dereferences it
// as soon as the published property is assigned.
TfrmInvoice::TfrmInvoice(TComponent *AOwner) : TKRForm(AOwner), FInvoiceParams(new TInvoiceParams(this))
{
    LoadTemplate(this, QStringLiteral("TfrmInvoice"));
    SetResources(UserFormLanguage());
}

// The settings are not a component with an owner, so the form has to delete them itself.
TfrmInvoice::~TfrmInvoice() { delete FInvoiceParams; }

QString TfrmInvoice::SaveQuestion() const
{
    switch (FLang) {
    case flRussian: return QStringLiteral("Документ был изменен. Сохранить?");
    case flUkrainian: return QStringLiteral("Документ було змінено. Зберегти?");
    case flEnglish: return QStringLiteral("Invoice has been changed? Save?");
    default:
        return QString();
    }
}

bool TfrmInvoice::CloseQuery()
{
    bool answer = true;
    // Every document window asks, not only an MDI child: one closed without a word lost what
    // the user had typed.
    if (FInvoiceParams->Edited && FInvoiceParams->AskSaveInvoice) {
        switch (MessageDlg(SaveQuestion(), mtConfirmation, mbYesNoCancel)) {
        case mrCancel:
            answer = false;
            break;
        case mrYes:
            if (TBasicAction *save = FInvoiceParams->SaveAction()) {
                save->Execute();
                // A save that failed leaves the document edited: it stays open.
                answer = !FInvoiceParams->Edited;
            }
            break;
        case mrNo:
            if (TBasicAction *cancel = FInvoiceParams->CancelAction())
                cancel->Execute();
            break;
        default:
            break;
        }
    }
    // The inherited query runs even after Cancel, so its work is not skipped; the form closes only
    // if both sides agree.
    const bool inherited = TKRForm::CloseQuery();
    return answer && inherited;
}

void TfrmInvoice::SetResources(int Lang)
{
    TKRForm::SetResources(Lang);
    FLang = Lang;
    // Built once, on the first call, and reused for later language changes, since each row carries
    // the texts of all its languages.
    static const TResourceTable entries = {
        {"DocSaveByEdited", "Caption", {"Сохранить", "Зберегти", "Save", nullptr}},
        {"DocSave", "Caption", {"Сохранить", "Зберегти", "Save", nullptr}},
        {"DocCancelByEdited", "Caption", {"Отменить", "Скасувати", "Cancel", nullptr}},
        {"DocCancel", "Caption", {"Отменить", "Скасувати", "Cancel", nullptr}},
        {"DocPrintByEdited", "Caption", {"Печать", "Друк", "Print", nullptr}},
        {"DocPrint", "Caption", {"Печать", "Друк", "Print", nullptr}},
        {"DcoClose", "Caption", {"Закрыть", "Закрити", "Close", nullptr}},
        {"DocAppend", "Caption", {"Добавить", "Додати", "Add", nullptr}},
        {"DocEdit", "Caption", {"Изменить", "Змінити", "Edit", nullptr}},
        {"DocDelete", "Caption", {"Удалить", "Вилучити", "Delete", nullptr}},
        {"ImportXLS", "Caption", {"Импорт документа", "Імпорт документу", "Import", nullptr}},
        {"Exportxls", "Caption", {"Экспорт документа", "Експорт документу", "Export", nullptr}},
        // Shown texts the designed layout would otherwise show as component names.
        {"DocWizard", "Caption", {"Мастер", "Майстер", "Wizard", nullptr}},
        {"TitleCaption", "Caption", {"Документ", "Документ", "Document", nullptr}},
        {"cxTabSheet1", "Caption", {"Заголовок", "Заголовок", "Header", nullptr}},
        {"cxTabSheet2", "Caption", {"Дополнительно", "Додатково", "More", nullptr}},
    };
    ApplyResources(this, entries, Lang, 3);
}

// Shared by several actions: the sender says which one to switch, and a sender that is not a
// TAction is ignored.
void TfrmInvoice::SaveCancelByEditedUpdate(TObject *Sender)
{
    if (auto *action = dynamic_cast<TAction *>(Sender))
        action->SetEnabled(FInvoiceParams->Edited);
}

// The mirror image of the save and cancel rule: printing waits until there are no unsaved changes.
void TfrmInvoice::DocPrintByEditedUpdate(TObject *Sender)
{
    if (auto *action = dynamic_cast<TAction *>(Sender))
        action->SetEnabled(!FInvoiceParams->Edited);
}

// Goes through Close rather than hiding the form, so that CloseQuery can still ask or refuse.
void TfrmInvoice::DcoCloseExecute(TObject *) { Close(); }

} // namespace vel
