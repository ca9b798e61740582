// The scheduler control and its Qt peer: a scroll area whose viewport paints the day's time
// rows (a column per shown resource) or the week's seven days, with a bar of its own above it
// to go back, to today and forward and to switch between the day and the week.
#include "platform/cx/CxScheduler.h"
#include "platform/cx/CxTexts.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Messages.h"
#include "platform/forms/PublishControl.h"
#include "platform/vcl/ClassRegistry.h"
#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace vel {

// Shows a storage's events as one day of time rows or as a week of seven columns, and lets mouse
// and keyboard select, edit and delete them. The control keeps the state: date, selected time span
// and resource, and an index into the events read for the visible days. The peer asks for that
// state when it paints or tests a hit, and hands input back to the control. A change of days, view
// or storage goes through LayoutChanged, which reads the events anew and refreshes the peer. Event
// indexes and pointers therefore hold only until the next LayoutChanged.
VEL_PUBLISHED(TcxSchedulerCustomView)
{
    p.Property("Active", &TcxSchedulerCustomView::Active, &TcxSchedulerCustomView::SetActive).Default(false);
}
VEL_PUBLISHED(TcxSchedulerDayView)
{
    p.Property("TimeScale", &TcxSchedulerDayView::TimeScale, &TcxSchedulerDayView::SetTimeScale).Default(30);
    p.Property("WorkStart", &TcxSchedulerDayView::WorkStart, &TcxSchedulerDayView::SetWorkStart).Default(8);
}
VEL_PUBLISHED(TcxSchedulerWeekView) {}
VEL_PUBLISHED(TcxSchedulerEventOperations)
{
    // The four flags are plain fields without setters. They are looked at when an edit or a
    // deletion is asked for, so changing one needs no refresh.
    p.Property("Creating", &TcxSchedulerEventOperations::Creating).Default(true);
    p.Property("Deleting", &TcxSchedulerEventOperations::Deleting).Default(true);
    p.Property("DialogEditing", &TcxSchedulerEventOperations::DialogEditing).Default(true);
    p.Property("ReadOnly", &TcxSchedulerEventOperations::ReadOnly).Default(false);
}
VEL_PUBLISHED(TcxScheduler)
{
    PublishControl(p, "Align Anchors Font ParentFont PopupMenu TabOrder TabStop Visible OnKeyDown", {clWindow, true});
    p.Property("EventOperations", &TcxScheduler::EventOperations, &TcxScheduler::SetEventOperations);
    p.Property("Storage", &TcxScheduler::Storage, &TcxScheduler::SetStorage);
    p.Property("ViewDay", &TcxScheduler::ViewDay, &TcxScheduler::SetViewDay);
    p.Property("ViewWeek", &TcxScheduler::ViewWeek, &TcxScheduler::SetViewWeek);
}

namespace {

// A TDateTime counts days, so a minute is 1/1440 of one. The fraction is not exact in binary,
// which is why the row computations below round or add a small tolerance before they cut to whole
// rows.
constexpr TDateTime kMinute = 1.0 / 1440;
constexpr int kBarHeight = 30, kHeaderHeight = 24, kRulerWidth = 52, kRowHeight = 22, kWeekLine = 20;

QString Res(const char *Key)
{
    return cxGetResourceString(QString::fromLatin1(Key));
}

// The monday of the week holding Day.
TDateTime WeekStart(TDateTime Day)
{
    const int dow = DayOfWeek(Day); // 1 Sunday ... 7 Saturday
    // Days to go back from each weekday: Sunday (1) gives 6, Monday (2) gives 7 % 7 = 0, Saturday
    // (7) gives 12 % 7 = 5.
    return DateOf(Day) - ((dow + 5) % 7);
}

QString TimeText(TDateTime T)
{
    return DateTimeToQDateTime(T).time().toString(QStringLiteral("HH:mm"));
}

QColor LabelColour(int Color)
{
    // Tested before unpacking, because the low three bytes of this value are zero and would come
    // out as black.
    if (Color == 0x20000000) // clDefault: no label
        return QColor(0xd8, 0xe6, 0xf8);
    // A TColor holds red in its lowest byte and blue in the third, the reverse of the usual RGB
    // notation: 0x0000FF is pure red.
    return QColor(Color & 0xff, (Color >> 8) & 0xff, (Color >> 16) & 0xff);
}

// Day and month names in the language of the suite's texts.
QString DateText(const QString &Format, TDateTime T)
{
    // Indexed by the numeric value of cxUserLanguage, so the entries must stay in the order of
    // that enumeration, and a new language needs an entry here.
    static const QLocale::Language languages[] = {QLocale::Russian, QLocale::Ukrainian, QLocale::English};
    return QLocale(languages[int(cxUserLanguage())]).toString(DateTimeToQDateTime(T).date(), Format);
}

// A strip painted by its owner.
class TPainted : public QWidget {
public:
    // Paint may capture the parent widget, since Qt deletes the strip together with its parent. It
    // runs within paintEvent and draws in the strip's own coordinates.
    TPainted(QWidget *Parent, std::function<void(QPainter &)> Paint) : QWidget(Parent), FPaint(std::move(Paint)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        FPaint(p);
    }

private:
    std::function<void(QPainter &)> FPaint;
};

} // namespace

// ------------------------------------------------------------------ the peer

