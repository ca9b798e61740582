#pragma once
// The scheduler's event dialog: the component class of the event-dialog item. An
// application designs its copy and hooks OnLoadEvent / OnUpdateEvent to read and write its
// own data; cxShowEventEditorEx edits one event of a scheduler storage with it.
#include "platform/cx/CxSchedulerDialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "project/model/EventDialogForm.h"
#include <QSet>

namespace vel {

// A plain form that holds the event: empty steps to load the controls, write the event
// back and apply the result; shown modally. The form of the project's event-dialog item.
class TcxVelSchedulerCustomEditorForm : public TForm, public IEventDialogForm {
    VEL_CLASS(TcxVelSchedulerCustomEditorForm, TForm)
public:
    explicit TcxVelSchedulerCustomEditorForm(TComponent *AOwner) : TForm(AOwner) {}
    TProjectItem *ProjectItem = nullptr; // the event-dialog item that made the form
    void SetDialogItem(TProjectItem *Item) override { ProjectItem = Item; }
    TcxSchedulerControlEvent *Event() const { return FEvent; }
    bool Modified() const { return FModified; }
    // Edits the event of EditInfo (a TcxSchedulerEventEditInfo) modally and releases the
    // form; true when it closed with OK and the event was written.
    bool cxShowEventEditorEx(TObject *Scheduler, TObject *EditInfo, bool &AModified) override;

protected:
    virtual void LoadEventValuesIntoControls() {}
    virtual bool SaveEventValuesFromControls() { return true; }
    // Carries out the modal result; answers it as it finally stands (OK only when saved).
    virtual TModalResult ApplyChanges(TModalResult Result) { return Result; }
    // Shows the form modally (a scripted answer counts as a press of its button) and applies
    // the result.
    virtual TModalResult ShowEditor();

    TcxSchedulerControlEvent *FEvent = nullptr;
    bool FModified = false;
};

// The editing of one event: intersections, delete, recurrence, the edited time applied for
// a moment, posting to the storage.
class TcxVelSchedulerCustomEventEditor : public TcxVelSchedulerCustomEditorForm {
    VEL_CLASS(TcxVelSchedulerCustomEventEditor, TcxVelSchedulerCustomEditorForm)
public:
    explicit TcxVelSchedulerCustomEventEditor(TComponent *AOwner);
    ~TcxVelSchedulerCustomEventEditor() override;

    bool cxShowEventEditorEx(TObject *Scheduler, TObject *EditInfo, bool &AModified) override;
    // Loads an event into this dialog (as making the dialog with it does).
    void SetDefault(TcxSchedulerControlEvent *AEvent);

    TcxCustomSchedulerStorage *Storage() const { return FEvent ? FEvent->Storage() : nullptr; }
    bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool v) { FReadOnly = v; }
    bool AllowIntersection() const { return FIntersection; }
    void SetAllowIntersection(bool v);
    virtual void SetAllowDelete(bool v) { FAllowDelete = v; }
    virtual void SetAllowRecurrence(bool v) { FAllowRecurrence = v; }
    bool EditSeries() const { return FEditSeries; }
    bool DeleteSeries() const { return FDeleteSeries; }
    bool DeleteExceptions() const { return FDeleteExceptions; }
    TDateTime Bias() const { return FBias; }

    // True when the edited time overlaps other events and intersections are not allowed;
    // shows or hides the conflict panel.
    virtual bool CheckIntersection();

    TMethod OnLoadEvent, OnUpdateEvent; // TNotifyEvent; Sender is the event

protected:
    virtual void InitializeControls() {}
    virtual void UpdateVisibility() {}
    // The times, state and resources the controls hold, written into the event.
    virtual void SetEditedTimeToEvent() {}
    virtual void ShowConflict(bool Conflict) {}
    // Saves state, start, finish and resources; nested calls restore at the outermost.
    void SaveEventTime();
    void RestoreEventTime();
    TModalResult ApplyChanges(TModalResult Result) override;
    void PostEvent();
    void DeleteEvent();
    // Runs a handler of the application; a raised error is shown, and the answer is false.
    bool CallHandler(const TMethod &Handler);

