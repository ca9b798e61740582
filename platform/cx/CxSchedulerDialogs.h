#pragma once
// What the scheduler offers its event dialogs: the caller's edit settings, the label and
// state lists, the reminder minutes as text and back, the occurrence-or-series question,
// the recurrence editor, the dialog metrics store and the editors the dialog shows
// (time edit, image combo, checked combo).
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxSchedulerStorage.h"
#include "platform/forms/Forms.h"
#include <functional>

namespace vel {

// What the caller of an event dialog asks of it.
class TcxSchedulerEventEditInfo : public TPersistent {
    VEL_CLASS(TcxSchedulerEventEditInfo, TPersistent)
public:
    TcxSchedulerControlEvent *Event = nullptr;
    bool ReadOnly = false;
    bool ShowResources = false;
    bool ForcePatternEditing = false; // edit the series without asking
    bool OnRecurrence = false;        // open the recurrence editor at once
    bool DeleteButton = true;         // the caller allows deleting
    bool RecurrenceButton = true;     // the caller allows recurrence
    bool Intersection = true;         // overlapping events are allowed (no conflict test)
    bool AllowHiddenEvents = false;
    TDateTime BiasTime = 0;           // time-zone offset of the shown times
    TObject *LookAndFeel = nullptr;
    // Asked before a delete; false cancels it.
    std::function<bool(TcxSchedulerEvent *)> OnDeleteFunc;
};

// Labels: caption, image index and colour (the first, "None", is clDefault).
struct TcxEventLabel {
    QString Caption;
    int ImageIndex;
    int Color;
};
QList<TcxEventLabel> cxEventLabels();
// The captions of the four states in order (free, tentative, busy, out of office).
QStringList cxEventStateCaptions();
// The state a new event takes: free for an all-day event, busy for others.
int cxDefaultEventState(bool AllDay);

// Reminder minutes: "15 minutes", "2 hours", "1 days", "1 weeks" in the user's language;
// text back to minutes ("90", "1.5 hours", "2 h", "1 day"); false for a text that is none.
QString cxMinutesToText(int Minutes);
bool cxTextToMinutes(const QString &Text, int &Minutes);
// The reminder choices offered (minutes).
QList<int> cxMinutesIntervals();

// The occurrence-or-series question (Yes: this occurrence, No: the series). False on Cancel.
enum TcxRecurrenceQuestionMode { rqmOpen, rqmDelete };
bool cxShowOccurrenceOrSeriesQuestion(const TcxSchedulerEvent *Event, TcxRecurrenceQuestionMode Mode, bool &Series);

// The recurrence editor: edits the event's recurrence info (OK makes the event a pattern)
// or removes the recurrence (the event's type becomes none and the answer is false).
using TcxRecurrenceEditorProc = std::function<bool(TcxSchedulerEvent *Event, bool ReadOnly)>;
void cxSetRecurrenceEditor(TcxRecurrenceEditorProc Editor); // empty: none registered
bool cxRecurrenceEditorRegistered();
bool cxShowRecurrenceEditor(TcxSchedulerEvent *Event, bool ReadOnly);

// Whether an event dialog is registered (the standard package registers its own).
void cxSetEventEditorRegistered(bool Registered);
bool cxEventEditorRegistered();
// The event dialog a scheduler control opens: edits Info's event modally, true on OK.
using TcxEventEditorProc = std::function<bool(TObject *Scheduler, TcxSchedulerEventEditInfo &Info, bool &Modified)>;
void cxSetEventEditor(TcxEventEditorProc Editor);
bool cxShowEventEditor(TObject *Scheduler, TcxSchedulerEventEditInfo &Info, bool &Modified);

// Keeps a dialog's size and position per class in the user's settings.
void cxRestoreDialogMetrics(TCustomForm *Form);
void cxStoreDialogMetrics(TCustomForm *Form);

// The platform's recurrence editor: pattern kind, period, end; Remove takes the recurrence off.
class TcxSchedulerRecurrenceEventEditorForm : public TForm {
    VEL_CLASS(TcxSchedulerRecurrenceEventEditorForm, TForm)
public:
    explicit TcxSchedulerRecurrenceEventEditorForm(TComponent *AOwner);
    void LoadFrom(const TcxSchedulerEvent *Event);
    void SaveTo(TcxSchedulerEvent *Event) const;
    TcxComboBox *cbPattern, *cbEnd;
    TcxSpinEdit *sePeriodicity, *seCount;
    TcxDateEdit *deFinish;
    TButton *btnOk, *btnCancel, *btnRemove;
};

// A time of day as "HH:mm" (24-hour) or "h:mm AP"; an unreadable text reads as 0.
class TcxTimeEdit : public TcxTextEdit {
    VEL_CLASS(TcxTimeEdit, TcxTextEdit)
public:
    explicit TcxTimeEdit(TComponent *AOwner) : TcxTextEdit(AOwner) {}
    TDateTime Time() const;
    void SetTime(TDateTime Value);
    bool Use24HourFormat() const { return F24Hour; }
    void SetUse24HourFormat(bool v);

private:
    bool F24Hour = true;
};

// A combo box whose items carry a value each (the label colours, the states).
class TcxImageComboBox : public TcxComboBox {
    VEL_CLASS(TcxImageComboBox, TcxComboBox)
public:
    explicit TcxImageComboBox(TComponent *AOwner) : TcxComboBox(AOwner) {}
    void AddItem(const QString &Caption, const Variant &Value);
    void ClearItems();
    Variant ItemValue(int Index) const { return Index >= 0 && Index < FValues.size() ? FValues[Index] : Variant::Null(); }
    int IndexOfValue(const Variant &Value) const;

private:
    QList<Variant> FValues;
};

// A list of items with a check box each; an item may be disabled (shown, not changed).
class TcxCheckComboBox : public TcxComboBox {
    VEL_CLASS(TcxCheckComboBox, TcxComboBox)
public:
    explicit TcxCheckComboBox(TComponent *AOwner) : TcxComboBox(AOwner) {}
    void AddItem(const QString &Caption, const Variant &Value, bool Checked, bool Enabled);
    void ClearItems();
    int Count() const { return int(FChecks.size()); }
    Variant ItemValue(int Index) const { return FValues.at(Index); }
    bool Checked(int Index) const { return FChecks.at(Index); }
    // A disabled item keeps its state; a change fires OnChange.
    void SetChecked(int Index, bool Value);
    bool ItemEnabled(int Index) const { return FEnabled.at(Index); }

private:
    void ShowChecked();
    QList<Variant> FValues;
    QList<bool> FChecks, FEnabled;
};

void RegisterCxSchedulerClasses();

} // namespace vel