// The viewport's painting and hit tests; the control keeps the state.
class TcxSchedulerPeer : public QAbstractScrollArea {
public:
    // Creates the bar, the header strip and the timer but gives the strips no geometry. Refresh
    // places them, on the first resize or update of the peer.
    explicit TcxSchedulerPeer(TcxScheduler *Scheduler, QWidget *Parent)
        : QAbstractScrollArea(Parent), FScheduler(Scheduler)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Focus given to the viewport lands on the scroll area instead, where keyPressEvent
        // handles the keys.
        viewport()->setFocusProxy(this);
        FBar = new QWidget(this);
        auto *row = new QHBoxLayout(FBar);
        row->setContentsMargins(4, 2, 4, 2);
        // Do is copied into the connection, because the button outlives this constructor. Text and
        // Hint are used at once, so references are enough for them.
        auto button = [&](const QString &Text, const QString &Hint, auto Do) {
            auto *b = new QToolButton(FBar);
            b->setText(Text);
            b->setToolTip(Hint);
            // A click on the bar leaves the keyboard focus where it was, so the arrow keys go on
            // working in the calendar.
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoRaise(true);
            connect(b, &QToolButton::clicked, this, [this, Do] { FScheduler->FromPeerCall(Do); });
            row->addWidget(b);
            return b;
        };
        // Moves by as many days as are visible, so successive pages neither overlap nor leave a
        // gap.
        button(QStringLiteral("◀"), Res("scxPrevPeriod"),
               [](TcxScheduler *s) { s->SetSelectedDate(s->SelectedDate() - s->VisibleDayCount()); });
        button(Res("scxToday"), Res("scxToday"), [](TcxScheduler *s) { s->SetSelectedDate(Date()); });
        button(QStringLiteral("▶"), Res("scxNextPeriod"),
               [](TcxScheduler *s) { s->SetSelectedDate(s->SelectedDate() + s->VisibleDayCount()); });
        FRange = new QLabel(FBar);
        row->addWidget(FRange, 1);
        FDay = button(Res("scxDayView"), Res("scxDayView"), [](TcxScheduler *s) { s->SetViewKind(svDay); });
        FWeek = button(Res("scxWeekView"), Res("scxWeekView"), [](TcxScheduler *s) { s->SetViewKind(svWeek); });
        // A checkable button toggles itself when clicked, even if its view is already shown.
        // SetViewKind refreshes the peer in that case too, and Refresh sets both marks from the
        // actual view.
        FDay->setCheckable(true);
        FWeek->setCheckable(true);
        // The column headers sit in the margin above the viewport.
        FHeader = new TPainted(this, [this](QPainter &P) { PaintHeaders(P); });
        setViewportMargins(0, kBarHeight + kHeaderHeight, 0, 0);
        verticalScrollBar()->setSingleStep(kRowHeight);
        // The event boxes are child widgets placed in viewport coordinates, so repainting alone
        // would leave them behind when the rows scroll.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] {
            PlaceEvents();
            viewport()->update();
        });
        // The current time moves on.
        auto *clock = new QTimer(this);
        connect(clock, &QTimer::timeout, viewport(), [this] { viewport()->update(); });
        clock->start(60 * 1000);
    }

    // Called after the control changed its days, view or events.
    void Refresh()
    {
        const bool day = FScheduler->ViewKind() == svDay;
        FDay->setChecked(day);
        FWeek->setChecked(!day);
        const TDateTime first = FScheduler->FirstVisibleDay();
        FRange->setText(day ? DateText(QStringLiteral("dddd, d MMMM yyyy"), first)
                            : DateText(QStringLiteral("d MMMM"), first) + QStringLiteral(" – ") +
                                  DateText(QStringLiteral("d MMMM yyyy"), first + 6));
        // At 30 minutes a row there are 48 rows of 22 pixels, 1056 in all; a viewport 400 high
        // leaves a range of 656. The week gets an empty range. This comes before the width is read
        // below, because a scroll bar that appears or goes changes the viewport's width.
        verticalScrollBar()->setRange(0, day ? std::max(0, Rows() * kRowHeight - viewport()->height()) : 0);
        verticalScrollBar()->setPageStep(viewport()->height());
        // As wide as the viewport: beside the scroll bar when it shows, which runs the whole height.
        const int w = viewport()->geometry().right() + 1;
        FBar->setGeometry(0, 0, w, kBarHeight);
        FHeader->setGeometry(0, kBarHeight, w, kHeaderHeight);
        PlaceEvents();
        viewport()->update();
        FHeader->update();
    }

    // Each shown event is a box of its own over the time it takes, its time and caption in it.
    void PlaceEvents()
    {
        // All boxes are made anew on each refresh or scroll, so none can keep pointing at an event
        // that has been read again since.
        qDeleteAll(FEventBoxes);
        FEventBoxes.clear();
        const auto &events = FScheduler->ShownEvents();
        const TcxSchedulerControlEvent *selected = FScheduler->SelectedEvent();
        // The number beside each rectangle is the event's index in ShownEvents, not the position
        // in this list: an event over several days of the week has several rectangles.
        for (const auto &[rect, i] : EventRects()) {
            const auto &e = *events[size_t(i)];
            auto *box = new QLabel(EventText(e), viewport());
            // Clicks pass through to the viewport, so that Hit alone decides what was pressed,
            // using the same rectangles.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // In the day view a one-row box is 21 pixels high and stays on one line; two rows give
            // 43 and wrap. The tool tip keeps the whole text for boxes that cut it off.
            box->setWordWrap(FScheduler->ViewKind() == svWeek || rect.height() > kRowHeight + 2);
            box->setToolTip(box->text());
            box->setStyleSheet(QStringLiteral("QLabel { background: %1; border: %2px solid %3; padding: 1px 3px; }")
                                   .arg(LabelColour(e.LabelColor).name(),
                                        &e == selected ? QStringLiteral("2") : QStringLiteral("1"),
                                        &e == selected ? QStringLiteral("#000000") : QStringLiteral("#5a7aa8")));
            box->setGeometry(rect.toRect());
            // A child added to a widget that is already visible stays hidden until it is shown
            // explicitly.
            box->show();
            FEventBoxes << box;
        }
    }

    // The selected time (the current one at first) shown near the top.
    void ScrollToSelection()
    {
        // Leaves two rows of context above: 9:00 at 30 minutes a row is row 18, so the view begins
        // at row 16, pixel 352. The scroll bar limits a value beyond its range.
        const int row = std::max(0, RowOf(FScheduler->SelStart()) - 2);
        verticalScrollBar()->setValue(row * kRowHeight);
    }

    // Keeps the selected time in sight.
    void ShowSelection()
    {
        if (FScheduler->ViewKind() != svDay)
            return;
        // Scrolls no further than needed to show the selection's first row. Row 20 starts at 440;
        // with the view at 0 and 300 high, 462 does not fit and the value becomes 162.
        const int y = RowOf(FScheduler->SelStart()) * kRowHeight;
        QScrollBar *v = verticalScrollBar();
        if (y < v->value())
            v->setValue(y);
        else if (y + kRowHeight > v->value() + viewport()->height())
            v->setValue(y + kRowHeight - viewport()->height());
    }