    bool FLoading = false;
    bool FReadOnly = false;
    bool FAllowDelete = false;
    bool FAllowRecurrence = false;
    bool FIntersection = true;
    bool FAllowHiddenEvents = false;
    bool FShowResources = false;
    bool FEditSeries = false;
    bool FRecurrenceActivate = false;
    bool FDeleteSeries = false;
    bool FDeleteExceptions = false;
    bool FIsExistingNonOccurrence = false;
    bool FSeriesHasExceptions = false;
    TDateTime FPatternStart = 0, FPatternFinish = 0;
    TcxSchedulerEventRecurrenceInfo FSavedRecurrenceInfo;
    TDateTime FDuration = 0;
    TDateTime FBias = 0;
    std::function<bool(TcxSchedulerEvent *)> FOnDeleteFunc;

private:
    int FSaveCount = 0;
    int FSavedState = 0;
    TDateTime FSavedStart = 0, FSavedFinish = 0;
    Variant FSavedResourceID;
    std::unique_ptr<TcxSchedulerControlEvent> FSeriesEvent; // made from the pattern for this dialog
};

// The dialog with its controls.
class TcxVelSchedulerEventEditorForm : public TcxVelSchedulerCustomEventEditor {
    VEL_CLASS(TcxVelSchedulerEventEditorForm, TcxVelSchedulerCustomEventEditor)
public:
    explicit TcxVelSchedulerEventEditorForm(TComponent *AOwner);

    void SetReadOnly(bool v) override;
    void SetAllowDelete(bool v) override;
    void SetAllowRecurrence(bool v) override;
    bool CloseQuery() override;
    void Activate() override;
    // Whether a control was changed since the event was loaded.
    bool IsEdited(const TComponent *Control) const { return FEdited.contains(Control); }

    // Handlers the layout names.
    void DoChange(TObject *Sender);
    void deStartPropertiesChange(TObject *Sender);
    void cbAllDayEventPropertiesChange(TObject *Sender);
    void cbReminderClick(TObject *Sender);
    void cbReminderMinutesBeforeStartPropertiesValidate(TObject *Sender);
    void cbReminderMinutesBeforeStartPropertiesInitPopup(TObject *Sender);
    void btnRecurrenceClick(TObject *Sender);
    void btnDeleteClick(TObject *Sender);
    void btnFindAvailableClick(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);

    TPanel *pnlCaption, *pnlInformation, *pnlTime, *pnlRecurrenceInfo, *pnlReminder, *pnlResource, *pnlButtons,
        *pnlRecurrence;
    TLabel *lbSubject, *lbLocation, *lbLabel, *lbInformation, *lbStartTime, *lbEndTime, *lbRecurrence,
        *lbRecurrencePattern, *lbShowTimeAs, *lbResource;
    TcxTextEdit *teSubject, *teLocation;
    TcxMemo *meMessage;
    TcxDateEdit *deStart, *deEnd;
    TcxTimeEdit *teStart, *teEnd;
    TcxCheckBox *cbAllDayEvent, *cbReminder;
    TcxImageComboBox *icbLabel, *icbShowTimeAs;
    TcxComboBox *cbReminderMinutesBeforeStart;
    TcxCheckComboBox *cbResources;
    TButton *btnOk, *btnCancel, *btnDelete, *btnRecurrence, *btnFindAvailable;

protected:
    void InitializeControls() override;
    void LoadEventValuesIntoControls() override;
    bool SaveEventValuesFromControls() override;
    void UpdateVisibility() override;
    void SetEditedTimeToEvent() override;
    void ShowConflict(bool Conflict) override;
    TModalResult ShowEditor() override;

private:
    TDateTime EditedStart() const;
    TDateTime EditedFinish() const;
    // Shows times of the storage (minus the bias) in the date and time editors.
    void ShowTimes(TDateTime Start, TDateTime Finish, bool AllDay);
    void LoadResources();
    void RefreshRecurrenceInfo();
    void Edited(const TComponent *Control);
    TWinControl *FirstControl() const;
    QSet<const TComponent *> FEdited;
    bool FActivated = false;
};

} // namespace vel
