#pragma once
// The scheduler control: a day or a week of its storage's events, in a column per shown
// resource, with the current time marked. A double click or Enter on an event or on free time
// opens the registered event dialog (cxShowEventEditor), Del deletes the event after asking;
// the arrow keys move the selected time, Page Up and Page Down go a day or a week on.
#include "platform/cx/CxSchedulerDialogs.h"
#include "platform/forms/Controls.h"
#include <algorithm>
#include <functional>

namespace vel {

class TcxScheduler;

// A view of the scheduler: whether it is the one shown.
class TcxSchedulerCustomView : public TPersistent {
    VEL_CLASS(TcxSchedulerCustomView, TPersistent)
public:
    explicit TcxSchedulerCustomView(TcxScheduler *Scheduler) : FScheduler(Scheduler) {}
    bool Active() const;
    void SetActive(bool v);

protected:
    TcxScheduler *FScheduler;
};

class TcxSchedulerDayView : public TcxSchedulerCustomView {
    VEL_CLASS(TcxSchedulerDayView, TcxSchedulerCustomView)
public:
    using TcxSchedulerCustomView::TcxSchedulerCustomView;
    // Minutes a row of the day stands for (5 to 60).
    int TimeScale() const { return FTimeScale; }
    void SetTimeScale(int v);
    // The first and the last hour scrolled to when the day is shown.
    int WorkStart() const { return FWorkStart; }
    void SetWorkStart(int v) { FWorkStart = std::clamp(v, 0, 23); }

private:
    int FTimeScale = 30;
    int FWorkStart = 8;
};

class TcxSchedulerWeekView : public TcxSchedulerCustomView {
    VEL_CLASS(TcxSchedulerWeekView, TcxSchedulerCustomView)
public:
    using TcxSchedulerCustomView::TcxSchedulerCustomView;
};

// What a person may do with the events.
class TcxSchedulerEventOperations : public TPersistent {
    VEL_CLASS(TcxSchedulerEventOperations, TPersistent)
public:
    bool Creating = true;
    bool Deleting = true;
    bool DialogEditing = true;
    bool ReadOnly = false;
};

enum TcxSchedulerViewKind { svDay, svWeek };

class TcxScheduler : public TWinControl {
    VEL_CLASS(TcxScheduler, TWinControl)
public:
    explicit TcxScheduler(TComponent *AOwner);
    ~TcxScheduler() override;

    TcxCustomSchedulerStorage *Storage() const { return FStorage; }
    void SetStorage(TcxCustomSchedulerStorage *Value);
    TcxSchedulerDayView *ViewDay() const { return FViewDay; }
    void SetViewDay(TcxSchedulerDayView *v) { FViewDay->SetTimeScale(v->TimeScale()); }
    TcxSchedulerWeekView *ViewWeek() const { return FViewWeek; }
    void SetViewWeek(TcxSchedulerWeekView *) {}
    TcxSchedulerEventOperations *EventOperations() const { return FEventOperations; }
    void SetEventOperations(TcxSchedulerEventOperations *v);

    TcxSchedulerViewKind ViewKind() const { return FViewKind; }
    void SetViewKind(TcxSchedulerViewKind v);
    // The shown day (the week holding it in the week view).
    TDateTime SelectedDate() const { return FSelectedDate; }
    void SetSelectedDate(TDateTime v);
    // The first day the view shows and how many.
    TDateTime FirstVisibleDay() const;
    int VisibleDayCount() const { return FViewKind == svWeek ? 7 : 1; }
    // The selected time (free time or an event's) and resource.
    TDateTime SelStart() const { return FSelStart; }
    TDateTime SelFinish() const { return FSelFinish; }
    Variant SelResource() const { return FSelResource; }
    // The event selected, or nullptr (a copy: an occurrence has no stored event of its own).
    TcxSchedulerControlEvent *SelectedEvent() const;
    void SelectTime(TDateTime Start, TDateTime Finish, const Variant &Resource);
    void SelectEvent(int Index);

    // The events shown and the resources given a column (an empty list: one column for all).
    const std::vector<std::unique_ptr<TcxSchedulerControlEvent>> &ShownEvents() const { return FShown; }
    QList<TcxSchedulerStorageResourceItem> ShownResources() const;

    // Opens the event dialog for the selected event, or for a new event in the selected time.
    void EditSelected();
    // Asks, then deletes the selected event (an occurrence: this one or the series).
    void DeleteSelected();
    // The storage's events read again for the shown days.
    void LayoutChanged();
    // What the peer's input does, with errors going to the application.
    void FromPeerCall(const std::function<void(TcxScheduler *)> &Do);

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    bool WantsKey(Word Key) const override;

private:
    friend class TcxSchedulerCustomView;
    void StorageChanged();
    // The time slot of now, today.
    void SelectNow();
    void Invalidate();
    // Cleared by the storage's free notification; a guarded pointer would be read as the
    // storage's own type while the storage is being destroyed.
    TcxCustomSchedulerStorage *FStorage = nullptr;
    int FStorageListener = -1;
    TcxSchedulerDayView *FViewDay;
    TcxSchedulerWeekView *FViewWeek;
    TcxSchedulerEventOperations *FEventOperations;
    TcxSchedulerViewKind FViewKind = svDay;
    TDateTime FSelectedDate;
    TDateTime FSelStart = 0, FSelFinish = 0;
    Variant FSelResource;
    int FSelectedEvent = -1;
    std::vector<std::unique_ptr<TcxSchedulerControlEvent>> FShown;
};

void RegisterCxSchedulerViewClasses();

} // namespace vel