protected:
    void resizeEvent(QResizeEvent *E) override
    {
        QAbstractScrollArea::resizeEvent(E);
        Refresh();
    }

    bool viewportEvent(QEvent *E) override
    {
        // Paint events of the viewport are handled here. Others go to the base class, which passes
        // mouse events on to the handlers below.
        if (E->type() == QEvent::Paint) {
            QPainter p(viewport());
            PaintBody(p);
            return true;
        }
        return QAbstractScrollArea::viewportEvent(E);
    }

    void mousePressEvent(QMouseEvent *E) override { Hit(E->pos()); }
    void mouseDoubleClickEvent(QMouseEvent *E) override
    {
        // Selects first, so that EditSelected opens the event under the mouse, or offers a new one
        // in the free time there.
        Hit(E->pos());
        FScheduler->FromPeerCall([](TcxScheduler *s) { s->EditSelected(); });
    }

    void keyPressEvent(QKeyEvent *E) override
    {
        const bool day = FScheduler->ViewKind() == svDay;
        // The arrow keys move by one row in the day view and by one whole day in the week view.
        const TDateTime step = day ? FScheduler->ViewDay()->TimeScale() * kMinute : 1;
        const TDateTime length = FScheduler->SelFinish() - FScheduler->SelStart();
        // In the day view the new start snaps to the rows and the span shrinks to one: from an
        // event at 9:10, Down gives 9:40, which rounds to 9:30 at 30 minutes a row. The week view
        // keeps the length. Up from 00:00 lands on the previous day, and SelectTime then turns to
        // it.
        auto move = [&](TDateTime By) {
            TDateTime start = FScheduler->SelStart() + By;
            if (day)
                start = std::round(start / step) * step;
            FScheduler->SelectTime(start, start + (day ? step : length), FScheduler->SelResource());
            ShowSelection();
        };
        switch (E->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: FScheduler->FromPeerCall([](TcxScheduler *s) { s->EditSelected(); }); return;
        case Qt::Key_Delete: FScheduler->FromPeerCall([](TcxScheduler *s) { s->DeleteSelected(); }); return;
        case Qt::Key_Up: move(day ? -step : -1); return;
        case Qt::Key_Down: move(day ? step : 1); return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (day)
                MoveResource(E->key() == Qt::Key_Left ? -1 : 1);
            else
                move(E->key() == Qt::Key_Left ? -1 : 1);
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            FScheduler->SetSelectedDate(FScheduler->SelectedDate() +
                                        (E->key() == Qt::Key_PageUp ? -1 : 1) * FScheduler->VisibleDayCount());
            return;
        default: QAbstractScrollArea::keyPressEvent(E);
        }
    }

