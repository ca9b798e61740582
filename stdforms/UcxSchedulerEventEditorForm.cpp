// The scheduler's event dialog classes: the form an application designs and the editor that shows
// it for one event.
#include "stdforms/UcxSchedulerEventEditorForm.h"
#include "platform/cx/CxTexts.h"
#include "platform/forms/Dialogs.h"
#include "platform/vcl/Boundary.h"
#include "stdforms/GuideCommon.h"
#include <QLocale>
#include <QScopeGuard>
#include <cmath>

namespace vel {

using stdforms::Named;

// Shows one scheduler event in a modal dialog and writes the outcome back to the storage.
// cxShowEventEditorEx settles whether the event or its series is edited, SetDefault loads the
// controls, ShowEditor runs the dialog, and ApplyChanges posts, deletes or cancels according to
// the modal result. Handlers note touched controls in FEdited and raise FModified, and saving
// copies only what was touched. FLoading mutes the handlers while code fills controls. Times read
// from the controls get FBias added, and times coming back from the recurrence editor or the
// free-time search have it subtracted before they are shown.
VEL_PUBLISHED(TcxVelSchedulerCustomEditorForm) {}

VEL_PUBLISHED(TcxVelSchedulerCustomEventEditor)
{
    p.Event<TNotifyEvent>("OnLoadEvent", &TcxVelSchedulerCustomEventEditor::OnLoadEvent);
    p.Event<TNotifyEvent>("OnUpdateEvent", &TcxVelSchedulerCustomEventEditor::OnUpdateEvent);
}

// The designed layout connects its events to these methods by name, so the strings must stay equal
// to the names used in the layout.
VEL_PUBLISHED(TcxVelSchedulerEventEditorForm)
{
    using F = TcxVelSchedulerEventEditorForm;
    p.Method<&F::DoChange>("DoChange");
    p.Method<&F::deStartPropertiesChange>("deStartPropertiesChange");
    p.Method<&F::cbAllDayEventPropertiesChange>("cbAllDayEventPropertiesChange");
    p.Method<&F::cbReminderClick>("cbReminderClick");
    p.Method<&F::cbReminderMinutesBeforeStartPropertiesValidate>("cbReminderMinutesBeforeStartPropertiesValidate");
    p.Method<&F::cbReminderMinutesBeforeStartPropertiesInitPopup>("cbReminderMinutesBeforeStartPropertiesInitPopup");
    p.Method<&F::btnRecurrenceClick>("btnRecurrenceClick");
    p.Method<&F::btnDeleteClick>("btnDeleteClick");
    p.Method<&F::btnFindAvailableClick>("btnFindAvailableClick");
    p.Method<&F::FormCloseQuery>("FormCloseQuery");
}

namespace {

QString Res(const char *Key) { return cxGetResourceString(QString::fromLatin1(Key)); }
// The whole part of a TDateTime counts days and the fraction is the time of day: 45000.75 is 18:00
// on day 45000, and this gives 45000.
TDateTime Day(TDateTime T) { return std::floor(T); }

// A dialog form's answer came from a person (the modal loop already asked its close question).
bool AnsweredByUser()
{
    const auto &asked = TDialogService::Instance().Asked();
    return !asked.isEmpty() && asked.last().Source == TDialogRecord::dsUser;
}

bool SystemUses24Hours()
{
    // Qt writes AP or ap into a time format that uses a 12-hour clock, hence the test without
    // regard to case.
    return !QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

template <class T> T *Need(TComponent *Form, const char *Name)
{
    // Unlike Named, a missing component is an error here, so the constructor cannot finish with a
    // null control pointer.
    T *c = Named<T>(Form, QString::fromLatin1(Name));
    if (!c)
        throw EComponentError(QStringLiteral("The event dialog has no %1").arg(QLatin1String(Name)));
    return c;
}

} // namespace

// ------------------------------------------------------------------ TcxVelSchedulerCustomEditorForm

bool TcxVelSchedulerCustomEditorForm::cxShowEventEditorEx(TObject *, TObject *, bool &AModified)
{
    // The base form has no editor: it releases itself and reports no change.
    AModified = false;
    Release();
    return false;
}

TModalResult TcxVelSchedulerCustomEditorForm::ShowEditor()
{
    TModalResult result = ExecuteDialogForm(this);
    if (!AnsweredByUser()) {
        // A scripted answer presses its button: the close question is asked as a person's
        // press would ask it; a refusal takes the next answer, and with none left no one can
        // change the dialog's mind, so it is cancelled.
        for (;;) {
            // The result has to be set before the question is asked, because FormCloseQuery
            // decides by ModalResult.
            SetModalResult(result);
            if (CloseQuery()) {
                // Read again since the close question may have changed it: answering Yes to saving
                // turns a cancel into OK.
                result = ModalResult();
                break;
            }
            if (TDialogService::Instance().PendingAnswers() == 0) {
                result = mrCancel;
                break;
            }
            result = ExecuteDialogForm(this);
        }
    }
    // Every outcome passes through here, a cancel included, so that changes already made to the
    // event object are taken back.
    return ApplyChanges(result);
}

// ------------------------------------------------------------------ TcxVelSchedulerCustomEventEditor

TcxVelSchedulerCustomEventEditor::TcxVelSchedulerCustomEventEditor(TComponent *AOwner)
    : TcxVelSchedulerCustomEditorForm(AOwner)
{
}

TcxVelSchedulerCustomEventEditor::~TcxVelSchedulerCustomEventEditor() = default;

void TcxVelSchedulerCustomEventEditor::SetDefault(TcxSchedulerControlEvent *AEvent)
{
    // Filling the controls fires their change handlers; the flag keeps them from recording edits,
    // and the guard lowers it even if loading throws.
    FLoading = true;
    auto loaded = qScopeGuard([this] { FLoading = false; });
    FEvent = AEvent;
    // Overlaps count as allowed while loading, so no conflict search runs before the caller's
    // option is applied.
    FIntersection = true;
    TcxSchedulerEvent *pattern = AEvent->Pattern();
    // Recurrence data and series times come from the pattern when the event belongs to one,
    // otherwise from the event itself.
    TcxSchedulerEvent *series = pattern ? pattern : AEvent;
    // True when the event has a stored record of its own to overwrite. A generated occurrence has
    // none, and PostEvent creates one for it.
    FIsExistingNonOccurrence = AEvent->Source() && AEvent->EventType != etOccurrence;
    // A copy, so that btnRecurrenceClick can start again from the last accepted recurrence.
    FSavedRecurrenceInfo.Assign(series->RecurrenceInfo());
    FPatternStart = series->Start;
    FPatternFinish = series->Finish;
    FSeriesHasExceptions = pattern && pattern->HasExceptions();
    FDuration = AEvent->Duration();
    FDeleteSeries = FDeleteExceptions = false;
    // The lists are filled first, because loading the values selects items in them.
    InitializeControls();
    LoadEventValuesIntoControls();
    FModified = false;
}

void TcxVelSchedulerCustomEventEditor::SetAllowIntersection(bool v)
{
    FIntersection = v;
    CheckIntersection();
}

bool TcxVelSchedulerCustomEventEditor::CheckIntersection()
{
    bool conflict = false;
    // FIntersection true means overlaps are permitted, and then nothing is searched and any
    // conflict notice is cleared.
    if (!FIntersection && FEvent && Storage()) {
        SaveEventTime();
        auto restore = qScopeGuard([this] { RestoreEventTime(); });
        // The storage examines the event object, so the edited values are lent to it for the
        // search and the guard puts the old ones back.
        SetEditedTimeToEvent();
        conflict = Storage()->CheckIntersection(FEvent, FAllowHiddenEvents);
    }
    ShowConflict(conflict);
    return conflict;
}

void TcxVelSchedulerCustomEventEditor::SaveEventTime()
{
    // Calls may nest and only the outermost pair acts: with two saves and two restores the counter
    // runs 1, 2, 1, 0, so the inner save cannot overwrite the original values with edited ones.
    if (FSaveCount++ > 0)
        return;
    FSavedState = FEvent->State;
    FSavedStart = FEvent->Start;
    FSavedFinish = FEvent->Finish;
    FSavedResourceID = FEvent->ResourceID();
}

void TcxVelSchedulerCustomEventEditor::RestoreEventTime()
{
    // A restore without a save does nothing. State and resources come back along with the times,
    // since SetEditedTimeToEvent changes all of them.
    if (FSaveCount == 0 || --FSaveCount > 0)
        return;
    FEvent->State = FSavedState;
    FEvent->Start = FSavedStart;
    FEvent->Finish = FSavedFinish;
    FEvent->SetResourceID(FSavedResourceID);
}

bool TcxVelSchedulerCustomEventEditor::CallHandler(const TMethod &Handler)
{
    // An exception in the application's handler is shown as a message and reported to the caller
    // as false.
    return CallGuarded([&] { TNotifyEvent::Call(Handler, FEvent); },
                       [](const QString &Message) { MessageDlg(Message, mtError, {mbOK}); });
}

bool TcxVelSchedulerCustomEventEditor::cxShowEventEditorEx(TObject *, TObject *EditInfo, bool &AModified)
{
    AModified = false;
    // Covers each return below, so the dialog is released even when it was never shown; callers
    // must not use it after this call.
    auto release = qScopeGuard([this] { Release(); });
    auto *info = dynamic_cast<TcxSchedulerEventEditInfo *>(EditInfo);
    TcxSchedulerControlEvent *event = info ? info->Event : nullptr;
    if (!event || !event->Storage() || !event->Storage()->IsActive() || !cxEventEditorRegistered())
        return false;
    // The question of occurrence or series is put only for a member of a series, and only if the
    // caller has not forced series editing. Declining it ends the call without a dialog.
    bool series = info->ForcePatternEditing;
    if ((event->EventType == etOccurrence || event->EventType == etCustom) && !series &&
        !cxShowOccurrenceOrSeriesQuestion(event, rqmOpen, series))
        return false;
    // A new event opened for recurrence is treated as a series from the start.
    if (info->OnRecurrence && event->IsNew() && !event->Pattern()) {
        event->EventType = etPattern;
        series = true;
    }
    if (series && event->Pattern() && event->Pattern() != event->Source()) {
        // The series is edited through a separate control event built from the pattern.
        // FSeriesEvent owns it and keeps it alive while FEvent points to it.
        FSeriesEvent = event->Storage()->CreateControlEventFromPattern(event->Pattern());
        event = FSeriesEvent.get();
    }
    // Comes before the options: it sets FEvent, which they work on, and resets FIntersection.
    SetDefault(event);
    FShowResources = info->ShowResources;
    FEditSeries = series;
    FRecurrenceActivate = info->OnRecurrence;
    FAllowHiddenEvents = info->AllowHiddenEvents;
    FBias = info->BiasTime;
    // Follows the bias, the hidden-events flag and the resource flag because it runs the conflict
    // check at once.
    SetAllowIntersection(info->Intersection);
    // An event with neither a stored record nor a series has nothing to delete.
    SetAllowDelete(info->DeleteButton && (event->Source() || event->Pattern()));
    SetAllowRecurrence(info->RecurrenceButton && cxRecurrenceEditorRegistered() && Storage()->IsRecurrenceAvailable());
    // After SetAllowDelete, since the read-only switch takes the delete button's current state
    // into account.
    SetReadOnly(info->ReadOnly);
    FOnDeleteFunc = info->OnDeleteFunc;
    const TModalResult result = ShowEditor();
    AModified = FModified;
    return result == mrOk;
}

TModalResult TcxVelSchedulerCustomEventEditor::ApplyChanges(TModalResult Result)
{
    TcxCustomSchedulerStorage *storage = Storage();
    if (Result == mrOk) {
        // Groups the storage changes into one update; the guard ends it even if posting throws.
        storage->BeginUpdate();
        auto end = qScopeGuard([storage] { storage->EndUpdate(); });
        if (SaveEventValuesFromControls()) {
            PostEvent();
            return mrOk;
        }
        // The application's update handler failed: nothing half-written is posted.
        Result = mrCancel;
    }
    // mrAbort is the result btnDeleteClick sets.
    if (Result == mrAbort) {
        DeleteEvent();
        return mrAbort;
    }
    // Handlers write to the event before OK is pressed, for example the all-day flag or a new
    // recurrence, so a cancel has to discard them and refresh the storage's view.
    FEvent->Cancel();
    FModified = false;
    storage->FullRefresh();
    return mrCancel;
}

void TcxVelSchedulerCustomEventEditor::PostEvent()
{
    TcxCustomSchedulerStorage *storage = Storage();
    TcxSchedulerEvent *pattern = FEvent->Pattern();
    // Exceptions of the old series are removed before its new definition is posted.
    if (FDeleteExceptions && pattern)
        pattern->DeleteExceptions();
    // OK on a stored event without edits only adds the bias to its times; nothing is copied or
    // posted.
    if (!FModified && FEvent->Source()) {
        FEvent->Start += FBias;
        FEvent->Finish += FBias;
        return;
    }
    // Chooses the record to write: the series pattern if there is one, else the event's own
    // record, else a new one.
    auto target = [&](TcxSchedulerEvent *Preferred) {
        if (Preferred)
            return Preferred;
        return FIsExistingNonOccurrence ? FEvent->Source() : storage->CreateEvent();
    };
    TcxSchedulerEvent *stored = nullptr;
    if (!FEvent->IsRecurring()) {
        // A plain event, or a series whose recurrence was removed: its pattern becomes plain.
        stored = target(pattern);
        stored->Assign(FEvent);
        stored->EventType = etNone;
    } else if (FEditSeries) {
        // A series head has no parent and no index within a series, so both are cleared after
        // Assign has copied them from the edited event.
        stored = target(pattern);
        stored->Assign(FEvent);
        stored->EventType = etPattern;
        stored->ParentID = Variant::Null();
        stored->RecurrenceIndex = -1;
    } else {
        // One changed member of a series is stored as a custom event linked to its pattern by
        // ParentID. The pattern itself stays as it is.
        stored = FIsExistingNonOccurrence ? FEvent->Source() : storage->CreateEvent();
        // Assign goes first; the type and the parent set below would otherwise be overwritten by
        // the copied values.
        stored->Assign(FEvent);
        stored->EventType = etCustom;
        if (pattern)
            stored->ParentID = pattern->ID;
    }
    stored->Post();
}

void TcxVelSchedulerCustomEventEditor::DeleteEvent()
{
    TcxSchedulerEvent *pattern = FEvent->Pattern();
    // FDeleteSeries is set when a series is being edited or the user chose the whole series.
    if (FDeleteSeries && pattern) {
        pattern->Delete();
        return;
    }
    if (pattern && (FEvent->EventType == etOccurrence || FEvent->EventType == etCustom)) {
        // One occurrence goes: the series keeps an exception in its place.
        TcxSchedulerEvent *gap = FEvent->Source() ? FEvent->Source() : Storage()->CreateEvent();
        // The exception is a copy of the occurrence, so it keeps the position it stands for; its
        // type and parent are set after the copy.
        gap->Assign(FEvent);
        gap->EventType = etException;
        gap->ParentID = pattern->ID;
        gap->Post();
        return;
    }
    FEvent->Delete();
}

// ------------------------------------------------------------------ TcxVelSchedulerEventEditorForm

TcxVelSchedulerEventEditorForm::TcxVelSchedulerEventEditorForm(TComponent *AOwner)
    : TcxVelSchedulerCustomEventEditor(AOwner)
{
    // The components exist only once the layout has been read, so the lookups below must follow.
    // The form owns them and the members merely point to them.
    stdforms::LoadTemplate(this, QStringLiteral("TcxVelSchedulerEventEditorForm"));
    pnlCaption = Need<TPanel>(this, "pnlCaption");
    pnlInformation = Need<TPanel>(this, "pnlInformation");
    pnlTime = Need<TPanel>(this, "pnlTime");
    pnlRecurrenceInfo = Need<TPanel>(this, "pnlRecurrenceInfo");
    pnlReminder = Need<TPanel>(this, "pnlReminder");
    pnlResource = Need<TPanel>(this, "pnlResource");
    pnlButtons = Need<TPanel>(this, "pnlButtons");
    pnlRecurrence = Need<TPanel>(this, "pnlRecurrence");
    lbSubject = Need<TLabel>(this, "lbSubject");
    lbLocation = Need<TLabel>(this, "lbLocation");
    lbLabel = Need<TLabel>(this, "lbLabel");
    lbInformation = Need<TLabel>(this, "lbInformation");
    lbStartTime = Need<TLabel>(this, "lbStartTime");
    lbEndTime = Need<TLabel>(this, "lbEndTime");
    lbRecurrence = Need<TLabel>(this, "lbRecurrence");
    lbRecurrencePattern = Need<TLabel>(this, "lbRecurrencePattern");
    lbShowTimeAs = Need<TLabel>(this, "lbShowTimeAs");
    lbResource = Need<TLabel>(this, "lbResource");
    teSubject = Need<TcxTextEdit>(this, "teSubject");
    teLocation = Need<TcxTextEdit>(this, "teLocation");
    meMessage = Need<TcxMemo>(this, "meMessage");
    deStart = Need<TcxDateEdit>(this, "deStart");
    deEnd = Need<TcxDateEdit>(this, "deEnd");
    teStart = Need<TcxTimeEdit>(this, "teStart");
    teEnd = Need<TcxTimeEdit>(this, "teEnd");
    cbAllDayEvent = Need<TcxCheckBox>(this, "cbAllDayEvent");
    cbReminder = Need<TcxCheckBox>(this, "cbReminder");
    icbLabel = Need<TcxImageComboBox>(this, "icbLabel");
    icbShowTimeAs = Need<TcxImageComboBox>(this, "icbShowTimeAs");
    cbReminderMinutesBeforeStart = Need<TcxComboBox>(this, "cbReminderMinutesBeforeStart");
    cbResources = Need<TcxCheckComboBox>(this, "cbResources");
    btnOk = Need<TButton>(this, "btnOk");
    btnCancel = Need<TButton>(this, "btnCancel");
    btnDelete = Need<TButton>(this, "btnDelete");
    btnRecurrence = Need<TButton>(this, "btnRecurrence");
    btnFindAvailable = Need<TButton>(this, "btnFindAvailable");
}

void TcxVelSchedulerEventEditorForm::Edited(const TComponent *Control)
{
    if (FLoading)
        return;
    // FEdited decides which controls are written back, while FModified decides whether closing
    // asks and whether PostEvent writes.
    FEdited.insert(Control);
    FModified = true;
}

void TcxVelSchedulerEventEditorForm::InitializeControls()
{
    TcxCustomSchedulerStorage *storage = Storage();
    // Without reminder support the panel is hidden and its list is left unfilled; saving also
    // skips the reminder fields when that panel is hidden.
    const bool reminders = storage->IsReminderAvailable() && storage->RemindersActive();
    pnlReminder->SetVisible(reminders);
    if (reminders) {
        cbReminderMinutesBeforeStart->Items()->Clear();
        for (int minutes : cxMinutesIntervals())
            cbReminderMinutesBeforeStart->Items()->Add(cxMinutesToText(minutes));
    }
    icbLabel->ClearItems();
    for (const TcxEventLabel &label : cxEventLabels())
        icbLabel->AddItem(label.Caption, Variant(label.Color));
    lbSubject->SetCaption(Res("scxSubject"));
    lbLocation->SetCaption(Res("scxLocation"));
    lbLabel->SetCaption(Res("scxLabel"));
    lbInformation->SetCaption(Res("scxEventsConflict"));
    btnFindAvailable->SetCaption(Res("scxFindAvailableTime"));
    lbStartTime->SetCaption(Res("scxStartTime"));
    lbEndTime->SetCaption(Res("scxEndTime"));
    cbAllDayEvent->SetCaption(Res("scxAllDayEvent"));
    lbRecurrence->SetCaption(Res("scxRecurrencePattern"));
    cbReminder->SetCaption(Res("scxReminder"));
    lbShowTimeAs->SetCaption(Res("scxShowTimeAs"));
    lbResource->SetCaption(Res("scxResource"));
    btnOk->SetCaption(Res("scxOk"));
    btnCancel->SetCaption(Res("scxCancel"));
    btnDelete->SetCaption(Res("scxDelete"));
    btnRecurrence->SetCaption(Res("scxRecurrence"));
    SetCaption(Res("scxEvent") + QStringLiteral(" - ") + (FEvent->Caption.isEmpty() ? Res("scxUntitled") : FEvent->Caption));
    btnRecurrence->SetEnabled(storage->IsRecurrenceAvailable());
    teStart->SetUse24HourFormat(SystemUses24Hours());
    teEnd->SetUse24HourFormat(SystemUses24Hours());
}

// Shows the last day of an all-day event, not the midnight after it: from 10 May 0:00 to 12 May
// 0:00 the end date reads 11 May, and EditedFinish adds the day again. An all-day event of zero
// length keeps its own day, so its end does not fall before its start.
void TcxVelSchedulerEventEditorForm::ShowTimes(TDateTime Start, TDateTime Finish, bool AllDay)
{
    deStart->SetDate(Day(Start));
    teStart->SetTime(Start);
    // An all-day event ends at midnight after its last day.
    deEnd->SetDate(AllDay ? Day(Finish) - (Finish == Day(Finish) && Finish > Start ? 1 : 0) : Day(Finish));
    teEnd->SetTime(Finish);
}

void TcxVelSchedulerEventEditorForm::LoadEventValuesIntoControls()
{
    TcxCustomSchedulerStorage *storage = Storage();
    teSubject->SetText(FEvent->Caption);
    pnlCaption->SetEnabled(true);
    teSubject->SetEnabled(storage->IsCaptionAvailable());
    teLocation->SetText(FEvent->Location);
    teLocation->SetEnabled(storage->IsLocationAvailable());
    meMessage->SetText(FEvent->Message);
    meMessage->SetEnabled(storage->IsMessageAvailable());
    // An empty label list is disabled even when the storage can keep colours.
    icbLabel->SetEnabled(storage->IsLabelColorAvailable() && icbLabel->Items()->Count() > 0);
    icbLabel->SetItemIndex(icbLabel->IndexOfValue(Variant(FEvent->LabelColor)));
    ShowTimes(FEvent->Start, FEvent->Finish, FEvent->AllDayEvent);
    cbAllDayEvent->SetChecked(FEvent->AllDayEvent);
    // A state beyond the items of the list shows as no selection, and saving then leaves the
    // event's state alone.
    icbShowTimeAs->SetItemIndex(FEvent->State < icbShowTimeAs->Items()->Count() ? FEvent->State : -1);
    icbShowTimeAs->SetEnabled(storage->IsStateAvailable());
    cbReminder->SetChecked(FEvent->Reminder);
    cbReminderMinutesBeforeStart->SetText(cxMinutesToText(FEvent->ReminderMinutesBeforeStart));
    cbReminderMinutesBeforeStart->SetEnabled(FEvent->Reminder);
    LoadResources();
    pnlInformation->SetVisible(false);
    FEdited.clear();
    // The application's handler comes last and sees filled controls. FLoading is still up, so what
    // it changes is not recorded as an edit.
    CallHandler(OnLoadEvent);
}

void TcxVelSchedulerEventEditorForm::LoadResources()
{
    cbResources->ClearItems();
    for (const TcxSchedulerStorageResourceItem &r : Storage()->Resources()) {
        if (r.ResourceID.IsNull() || r.ResourceID.IsEmpty() || r.ResourceID.AsString().isEmpty())
            continue;
        // A shared resource is listed even if it is hidden or read-only. Saving rebuilds the
        // shares from the checked items, so leaving it out would drop that share.
        const bool shared = FEvent->IsSharedWithResource(r.ResourceID);
        const bool usable = r.Visible && !r.ReadOnly;
        if (usable || shared)
            cbResources->AddItem(r.Name, r.ResourceID, shared, usable);
    }
}

TDateTime TcxVelSchedulerEventEditorForm::EditedStart() const
{
    const bool allDay = cbAllDayEvent->Checked();
    // Date and time controls add up, as one holds whole days and the other a fraction. The hidden
    // time of an all-day event is ignored.
    return deStart->Date() + (allDay ? 0 : teStart->Time()) + FBias;
}

TDateTime TcxVelSchedulerEventEditorForm::EditedFinish() const
{
    const bool allDay = cbAllDayEvent->Checked();
    // An all-day event lasts through its end date, so it finishes one day later at midnight: an
    // end date of 11 May gives 12 May 0:00.
    return deEnd->Date() + (allDay ? 1 : teEnd->Time()) + FBias;
}

void TcxVelSchedulerEventEditorForm::SetEditedTimeToEvent()
{
    // Writes to the live event; callers enclose this in SaveEventTime and RestoreEventTime.
    FEvent->Start = EditedStart();
    FEvent->Finish = EditedFinish();
    if (icbShowTimeAs->ItemIndex() >= 0)
        FEvent->State = icbShowTimeAs->ItemIndex();
    if (pnlResource->Visible()) {
        // Null clears the existing shares, after which each checked resource is added. With none
        // checked the event ends up without a resource.
        FEvent->SetResourceID(Variant::Null());
        for (int i = 0; i < cbResources->Count(); ++i)
            if (cbResources->Checked(i))
                FEvent->ShareWithResource(cbResources->ItemValue(i));
    }
}

void TcxVelSchedulerEventEditorForm::ShowConflict(bool Conflict)
{
    pnlInformation->SetVisible(Conflict);
    // FormCloseQuery also reads this state: while OK is disabled by a conflict, Cancel closes
    // without offering to save.
    btnOk->SetEnabled(!Conflict);
}

bool TcxVelSchedulerEventEditorForm::SaveEventValuesFromControls()
{
    // Untouched fields keep the event's own values, including any that a control could not display
    // exactly.
    if (IsEdited(teSubject))
        FEvent->Caption = teSubject->Text();
    if (IsEdited(teLocation))
        FEvent->Location = teLocation->Text();
    if (IsEdited(meMessage))
        FEvent->Message = meMessage->Text();
    const bool timeEdited = IsEdited(deStart) || IsEdited(teStart) || IsEdited(deEnd) || IsEdited(teEnd) ||
                            IsEdited(cbAllDayEvent);
    // For a series the time panel is hidden and its controls are not the source: the recurrence
    // editor and the free-time search have already written the times to the event.
    if (timeEdited && !(FEditSeries && FEvent->IsRecurring())) {
        FEvent->AllDayEvent = cbAllDayEvent->Checked();
        FEvent->Start = EditedStart();
        FEvent->Finish = EditedFinish();
    }
    if (IsEdited(icbShowTimeAs) && icbShowTimeAs->ItemIndex() >= 0)
        FEvent->State = icbShowTimeAs->ItemIndex();
    if (IsEdited(icbLabel) && icbLabel->ItemIndex() >= 0)
        FEvent->LabelColor = icbLabel->ItemValue(icbLabel->ItemIndex()).AsInteger();
    if (IsEdited(cbResources) && pnlResource->Visible()) {
        FEvent->SetResourceID(Variant::Null());
        for (int i = 0; i < cbResources->Count(); ++i)
            if (cbResources->Checked(i))
                FEvent->ShareWithResource(cbResources->ItemValue(i));
    }
    if (pnlReminder->Visible()) {
        if (IsEdited(cbReminder))
            FEvent->Reminder = cbReminder->Checked();
        int minutes = 0;
        // Text that cannot be read as a duration leaves the previous reminder time in place.
        if (IsEdited(cbReminderMinutesBeforeStart) && cxTextToMinutes(cbReminderMinutesBeforeStart->Text(), minutes))
            FEvent->ReminderMinutesBeforeStart = minutes;
    }
    // The application's handler runs after all fields are set and can adjust them. If it fails,
    // ApplyChanges cancels instead of posting.
    return CallHandler(OnUpdateEvent);
}

void TcxVelSchedulerEventEditorForm::RefreshRecurrenceInfo()
{
    lbRecurrencePattern->SetCaption(FSavedRecurrenceInfo.Description(FPatternStart - FBias));
    // The panel grows to hold the description.
    const int lines = 1 + lbRecurrencePattern->Caption().size() / 70;
    // Assumes about 70 characters a line: 150 characters give 1 + 2 = 3 lines and a height of 18 +
    // 48 = 66. A short text needs one line, which is the minimum of 34.
    pnlRecurrenceInfo->SetHeight(std::max(34, 18 + 16 * lines));
}

void TcxVelSchedulerEventEditorForm::UpdateVisibility()
{
    if (FLoading)
        return;
    pnlResource->SetVisible(FShowResources);
    const TcxEventType type = FEvent->EventType;
    // Times can be edited for a plain event or for a single member of a series; a series as a
    // whole shows its recurrence description instead.
    const bool timePanel = type == etNone || ((type == etOccurrence || type == etCustom) && !FEditSeries);
    pnlTime->SetVisible(timePanel);
    pnlRecurrenceInfo->SetVisible(!timePanel);
    if (!timePanel)
        RefreshRecurrenceInfo();
    teStart->SetVisible(!cbAllDayEvent->Checked());
    teEnd->SetVisible(!cbAllDayEvent->Checked());
    // Last, because the check counts the chosen resources only when their panel is visible.
    CheckIntersection();
}

void TcxVelSchedulerEventEditorForm::SetReadOnly(bool v)
{
    // Taken before the inherited call changes the state, so that leaving read-only mode does not
    // enable a delete button that was disabled.
    const bool deleteWasEnabled = btnDelete->Enabled() && !FReadOnly;
    TcxVelSchedulerCustomEventEditor::SetReadOnly(v);
    for (TControl *c : std::initializer_list<TControl *>{pnlCaption, pnlReminder, pnlTime, pnlResource, icbShowTimeAs,
                                                          icbLabel, btnCancel})
        c->SetEnabled(!v);
    // The message is made read-only, not disabled, so a long text can still be scrolled and
    // copied.
    meMessage->SetReadOnly(v);
    btnDelete->SetEnabled(deleteWasEnabled && !v);
}

void TcxVelSchedulerEventEditorForm::SetAllowDelete(bool v)
{
    TcxVelSchedulerCustomEventEditor::SetAllowDelete(v);
    btnDelete->SetEnabled(v && !FReadOnly);
}

void TcxVelSchedulerEventEditorForm::SetAllowRecurrence(bool v)
{
    TcxVelSchedulerCustomEventEditor::SetAllowRecurrence(v);
    pnlRecurrence->SetVisible(v);
}

TWinControl *TcxVelSchedulerEventEditorForm::FirstControl() const
{
    // A new event starts at its subject and an existing one at its message; the start date is the
    // fallback.
    if (FEvent->IsNew() && teSubject->Enabled())
        return teSubject;
    if (meMessage->Enabled())
        return meMessage;
    return deStart;
}

TModalResult TcxVelSchedulerEventEditorForm::ShowEditor()
{
    // Panels are settled before the focus is set, since a hidden control cannot take it.
    UpdateVisibility();
    SetActiveControl(FirstControl());
    cxRestoreDialogMetrics(this);
    // Stores the window's metrics on every way out, after the dialog has finished.
    auto store = qScopeGuard([this] { cxStoreDialogMetrics(this); });
    // Without a person the dialog is not activated by a window manager: it is here.
    if (!TDialogService::Instance().Interactive())
        Activate();
    return TcxVelSchedulerCustomEventEditor::ShowEditor();
}

void TcxVelSchedulerEventEditorForm::Activate()
{
    TcxVelSchedulerCustomEventEditor::Activate();
    // A window can be activated many times while it is open; the flag lets the recurrence editor
    // open by itself only the first time.
    if (FActivated)
        return;
    FActivated = true;
    if (FRecurrenceActivate)
        btnRecurrenceClick(btnRecurrence);
}

// ------------------------------------------------------------------ handlers

void TcxVelSchedulerEventEditorForm::DoChange(TObject *Sender)
{
    if (FLoading)
        return;
    Edited(dynamic_cast<TComponent *>(Sender));
    // These are the controls whose values SetEditedTimeToEvent passes to the conflict search. The
    // start date and the all-day box have handlers of their own.
    if (Sender == deEnd || Sender == teStart || Sender == teEnd || Sender == icbShowTimeAs || Sender == cbResources)
        CheckIntersection();
}

void TcxVelSchedulerEventEditorForm::deStartPropertiesChange(TObject *)
{
    if (FLoading)
        return;
    Edited(deStart);
    CheckIntersection();
    const bool allDay = cbAllDayEvent->Checked();
    // Keeps the length when the start moves. An all-day event of 3 days starting on 10 May ends on
    // 12 May: 10 + 3 - 1.
    deEnd->SetDate(deStart->Date() + std::floor(FDuration) - (allDay ? 1 : 0));
    // Measured again from the controls: in that example 2 days between the dates, plus 1 for the
    // all-day end, gives 3.
    FDuration = deEnd->Date() + teEnd->Time() - (deStart->Date() + teStart->Time()) + (allDay ? 1 : 0);
}

void TcxVelSchedulerEventEditorForm::cbAllDayEventPropertiesChange(TObject *)
{
    if (FLoading)
        return;
    const bool allDay = cbAllDayEvent->Checked();
    // The state follows the all-day box only while it still equals the default for the old
    // setting, so a state chosen by the user survives.
    if (icbShowTimeAs->ItemIndex() == cxDefaultEventState(FEvent->AllDayEvent)) {
        icbShowTimeAs->SetItemIndex(cxDefaultEventState(allDay));
        Edited(icbShowTimeAs);
    }
    // Must come after the comparison above, which needs the event's previous value.
    FEvent->AllDayEvent = allDay;
    Edited(cbAllDayEvent);
    UpdateVisibility();
}

void TcxVelSchedulerEventEditorForm::cbReminderClick(TObject *)
{
    if (FLoading)
        return;
    Edited(cbReminder);
    cbReminderMinutesBeforeStart->SetEnabled(cbReminder->Checked());
}

void TcxVelSchedulerEventEditorForm::cbReminderMinutesBeforeStartPropertiesValidate(TObject *)
{
    int minutes = 0;
    if (!cxTextToMinutes(cbReminderMinutesBeforeStart->Text(), minutes)) {
        MessageDlg(Res("scxInvalidNumber"), mtError, {mbOK});
        // Putting the old text back is not an edit, so the handlers are muted.
        FLoading = true;
        auto loaded = qScopeGuard([this] { FLoading = false; });
        cbReminderMinutesBeforeStart->SetText(cxMinutesToText(FEvent->ReminderMinutesBeforeStart));
        // Forgets the rejected entry, so saving does not write this control.
        FEdited.remove(cbReminderMinutesBeforeStart);
        return;
    }
    // Replaces the typed form with the standard wording for the same number of minutes.
    cbReminderMinutesBeforeStart->SetText(cxMinutesToText(minutes));
}

void TcxVelSchedulerEventEditorForm::cbReminderMinutesBeforeStartPropertiesInitPopup(TObject *)
{
    int minutes = 0;
    if (!cxTextToMinutes(cbReminderMinutesBeforeStart->Text(), minutes))
        return;
    const QString text = cxMinutesToText(minutes);
    const bool changed = text != cbReminderMinutesBeforeStart->Text();
    const QList<int> intervals = cxMinutesIntervals();
    // Finds the list entry closest to the typed time. With entries of 10 and 15 minutes, 12
    // selects 10, as 2 is less than 3; on a tie the earlier entry stays.
    int nearest = 0;
    for (int i = 1; i < intervals.size(); ++i)
        if (std::abs(intervals[i] - minutes) < std::abs(intervals[nearest] - minutes))
            nearest = i;
    {
        FLoading = true;
        auto loaded = qScopeGuard([this] { FLoading = false; });
        cbReminderMinutesBeforeStart->SetText(text);
        cbReminderMinutesBeforeStart->SetItemIndex(nearest);
        // Set again because selecting an item can replace the text, and the value typed by the
        // user must survive opening the list.
        cbReminderMinutesBeforeStart->SetText(text);
    }
    if (changed)
        Edited(cbReminderMinutesBeforeStart);
}

void TcxVelSchedulerEventEditorForm::btnRecurrenceClick(TObject *)
{
    // A plain event enters the recurrence editor with the times now in the controls. A series goes
    // in with its saved pattern times, as its time controls are hidden.
    if (FEvent->EventType == etNone) {
        FEvent->AllDayEvent = cbAllDayEvent->Checked();
        FEvent->Start = EditedStart();
        FEvent->Finish = EditedFinish();
    } else {
        FEvent->Start = FPatternStart;
        FEvent->Finish = FPatternFinish;
    }
    FEvent->RecurrenceInfo()->Assign(&FSavedRecurrenceInfo);
    if (cxShowRecurrenceEditor(FEvent, FReadOnly)) {
        {
            FLoading = true;
            auto loaded = qScopeGuard([this] { FLoading = false; });
            cbAllDayEvent->SetChecked(FEvent->AllDayEvent);
            // The event carries the bias here and the controls do not.
            ShowTimes(FEvent->Start - FBias, FEvent->Finish - FBias, FEvent->AllDayEvent);
        }
        // The accepted series becomes the starting point for the next visit to the recurrence
        // editor and for the description.
        FPatternStart = FEvent->Start;
        FPatternFinish = FEvent->Finish;
        FSavedRecurrenceInfo.Assign(FEvent->RecurrenceInfo());
        // Exceptions belong to the old recurrence and are deleted when the event is posted. From
        // here on the whole series is edited, so PostEvent writes the pattern.
        FDeleteExceptions = true;
        FSeriesHasExceptions = false;
        FEditSeries = true;
    } else if (FEvent->Pattern() && FEvent->EventType == etNone) {
        FDeleteExceptions = true; // the recurrence was removed
    }
    if (!FReadOnly)
        FModified = true;
    UpdateVisibility();
}

void TcxVelSchedulerEventEditorForm::btnDeleteClick(TObject *)
{
    // The application's callback can veto the deletion by returning false.
    if (FOnDeleteFunc && !FOnDeleteFunc(FEvent))
        return;
    if (FEvent->IsRecurring() && FEvent->Pattern()) {
        // When the series itself is open there is nothing to choose. For a single member the user
        // picks the occurrence or the series, and declining keeps the dialog open.
        if (FEditSeries) {
            FDeleteSeries = true;
        } else {
            bool series = false;
            if (!cxShowOccurrenceOrSeriesQuestion(FEvent, rqmDelete, series))
                return;
            FDeleteSeries = series;
        }
    }
    // Nothing is deleted yet: the close query runs first, and ApplyChanges does the deletion.
    SetModalResult(mrAbort);
}

void TcxVelSchedulerEventEditorForm::btnFindAvailableClick(TObject *)
{
    TDateTime start = 0, finish = 0;
    bool found = false;
    {
        // The inner block ends before the result is used, so the event has its own times again
        // when the found ones are shown.
        SaveEventTime();
        auto restore = qScopeGuard([this] { RestoreEventTime(); });
        SetEditedTimeToEvent();
        found = Storage()->FindAvailableTime(FEvent, FAllowHiddenEvents, start, finish);
    }
    if (found) {
        {
            FLoading = true;
            auto loaded = qScopeGuard([this] { FLoading = false; });
            ShowTimes(start - FBias, finish - FBias, cbAllDayEvent->Checked());
        }
        // The handlers were muted while the times were set, so the four controls are marked by
        // hand; otherwise saving would skip them.
        for (const TComponent *c : std::initializer_list<const TComponent *>{deStart, teStart, deEnd, teEnd})
            Edited(c);
        // Saving a series ignores the time controls, so the found times go directly to the event
        // and to the saved pattern times.
        if (FEvent->EventType == etPattern) {
            FEvent->Start = start;
            FEvent->Finish = finish;
            FPatternStart = start;
            FPatternFinish = finish;
        }
    } else {
        MessageDlg(Res("scxNoAvailableFreeTime"), mtInformation, {mbOK});
    }
    CheckIntersection();
    if (pnlRecurrenceInfo->Visible())
        RefreshRecurrenceInfo();
}

bool TcxVelSchedulerEventEditorForm::CloseQuery()
{
    bool can = TcxVelSchedulerCustomEventEditor::CloseQuery();
    // Asked only after the inherited query has agreed.
    if (can)
        FormCloseQuery(this, can);
    return can;
}

void TcxVelSchedulerEventEditorForm::FormCloseQuery(TObject *, bool &CanClose)
{
    const TModalResult result = ModalResult();
    // No question is needed for OK, for an unchanged event, or for Cancel while a conflict has
    // disabled OK and saving is not possible.
    CanClose = result == mrOk || !FModified || (result == mrCancel && !btnOk->Enabled());
    if (!CanClose && result == mrAbort) {
        CanClose = MessageDlg(Res("scxDeleteConfirmation"), mtWarning, {mbYes, mbNo}) == mrYes;
    } else if (!CanClose && result == mrCancel) {
        switch (MessageDlg(Res("scxExitConfirmation"), mtWarning, mbYesNoCancel)) {
        case mrYes:
            // The recurrence was removed in this dialog, so the exceptions of the former series go
            // before the event is saved as a plain one.
            if (FEvent->Pattern() && FEvent->EventType == etNone)
                FEvent->Pattern()->DeleteExceptions();
            // Yes means save: the cancel becomes OK and goes through the time check below.
            SetModalResult(mrOk);
            CanClose = true;
            break;
        case mrNo:
            CanClose = true;
            break;
        // The third answer returns to the dialog, as CanClose is still false.
        default:
            break;
        }
    }
    // Reads ModalResult again, not the local copy, to include a cancel that has just become OK.
    if (CanClose && ModalResult() == mrOk) {
        // An event may have zero length; only a finish before the start is refused, and the focus
        // then moves to the end date.
        if (EditedFinish() < EditedStart()) {
            MessageDlg(Res("scxWrongTimeBounds"), mtWarning, {mbOK});
            SetActiveControl(deEnd);
            CanClose = false;
        }
    }
    // Clears the result so that the refused answer does not stay behind and end the dialog.
    if (!CanClose)
        SetModalResult(mrNone);
}

} // namespace vel
