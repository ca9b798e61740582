// What the scheduler's event dialogs use: edit settings, label and state lists, reminder texts,
// the recurrence editor, the stored dialog metrics.
#include "platform/cx/CxSchedulerDialogs.h"
#include "platform/forms/PlaceControl.h"
#include "platform/cx/CxSchedulerDBStorage.h"
#include "platform/cx/CxTexts.h"
#include "platform/rtl/DroppedError.h"
#include "platform/settings/SettingsRegistry.h"
#include "platform/variant/VariantOps.h"
#include "platform/vcl/ClassRegistry.h"
#include <QRegularExpression>
#include <cmath>

namespace vel {

// Supplies the parts an event dialog is built from: text and list helpers, questions, stored
// window metrics, a recurrence form and the edit controls. Two replaceable editors are held in
// function-local statics: the recurrence editor starts with the built-in form, while the event
// editor starts empty and runs only once a function is set and the registered flag is on. The
// recurrence form is filled by LoadFrom, shown modally, and written back by SaveTo only on OK. The
// combo boxes keep their values in lists parallel to their items, so both have to change together.
VEL_PUBLISHED(TcxSchedulerEventEditInfo) {}
VEL_PUBLISHED(TcxSchedulerRecurrenceEventEditorForm) {}
VEL_PUBLISHED(TcxTimeEdit)
{
    p.Property("Use24HourFormat", &TcxTimeEdit::Use24HourFormat, &TcxTimeEdit::SetUse24HourFormat).Default(true);
}
VEL_PUBLISHED(TcxImageComboBox) {}
VEL_PUBLISHED(TcxCheckComboBox) {}

namespace {

QString Res(const char *Key) { return cxGetResourceString(QString::fromLatin1(Key)); }

TcxRecurrenceEditorProc &RecurrenceEditor()
{
    // The editor used until cxSetRecurrenceEditor replaces it. Being a static local, it is created
    // at the first call, whichever function makes it.
    static TcxRecurrenceEditorProc editor = [](TcxSchedulerEvent *Event, bool ReadOnly) {
        auto *form = new TcxSchedulerRecurrenceEventEditorForm(nullptr);
        // Frees the form on every way out, including an exception from loading or from the dialog.
        auto free = qScopeGuard([form] { form->Free(); });
        form->LoadFrom(Event);
        form->SetEnabled(true);
        const TModalResult result = ExecuteDialogForm(form);
        // In read-only use the form is still shown, but its result is ignored, so neither OK nor
        // Remove touches the event.
        if (ReadOnly)
            return false;
        if (result == mrOk) {
            form->SaveTo(Event);
            return true;
        }
        if (result == mrAbort)
            Event->EventType = etNone; // the recurrence removed
        return false;
    };
    return editor;
}

bool &EventEditorRegistered()
{
    static bool registered = false;
    return registered;
}

QString MetricsKey(TCustomForm *Form)
{
    // The key holds the class name, so all forms of one class share a single stored position and
    // size.
    return QStringLiteral("Software\\Velmora\\DialogMetrics\\") + Form->ClassName();
}

} // namespace

QList<TcxEventLabel> cxEventLabels()
{
    static const struct {
        const char *Key;
        int Color;
    } labels[] = {{"scxLabelNone", 0x20000000},   {"scxLabelImportant", 0x8080FF}, {"scxLabelBusiness", 0xFF8080},
                  {"scxLabelPersonal", 0x80FF80}, {"scxLabelVacation", 0xC0C0C0},  {"scxLabelMustAttend", 0x80C0FF},
                  {"scxLabelTravel", 0xFFFF80},   {"scxLabelPreparation", 0x808000}, {"scxLabelBirthday", 0xFF80FF},
                  {"scxLabelAnniversary", 0x808080}, {"scxLabelPhoneCall", 0x80FFFF}};
    QList<TcxEventLabel> list;
    // The image index runs one behind the row: "None" gets -1, which is no image, and the next
    // label gets 0. Inserting a row shifts the images of those after it.
    for (int i = 0; i < int(std::size(labels)); ++i)
        list << TcxEventLabel{Res(labels[i].Key), i - 1, labels[i].Color};
    return list;
}

QStringList cxEventStateCaptions()
{
    return {Res("scxFree"), Res("scxTentative"), Res("scxBusy"), Res("scxOutOfOffice")};
}

int cxDefaultEventState(bool AllDay) { return AllDay ? tlsFree : tlsBusy; }

// Picks the largest unit that divides the minutes evenly: 20160 gives 2 weeks, 2880 gives 2 days,
// 120 gives 2 hours, and 90 stays 90 minutes. The test for a positive number keeps 0 from being
// shown as 0 weeks, since 0 divides by everything.
QString cxMinutesToText(int Minutes)
{
    if (Minutes > 0 && Minutes % 10080 == 0)
        return Res("scxWeeks").arg(Minutes / 10080);
    if (Minutes > 0 && Minutes % 1440 == 0)
        return Res("scxDays").arg(Minutes / 1440);
    if (Minutes > 0 && Minutes % 60 == 0)
        return Res("scxHours").arg(Minutes / 60);
    return Res("scxMinutes").arg(Minutes);
}

// Reads a number and an optional unit; Minutes is left as it was when the answer is false.
bool cxTextToMinutes(const QString &Value, int &Minutes)
{
    // Digits with an optional decimal part, then letters of any script and an optional full stop.
    // A sign or a second number makes the text unreadable.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+(?:[.,]\\d+)?)\\s*(\\p{L}*)\\.?\\s*$"));
    const QRegularExpressionMatch m = form.match(Value);
    if (!m.hasMatch())
        return false;
    QString number = m.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    const double amount = number.toDouble();
    const QString unit = m.captured(2).toLower();
    // Units by their first letters in the three languages.
    static const struct {
        const char *Prefix;
        int Minutes;
    } units[] = {{"m", 1},    {"мин", 1},   {"хв", 1},   {"h", 60},    {"ч", 60},     {"год", 60},
                 {"d", 1440}, {"дн", 1440}, {"д", 1440}, {"w", 10080}, {"н", 10080},  {"т", 10080}};
    // No unit means minutes. A factor of 0 marks a unit not yet recognised, and the first matching
    // prefix ends the search.
    int factor = unit.isEmpty() ? 1 : 0;
    for (const auto &u : units)
        if (factor == 0 && unit.startsWith(QString::fromUtf8(u.Prefix)))
            factor = u.Minutes;
    const double minutes = amount * factor;
    // The upper limit also keeps the rounded value well inside an int. "1.5 hours" gives 1.5 * 60
    // = 90, while "5 x" fails because its factor stays 0.
    if (factor == 0 || minutes > 1e7)
        return false;
    Minutes = int(std::lround(minutes));
    return true;
}

QList<int> cxMinutesIntervals()
{
    return {0, 5, 10, 15, 30, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 660, 720, 1080, 1440, 2880, 4320, 5760, 10080, 20160};
}

bool cxShowOccurrenceOrSeriesQuestion(const TcxSchedulerEvent *Event, TcxRecurrenceQuestionMode Mode, bool &Series)
{
    const QString caption = Event->Caption.isEmpty() ? Res("scxUntitled") : Event->Caption;
    const TModalResult r = MessageDlg(Res(Mode == rqmOpen ? "scxOpenRecurring" : "scxDeleteRecurring").arg(caption),
                                      mtConfirmation, mbYesNoCancel);
    // Cancel or closing the question leaves Series unchanged, so the caller must look at the
    // answer first.
    if (r != mrYes && r != mrNo)
        return false;
    Series = r == mrNo;
    return true;
}

void cxSetRecurrenceEditor(TcxRecurrenceEditorProc Editor) { RecurrenceEditor() = std::move(Editor); }
bool cxRecurrenceEditorRegistered() { return bool(RecurrenceEditor()); }

bool cxShowRecurrenceEditor(TcxSchedulerEvent *Event, bool ReadOnly)
{
    // The test comes first because calling an empty std::function throws; without an editor the
    // answer is simply false.
    return cxRecurrenceEditorRegistered() && RecurrenceEditor()(Event, ReadOnly);
}

void cxSetEventEditorRegistered(bool Registered) { EventEditorRegistered() = Registered; }
bool cxEventEditorRegistered() { return EventEditorRegistered(); }

namespace {
TcxEventEditorProc &EventEditor()
{
    static TcxEventEditorProc editor;
    return editor;
}
} // namespace

void cxSetEventEditor(TcxEventEditorProc Editor)
{
    EventEditor() = std::move(Editor);
}

bool cxShowEventEditor(TObject *Scheduler, TcxSchedulerEventEditInfo &Info, bool &Modified)
{
    // Cleared before the editor is looked for, so the caller never reads a stale value when no
    // dialog opens.
    Modified = false;
    return cxEventEditorRegistered() && EventEditor() && EventEditor()(Scheduler, Info, Modified);
}

void cxRestoreDialogMetrics(TCustomForm *Form)
{
    try {
        TRegistry reg;
        // Opens the key without creating it. A missing Width means nothing was stored yet, and the
        // designed bounds stay.
        if (!reg.OpenKey(MetricsKey(Form), false) || !reg.ValueExists(QStringLiteral("Width")))
            return;
        const int w = reg.ReadInteger(QStringLiteral("Width")), h = reg.ReadInteger(QStringLiteral("Height"));
        // A stored size of zero or less is ignored together with its position.
        if (w > 0 && h > 0)
            Form->SetBounds(reg.ReadInteger(QStringLiteral("Left")), reg.ReadInteger(QStringLiteral("Top")), w, h);
    } catch (const std::exception &) {
        DropError("unreadable metrics: the designed size stays");
    }
}

void cxStoreDialogMetrics(TCustomForm *Form)
{
    try {
        TRegistry reg;
        // Here the key is created if it is missing, unlike in cxRestoreDialogMetrics.
        if (!reg.OpenKey(MetricsKey(Form), true))
            return;
        reg.WriteInteger(QStringLiteral("Left"), Form->Left());
        reg.WriteInteger(QStringLiteral("Top"), Form->Top());
        reg.WriteInteger(QStringLiteral("Width"), Form->Width());
        reg.WriteInteger(QStringLiteral("Height"), Form->Height());
    } catch (const std::exception &) {
        DropError("settings not writable: the next dialog opens at its designed size");
    }
}

// ------------------------------------------------------------------ recurrence editor

TcxSchedulerRecurrenceEventEditorForm::TcxSchedulerRecurrenceEventEditorForm(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("cxSchedulerRecurrenceEventEditorForm"));
    SetCaption(Res("scxRecurrenceCaption"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    cbPattern = PlaceControl<TcxComboBox>(this, "cbPattern", 8, 8, 140, 21);
    cbPattern->SetStyle(csDropDownList);
    // The lines of this text must follow the order of TcxRecurrence, because LoadFrom and SaveTo
    // convert between the item index and the enum directly.
    cbPattern->Items()->SetText(Res("scxPatternKinds"));
    sePeriodicity = PlaceControl<TcxSpinEdit>(this, "sePeriodicity", 156, 8, 60, 21);
    sePeriodicity->MinValue = 1;
    sePeriodicity->MaxValue = 999;
    cbEnd = PlaceControl<TcxComboBox>(this, "cbEnd", 8, 36, 140, 21);
    cbEnd->SetStyle(csDropDownList);
    // LoadFrom and SaveTo rely on this order: 0 no end, 1 after a count, 2 on a date.
    cbEnd->Items()->SetText(Res("scxEndKinds"));
    seCount = PlaceControl<TcxSpinEdit>(this, "seCount", 156, 36, 60, 21);
    seCount->MinValue = 1;
    seCount->MaxValue = 9999;
    deFinish = PlaceControl<TcxDateEdit>(this, "deFinish", 224, 36, 100, 21);
    btnOk = PlaceControl<TButton>(this, "btnOk", 8, 70, 90, 25);
    btnOk->SetCaption(Res("scxOk"));
    btnOk->SetModalResult(mrOk);
    btnOk->SetDefault(true);
    btnCancel = PlaceControl<TButton>(this, "btnCancel", 104, 70, 90, 25);
    btnCancel->SetCaption(Res("scxCancel"));
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);
    btnRemove = PlaceControl<TButton>(this, "btnRemove", 200, 70, 124, 25);
    btnRemove->SetCaption(Res("scxRemoveRecurrence"));
    // A result of its own lets the caller tell removing the recurrence from cancelling.
    btnRemove->SetModalResult(mrAbort);
    SetClientWidth(332);
    SetClientHeight(104);
}

void TcxSchedulerRecurrenceEventEditorForm::LoadFrom(const TcxSchedulerEvent *Event)
{
    const TcxSchedulerEventRecurrenceInfo *info = Event->RecurrenceInfo();
    // An event without recurrence is offered the weekly pattern, whatever its recurrence info
    // holds.
    cbPattern->SetItemIndex(Event->EventType == etNone ? cxreWeekly : info->Recurrence);
    sePeriodicity->SetValue(info->Periodicity);
    // A count takes precedence over a finish date, and with neither the series has no end.
    cbEnd->SetItemIndex(info->Count > 0 ? 1 : info->Finish > 0 ? 2 : 0);
    seCount->SetValue(info->Count > 0 ? info->Count : 10);
    // Unused end fields still get a usable proposal: 10 occurrences, or the start day plus 30. A
    // start of 45000.75 gives 45030, the floor dropping the time of day.
    deFinish->SetDate(info->Finish > 0 ? info->Finish : std::floor(Event->Start) + 30);
}

void TcxSchedulerRecurrenceEventEditorForm::SaveTo(TcxSchedulerEvent *Event) const
{
    TcxSchedulerEventRecurrenceInfo *info = Event->RecurrenceInfo();
    // With no item selected the index is -1, which the clamp turns into the first kind.
    const auto kind = TcxRecurrence(std::clamp(cbPattern->ItemIndex(), 0, 3));
    if (kind != info->Recurrence) {
        info->OccurDays = info->DayNumber = info->Month = 0; // the new kind takes its days from the start
        info->Recurrence = kind;
    }
    info->Periodicity = std::max(1, int(sePeriodicity->Value()));
    // At most one of Count and Finish is set after saving; the one not chosen becomes 0, which
    // LoadFrom reads as unset.
    info->Count = cbEnd->ItemIndex() == 1 ? std::max(1, int(seCount->Value())) : 0;
    info->Finish = cbEnd->ItemIndex() == 2 ? deFinish->Date() : 0;
    Event->EventType = etPattern;
}

// ------------------------------------------------------------------ editors

TDateTime TcxTimeEdit::Time() const
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm]?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(Text());
    if (!m.hasMatch())
        return 0;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    if (!m.captured(3).isEmpty()) {
        if (hour < 1 || hour > 12)
            return 0;
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives
        // 12 and 1 PM gives 13.
        hour = hour % 12 + (m.captured(3).startsWith(QLatin1Char('P'), Qt::CaseInsensitive) ? 12 : 0);
    }
    TDateTime t = 0;
    // Hours or minutes out of range, such as 25:00, fail to encode and read as 0 too.
    return TryEncodeTime(hour, minute, 0, 0, t) ? t : 0;
}