private:
    int Rows() const { return 24 * 60 / FScheduler->ViewDay()->TimeScale(); }
    int RowOf(TDateTime T) const
    {
        // Rows count from midnight: 9:45 is minute 585, and 585 / 30 = 19.5 gives row 19. The
        // tolerance keeps a time exactly on a row's edge from falling into the row before through
        // rounding.
        return int(std::floor((T - DateOf(T)) / kMinute / FScheduler->ViewDay()->TimeScale() + 1e-6));
    }
    // The columns: resources in the day view (one when there are none), days in the week view.
    int Columns() const
    {
        // At least one column, as ColumnWidth divides by this count.
        return FScheduler->ViewKind() == svWeek ? 7 : std::max<int>(1, int(FScheduler->ShownResources().size()));
    }
    int Left() const { return FScheduler->ViewKind() == svDay ? kRulerWidth : 0; }
    // Kept fractional so that the columns fill the width exactly: 452 pixels less the ruler's 52
    // make three columns of 133.33.
    double ColumnWidth() const { return double(viewport()->width() - Left()) / Columns(); }
    QRectF ColumnRect(int Column, int Top, int Height) const
    {
        return QRectF(Left() + Column * ColumnWidth(), Top, ColumnWidth(), Height);
    }
    // An event shared by several shown resources stands in the first of them. One that belongs to
    // none of them goes to the first column, so it stays visible.
    int ColumnOfResource(const TcxSchedulerEvent &E) const
    {
        const auto resources = FScheduler->ShownResources();
        for (int c = 0; c < resources.size(); ++c)
            if (E.IsSharedWithResource(resources[c].ResourceID))
                return c;
        return 0;
    }

    // Where each shown event is drawn, in viewport coordinates.
    QList<QPair<QRectF, int>> EventRects() const
    {
        // PlaceEvents draws from this list and Hit tests against it, so a change here moves the
        // boxes and their clickable areas together.
        QList<QPair<QRectF, int>> rects;
        const auto &events = FScheduler->ShownEvents();
        const TDateTime first = FScheduler->FirstVisibleDay();
        const int scroll = verticalScrollBar()->value();
        if (FScheduler->ViewKind() == svWeek) {
            // Each day's events one under the other, each as tall as its wrapped text.
            QList<int> tops(7, 4);
            const QFontMetrics metrics(font());
            for (int i = 0; i < int(events.size()); ++i) {
                const auto &e = *events[size_t(i)];
                for (int d = 0; d < 7; ++d) {
                    const TDateTime day = first + d;
                    // A day holds the event if the two overlap, midnight at the end not counted:
                    // 22:00 to 00:00 belongs to the first day alone. An event without length has
                    // no overlap, so its start decides, which also covers one exactly at midnight.
                    if (!(e.Start < day + 1 && (e.Finish > day || (e.Finish == e.Start && e.Start >= day))))
                        continue;
                    const QRectF column = ColumnRect(d, 0, 0).adjusted(3, 0, -3, 0);
                    // Measured 10 pixels narrower than the box, for the style sheet's padding of 3
                    // and border of up to 2 on either side. If that style changes, this number and
                    // the 8 added to the height must follow.
                    const int text =
                        metrics
                            .boundingRect(QRect(0, 0, int(column.width()) - 10, 10000), Qt::TextWordWrap, EventText(e))
                            .height();
                    const int height = std::max(kWeekLine, text + 8);
                    rects.append({QRectF(column.left(), tops[d], column.width(), height), i});
                    // The next event of the day starts two pixels below: a text 32 high makes a
                    // box of 40 and moves the top from 4 to 46.
                    tops[d] += height + 2;
                }
            }
            return rects;
        }
        const double slot = FScheduler->ViewDay()->TimeScale() * kMinute;
        // Overlapping events of a column share its width, each in a lane of its own.
        QMap<int, QList<QPair<TDateTime, int>>> lanes; // column: lane ends
        QList<QPair<int, int>> placed;                 // event: column, lane
        // Each event takes the first lane that is free at its start, which relies on the order
        // LayoutChanged sorts by. With 9 to 11, 10 to 12 and 11 to 12, the first takes lane 0, the
        // second lane 1, and the third lane 0 again, as 11 is not later than 11.
        for (int i = 0; i < int(events.size()); ++i) {
            const auto &e = *events[size_t(i)];
            const int c = ColumnOfResource(e);
            auto &ends = lanes[c];
            int lane = 0;
            while (lane < ends.size() && ends[lane].first > e.Start)
                ++lane;
            if (lane == ends.size())
                ends.append({e.Finish, i});
            else
                ends[lane] = {e.Finish, i};
            placed.append({c, lane});
        }
        // A second pass, because a column's lane count is known only after all its events are
        // placed. The count holds for the whole day, so an overlap in the morning narrows the
        // afternoon's events too.
        for (int i = 0; i < int(events.size()); ++i) {
            const auto &e = *events[size_t(i)];
            // Cut to the shown day: an event from 22:00 the day before until 2:00 starts at the
            // top and covers two hours. A finish before the start counts as no length.
            const TDateTime from = std::max(e.Start, first), to = std::min(std::max(e.Finish, e.Start), first + 1);
            const double top = (from - first) / slot * kRowHeight - scroll;
            // Never lower than one row, so a short event can still be read and clicked; ten
            // minutes at 30 a row would be only 7 pixels.
            const double height = std::max<double>(kRowHeight, (to - from) / slot * kRowHeight);
            const int lanesHere = int(lanes[placed[i].first].size());
            const QRectF column = ColumnRect(placed[i].first, 0, 0);
            const double w = (column.width() - 8) / lanesHere;
            rects.append({QRectF(column.left() + 4 + placed[i].second * w, top, w - 2, height - 1), i});
        }
        return rects;
    }

    // EventRects measures this very text for the week's box heights, so anything to be shown in a
    // box has to be added here and not in PlaceEvents.
    static QString EventText(const TcxSchedulerControlEvent &E)
    {
        const QString caption = E.Caption.isEmpty() ? Res("scxUntitled") : E.Caption;
        return E.AllDayEvent ? caption : TimeText(E.Start) + QLatin1Char(' ') + caption;
    }

    // The painter belongs to the header strip while ColumnRect reckons from the viewport. The
    // columns line up because both start at the peer's left edge and Refresh gives them the same
    // width.
    void PaintHeaders(QPainter &P)
    {
        const QRect area(0, 0, width(), kHeaderHeight - 1);
        P.fillRect(area, palette().button());
        P.setPen(palette().color(QPalette::ButtonText));
        const TDateTime first = FScheduler->FirstVisibleDay();
        if (FScheduler->ViewKind() == svWeek) {
            for (int d = 0; d < 7; ++d) {
                QRectF r = ColumnRect(d, 0, kHeaderHeight - 1);
                QFont f = P.font();
                f.setBold(DateOf(first + d) == Date());
                P.setFont(f);
                P.drawText(r, Qt::AlignCenter, DateText(QStringLiteral("ddd d.MM"), first + d));
                P.drawLine(r.topRight(), r.bottomRight());
            }
        } else {
            const auto resources = FScheduler->ShownResources();
            for (int c = 0; c < Columns(); ++c) {
                QRectF r = ColumnRect(c, 0, kHeaderHeight - 1);
                // Without resources the single column is headed by the date.
                P.drawText(r, Qt::AlignCenter,
                           resources.isEmpty() ? DateText(QStringLiteral("ddd d.MM"), first) : resources[c].Name);
                P.drawLine(r.topRight(), r.bottomRight());
            }
        }
        P.drawLine(area.bottomLeft(), area.bottomRight());
    }

    void PaintBody(QPainter &P)
    {
        const QRect all = viewport()->rect();
        P.fillRect(all, QColor(255, 255, 255));
        const TDateTime first = FScheduler->FirstVisibleDay();
        const QColor line(0xd0, 0xd0, 0xd0), selection(0x99, 0xc2, 0xee);
        const bool day = FScheduler->ViewKind() == svDay;
        const int scroll = verticalScrollBar()->value();
        if (day) {
            const int scale = FScheduler->ViewDay()->TimeScale();
            // -1 when the selection begins on another day, which switches the highlight off below.
            const int selRow = DateOf(FScheduler->SelStart()) == first ? RowOf(FScheduler->SelStart()) : -1;
            // Rounded to whole rows, at least one: 90 minutes at 30 a row are 3 rows, while 10
            // minutes round to 0 and are raised to 1.
            const int selRows =
                std::max(1, int(std::lround((FScheduler->SelFinish() - FScheduler->SelStart()) / kMinute / scale)));
            int selColumn = 0;
            const auto resources = FScheduler->ShownResources();
            for (int c = 0; c < resources.size(); ++c)
                if (SameResource(resources[c].ResourceID, FScheduler->SelResource()))
                    selColumn = c;
            for (int r = 0; r < Rows(); ++r) {
                const int y = r * kRowHeight - scroll;
                if (y + kRowHeight < 0 || y > all.height())
                    continue;
                // The row's first minute decides its shade. With WorkStart 8 and 30 minutes a row,
                // rows 16 (8:00) to 35 (17:30) stay white; the end of the working day is fixed at
                // 18:00.
                const int minutes = r * scale;
                // Outside the working day the rows are shaded.
                const bool work = minutes >= FScheduler->ViewDay()->WorkStart() * 60 && minutes < 18 * 60;
                for (int c = 0; c < Columns(); ++c) {
                    const QRectF cell = ColumnRect(c, y, kRowHeight);
                    // Free time is highlighted only while no event is selected, as a selected
                    // event is marked by the thick border of its box.
                    if (FScheduler->SelectedEvent() == nullptr && c == selColumn && r >= selRow &&
                        r < selRow + selRows && selRow >= 0)
                        P.fillRect(cell, selection);
                    else if (!work)
                        P.fillRect(cell, QColor(0xf2, 0xf2, 0xf2));
                }
                P.setPen(line);
                P.drawLine(Left(), y, all.width(), y);
                if (minutes % 60 == 0) {
                    P.setPen(palette().color(QPalette::Text));
                    P.drawText(QRect(0, y, kRulerWidth - 6, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                               QStringLiteral("%1:00").arg(minutes / 60, 2, 10, QLatin1Char('0')));
                }
            }
            P.setPen(line);
            for (int c = 0; c <= Columns(); ++c)
                P.drawLine(QPointF(Left() + c * ColumnWidth(), 0), QPointF(Left() + c * ColumnWidth(), all.height()));
        } else {
            for (int d = 0; d < 7; ++d) {
                const QRectF column = ColumnRect(d, 0, all.height());
                if (FScheduler->SelectedEvent() == nullptr && DateOf(FScheduler->SelStart()) == first + d)
                    P.fillRect(column, selection);
                P.setPen(line);
                P.drawLine(column.topRight(), column.bottomRight());
            }
        }
        // The current time: a red line across the day.
        const TDateTime now = Now();
        // Drawn last, over cells and grid, but the event boxes are child widgets and still cover
        // it. At 10:15 with 30 minutes a row it stands at 20.5 rows, 451 pixels less the scroll
        // position.
        if (day && DateOf(now) == first) {
            const double y = (now - first) / (FScheduler->ViewDay()->TimeScale() * kMinute) * kRowHeight - scroll;
            P.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
            P.drawLine(QPointF(Left() - 6, y), QPointF(all.width(), y));
        }
    }

    static bool SameResource(const Variant &A, const Variant &B)
    {
        // Compared as text, so a number and a string with the same digits are the same resource.
        // Null equals only null.
        return A.IsNull() ? B.IsNull() : (!B.IsNull() && A.AsString() == B.AsString());
    }

    void MoveResource(int By)
    {
        const auto resources = FScheduler->ShownResources();
        if (resources.isEmpty())
            return;
        int c = 0;
        for (int i = 0; i < resources.size(); ++i)
            if (SameResource(resources[i].ResourceID, FScheduler->SelResource()))
                c = i;
        // Stops at the first and last column instead of wrapping round. A selected resource that
        // is not shown counts as the first one.
        c = std::clamp(c + By, 0, int(resources.size()) - 1);
        FScheduler->SelectTime(FScheduler->SelStart(), FScheduler->SelFinish(), resources[c].ResourceID);
    }

    // A press at Pos (in this widget) selects the event there, else the free time there.
    void Hit(QPoint Pos)
    {
        setFocus(Qt::MouseFocusReason);
        const QPoint at = Pos; // the scroll area hands on its viewport's mouse events in its coordinates
        if (!viewport()->rect().contains(at))
            return;
        // Where rectangles overlap, the first in the list wins, which is the event earlier in
        // ShownEvents.
        for (const auto &[rect, i] : EventRects())
            if (rect.contains(at)) {
                FScheduler->SelectEvent(i);
                return;
            }
        // A press on the ruler counts as the first column. The upper limit keeps the result a
        // valid index into the shown resources.
        const int column = std::clamp(int((at.x() - Left()) / ColumnWidth()), 0, Columns() - 1);
        const TDateTime first = FScheduler->FirstVisibleDay();
        if (FScheduler->ViewKind() == svWeek) {
            FScheduler->SelectTime(first + column, first + column + 1, FScheduler->SelResource());
            return;
        }
        const int scale = FScheduler->ViewDay()->TimeScale();
        // At y 100 with the view scrolled by 352, 452 / 22 gives row 20, which is 10:00 at 30
        // minutes a row. The limit catches presses below the last row, where a tall viewport has
        // space left.
        const int row = std::clamp((at.y() + verticalScrollBar()->value()) / kRowHeight, 0, Rows() - 1);
        const auto resources = FScheduler->ShownResources();
        const TDateTime start = first + row * scale * kMinute;
        FScheduler->SelectTime(start, start + scale * kMinute,
                               resources.isEmpty() ? Variant::Null() : resources[column].ResourceID);
    }

    // The control, not owned; all state of the selection is read from it.
    TcxScheduler *FScheduler;
    QWidget *FBar, *FHeader;
    QLabel *FRange;
    QToolButton *FDay, *FWeek;
    QList<QLabel *> FEventBoxes;
};

// ------------------------------------------------------------------ the control

bool TcxSchedulerCustomView::Active() const
{
    return FScheduler->ViewKind() == (dynamic_cast<const TcxSchedulerWeekView *>(this) ? svWeek : svDay);
}

// One of the two views is always shown, so switching the active one off means switching to the
// other. False for a view that is not shown changes nothing.
void TcxSchedulerCustomView::SetActive(bool v)
{
    const TcxSchedulerViewKind mine = dynamic_cast<const TcxSchedulerWeekView *>(this) ? svWeek : svDay;
    if (v)
        FScheduler->SetViewKind(mine);
    else if (FScheduler->ViewKind() == mine)
        FScheduler->SetViewKind(mine == svDay ? svWeek : svDay);
}

void TcxSchedulerDayView::SetTimeScale(int v)
{
    // Keeps the scale usable as a divisor and the day between 24 rows (60 minutes) and 288 (5
    // minutes).
    FTimeScale = std::clamp(v, 5, 60);
    FScheduler->LayoutChanged();
}

TcxScheduler::TcxScheduler(TComponent *AOwner)
    : TWinControl(AOwner), FViewDay(new TcxSchedulerDayView(this)), FViewWeek(new TcxSchedulerWeekView(this)),
      FEventOperations(new TcxSchedulerEventOperations), FSelectedDate(Date())
{
    SetBounds(0, 0, 400, 300);
    SetTabStop(true);
    // Needs the day view's scale and the selected date, both set by the initialisers above.
    SelectNow();
}