void TcxTimeEdit::SetTime(TDateTime Value)
{
    // Only the fraction of the day counts, rounded to whole minutes. 23:59:45 rounds to 1440,
    // which the remainder wraps to 0, shown as midnight instead of 24:00.
    const int minutes = int(std::lround((Value - std::floor(Value)) * 1440)) % 1440;
    const int h = minutes / 60, m = minutes % 60;
    if (F24Hour)
        SetText(QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')));
    else
        SetText(QStringLiteral("%1:%2 %3").arg(h % 12 == 0 ? 12 : h % 12).arg(m, 2, 10, QLatin1Char('0'))
                    .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM")));
}

void TcxTimeEdit::SetUse24HourFormat(bool v)
{
    // Rewrites the shown text in the new format: "14:05" becomes "2:05 PM". An empty edit stays
    // empty, but text that cannot be read becomes midnight.
    const TDateTime t = Time();
    F24Hour = v;
    if (!Text().isEmpty())
        SetTime(t);
}

// Adds to both lists, so that an item's index also finds its value. Items added through Items()
// alone would have no value and could shift the later ones.
void TcxImageComboBox::AddItem(const QString &Caption, const Variant &Value)
{
    Items()->Add(Caption);
    FValues << Value;
}

void TcxImageComboBox::ClearItems()
{
    Items()->Clear();
    FValues.clear();
}

// The first item with an equal value wins; -1 when there is none, which as an item index means no
// selection.
int TcxImageComboBox::IndexOfValue(const Variant &Value) const
{
    for (int i = 0; i < FValues.size(); ++i)
        if (VarSameValue(FValues[i], Value))
            return i;
    return -1;
}

void TcxCheckComboBox::AddItem(const QString &Caption, const Variant &Value, bool Checked, bool Enabled)
{
    Items()->Add(Caption);
    FValues << Value;
    FChecks << Checked;
    FEnabled << Enabled;
    // Only the shown text is brought up to date; filling the list does not call Change.
    ShowChecked();
}

void TcxCheckComboBox::ClearItems()
{
    Items()->Clear();
    FValues.clear();
    FChecks.clear();
    FEnabled.clear();
    ShowChecked();
}

void TcxCheckComboBox::SetChecked(int Index, bool Value)
{
    // Index must be that of an existing item. Setting the state an item already has does not call
    // Change either.
    if (!FEnabled.at(Index) || FChecks.at(Index) == Value)
        return;
    FChecks[Index] = Value;
    ShowChecked();
    Change();
}

void TcxCheckComboBox::ShowChecked()
{
    QStringList names;
    for (int i = 0; i < FChecks.size(); ++i)
        if (FChecks[i])
            names << Items()->Strings(i);
    // The box shows the checked captions in item order, for example "Room A; Room C", and is empty
    // when none is checked.
    TComboBox::SetText(names.join(QStringLiteral("; ")));
}

void RegisterCxSchedulerClasses()
{
    RegisterClasses<TcxSchedulerStorage, TcxSchedulerDBStorage, TcxTimeEdit, TcxImageComboBox, TcxCheckComboBox>();
}

} // namespace vel