TcxScheduler::~TcxScheduler()
{
    // Comes first: it removes the listener that captured this control, and the refresh it causes
    // may still ask the day view for its scale.
    SetStorage(nullptr);
    delete FViewDay;
    delete FViewWeek;
    delete FEventOperations;
}

void TcxScheduler::SelectNow()
{
    const TDateTime slot = FViewDay->TimeScale() * kMinute;
    // Cuts the time of day down to the start of its row: 14:50 at 30 minutes a row is 29.67 rows,
    // so 14:30 to 15:00 is selected.
    FSelStart = DateOf(FSelectedDate) + std::floor((Now() - Date()) / slot + 1e-9) * slot;
    FSelFinish = FSelStart + slot;
}

void TcxScheduler::SetStorage(TcxCustomSchedulerStorage *Value)
{
    if (FStorage == Value)
        return;
    // The old storage must forget both the listener and the free notification, or it would go on
    // calling this control after the change.
    if (FStorage) {
        FStorage->RemoveChangeListener(FStorageListener);
        FStorage->RemoveFreeNotification(this);
    }
    FStorage = Value;
    FStorageListener = -1;
    if (FStorage) {
        FStorage->FreeNotification(this);
        FStorageListener = FStorage->AddChangeListener([this] { StorageChanged(); });
    }
    LayoutChanged();
}

void TcxScheduler::SetEventOperations(TcxSchedulerEventOperations *v)
{
    // Copies the flags, so the control keeps its own object and the caller keeps the one passed
    // in.
    FEventOperations->Creating = v->Creating;
    FEventOperations->Deleting = v->Deleting;
    FEventOperations->DialogEditing = v->DialogEditing;
    FEventOperations->ReadOnly = v->ReadOnly;
}

void TcxScheduler::Notification(TComponent *AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    // The storage is going away, so its pointer and the listener's number are merely dropped;
    // LayoutChanged then empties the view.
    if (Operation == opRemove && AComponent == FStorage) {
        FStorage = nullptr;
        FStorageListener = -1;
        LayoutChanged();
    }
}

void TcxScheduler::SetViewKind(TcxSchedulerViewKind v)
{
    // The visible days depend on the view, so the events are read again. The selected date stays,
    // and a selected event remains selected if it is among those read.
    FViewKind = v;
    LayoutChanged();
}

void TcxScheduler::SetSelectedDate(TDateTime v)
{
    const TDateTime shift = DateOf(v) - DateOf(FSelectedDate);
    FSelectedDate = DateOf(v);
    // The selected time goes along to the same time of the new day.
    FSelStart += shift;
    FSelFinish += shift;
    // Dropped before LayoutChanged, which would otherwise look for the old event among those of
    // the new days.
    FSelectedEvent = -1;
    LayoutChanged();
}

TDateTime TcxScheduler::FirstVisibleDay() const
{
    // FSelectedDate is always set to a whole date, so the day comparisons in the peer can test for
    // equality.
    return FViewKind == svWeek ? WeekStart(FSelectedDate) : FSelectedDate;
}

// The storage's order gives the columns their order. An empty result is normal and makes the day
// view a single column.
QList<TcxSchedulerStorageResourceItem> TcxScheduler::ShownResources() const
{
    QList<TcxSchedulerStorageResourceItem> shown;
    if (FStorage)
        for (const auto &r : FStorage->Resources())
            if (r.Visible && !r.ResourceID.IsNull())
                shown << r;
    return shown;
}

TcxSchedulerControlEvent *TcxScheduler::SelectedEvent() const
{
    return FSelectedEvent >= 0 && FSelectedEvent < int(FShown.size()) ? FShown[size_t(FSelectedEvent)].get() : nullptr;
}

void TcxScheduler::SelectTime(TDateTime Start, TDateTime Finish, const Variant &Resource)
{
    FSelStart = Start;
    FSelFinish = Finish;
    FSelResource = Resource;
    FSelectedEvent = -1;
    // The date is set directly, since SetSelectedDate would shift the span that was just stored.
    // Within the visible days a redraw is enough.
    if (DateOf(Start) < FirstVisibleDay() || DateOf(Start) >= FirstVisibleDay() + VisibleDayCount()) {
        FSelectedDate = DateOf(Start);
        LayoutChanged();
        return;
    }
    Invalidate();
}

void TcxScheduler::SelectEvent(int Index)
{
    // The event's span and resource become the selected ones, so moving by keyboard goes on from
    // there. An index out of range selects nothing and leaves the span as it was.
    FSelectedEvent = Index;
    if (TcxSchedulerControlEvent *e = SelectedEvent()) {
        FSelStart = e->Start;
        FSelFinish = e->Finish;
        FSelResource = e->ResourceID();
    }
    Invalidate();
}

void TcxScheduler::StorageChanged()
{
    LayoutChanged();
}

void TcxScheduler::LayoutChanged()
{
    // The selected event is found again among the events read anew.
    Variant selectedID, selectedPattern;
    TDateTime selectedStart = 0;
    // The identity is copied out now, as the shown events are released below.
    if (TcxSchedulerControlEvent *e = SelectedEvent()) {
        selectedID = e->Source() ? e->Source()->ID : Variant::Null();
        selectedPattern = e->Pattern() ? e->Pattern()->ID : Variant::Null();
        selectedStart = e->Start;
    }
    FShown.clear();
    FSelectedEvent = -1;
    if (FStorage && FStorage->IsActive()) {
        const TDateTime first = FirstVisibleDay();
        FShown = FStorage->GetEvents(first, first + VisibleDayCount());
        // All-day events first, then by start; the stable sort leaves ties in the storage's order.
        // The lanes of the day view depend on this order.
        std::stable_sort(FShown.begin(), FShown.end(), [](const auto &a, const auto &b) {
            return a->AllDayEvent != b->AllDayEvent ? a->AllDayEvent : a->Start < b->Start;
        });
        for (int i = 0; i < int(FShown.size()); ++i) {
            const auto &e = *FShown[size_t(i)];
            // An event with a source is known by its ID. An occurrence of a series has none, so
            // the pattern's ID and the exact start stand for it. Without a match nothing stays
            // selected.
            const bool same =
                e.Source() ? (!selectedID.IsNull() && e.Source()->ID.AsString() == selectedID.AsString())
                           : (e.Pattern() && !selectedPattern.IsNull() &&
                              e.Pattern()->ID.AsString() == selectedPattern.AsString() && e.Start == selectedStart);
            if (same)
                FSelectedEvent = i;
        }
    }
    Invalidate();
}

void TcxScheduler::Invalidate()
{
    // Does nothing while there is no peer, so the control can be changed before its window exists.
    if (auto *peer = static_cast<TcxSchedulerPeer *>(FPeer.data()))
        peer->Refresh();
}

bool TcxScheduler::WantsKey(Word Key) const
{
    // These are the keys the peer's keyPressEvent handles itself; a key added there belongs here
    // too.
    return Key == VK_RETURN || Key == VK_DELETE || Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT ||
           Key == VK_RIGHT || Key == VK_PRIOR || Key == VK_NEXT;
}

QWidget *TcxScheduler::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *peer = new TcxSchedulerPeer(this, ParentWidget);
    // Waits for the event loop, as the scroll range is still empty until the peer has its size and
    // would hold the value at 0. With the peer as context, the call is dropped if the peer is
    // destroyed first.
    QTimer::singleShot(0, peer, [peer] { peer->ScrollToSelection(); });
    return peer;
}

void TcxScheduler::UpdatePeer()
{
    TWinControl::UpdatePeer();
    static_cast<TcxSchedulerPeer *>(FPeer.data())->Refresh();
}

void TcxScheduler::FromPeerCall(const std::function<void(TcxScheduler *)> &Do)
{
    FromPeer([&] { Do(this); });
}

void TcxScheduler::EditSelected()
{
    if (!FStorage || !FStorage->IsActive() || !FEventOperations->DialogEditing || !cxEventEditorRegistered())
        return;
    // The dialog edits a copy of its own: the shown events are read again when it posts.
    std::unique_ptr<TcxSchedulerControlEvent> event;
    if (TcxSchedulerControlEvent *shown = SelectedEvent()) {
        event = FStorage->CreateControlEvent(shown->Source());
        // An occurrence has no source to copy from, so its values and its pattern are taken from
        // the shown event.
        if (!shown->Source()) {
            event->Assign(shown);
            event->SetPattern(shown->Pattern());
        }
    } else {
        if (!FEventOperations->Creating || FEventOperations->ReadOnly)
            return;
        event = FStorage->CreateControlEvent();
        event->Start = FSelStart;
        event->Finish = FSelFinish;
        // A selection in the week view covers whole days, so an event created there starts as an
        // all-day one.
        event->AllDayEvent = FViewKind == svWeek;
        event->State = cxDefaultEventState(event->AllDayEvent);
        if (!FSelResource.IsNull())
            event->SetResourceID(FSelResource);
    }
    TcxSchedulerEventEditInfo info;
    // Borrowed: the event belongs to this method and ends with it.
    info.Event = event.get();
    info.ReadOnly = FEventOperations->ReadOnly;
    info.ShowResources = !ShownResources().isEmpty();
    info.DeleteButton = FEventOperations->Deleting && !FEventOperations->ReadOnly;
    bool modified = false;
    // Taken before the dialog runs. An occurrence has a pattern and does not count as new.
    const bool isNew = !event->Source() && !event->Pattern();
    const bool created = cxShowEventEditor(this, info, modified) && isNew;
    // Runs after a cancelled dialog as well; the earlier pointer to the shown event must not be
    // used from here on.
    LayoutChanged();
    // A new event is the one selected afterwards, as it stands in the selected time.
    if (created && FSelectedEvent < 0)
        for (int i = 0; i < int(FShown.size()); ++i)
            if (FShown[size_t(i)]->Start == FSelStart && FShown[size_t(i)]->Source())
                FSelectedEvent = i;
    // The selection may have been set after LayoutChanged refreshed the peer, so the peer has to
    // be told once more.
    Invalidate();
    if (FPeer)
        FPeer->setFocus();
}

void TcxScheduler::DeleteSelected()
{
    TcxSchedulerControlEvent *shown = SelectedEvent();
    if (!shown || !FStorage || !FEventOperations->Deleting || FEventOperations->ReadOnly)
        return;
    if (shown->EventType == etOccurrence && shown->Pattern()) {
        bool series = false;
        if (!cxShowOccurrenceOrSeriesQuestion(shown, rqmDelete, series))
            return;
        if (series) {
            // The pattern stands for the whole series, so deleting it removes the series and not
            // just this occurrence.
            shown->Pattern()->Delete();
            return;
        }
        // One occurrence goes: an exception stands in its place.
        TcxSchedulerEvent *gap = FStorage->CreateEvent();
        // Assign comes first, so that the type and parent set next are not overwritten by those of
        // the occurrence. Post comes last, as a change of the storage may release the shown event.
        gap->Assign(shown);
        gap->EventType = etException;
        gap->ParentID = shown->Pattern()->ID;
        gap->Post();
        return;
    }
    if (MessageDlg(Res("scxDeleteConfirmation"), mtWarning, {mbYes, mbNo}) != mrYes)
        return;
    // Asked for again instead of using the earlier pointer: the storage may have changed while the
    // question was open, and LayoutChanged replaces the shown events.
    if (TcxSchedulerEvent *source = SelectedEvent() ? SelectedEvent()->Source() : nullptr)
        source->Delete();
}

void RegisterCxSchedulerViewClasses()
{
    // The control alone is registered, as it creates its views and event operations in its
    // constructor.
    RegisterClasses<TcxScheduler>();
}

} // namespace vel
