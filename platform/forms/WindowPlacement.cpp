// Placing new top-level windows inside the work area with their frames, clear of the others,
// and a window's width that fits its title.
#include "platform/forms/WindowPlacement.h"
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace vel {

QPoint FramePositionInArea(const QRect &Area, QPoint Wanted, QSize Client, const QMargins &Frame)
{
    const int width = Client.width() + Frame.left() + Frame.right();
    const int height = Client.height() + Frame.top() + Frame.bottom();
    const int x = std::max(Area.left(), std::min(Wanted.x(), Area.left() + Area.width() - width));
    const int y = std::max(Area.top(), std::min(Wanted.y(), Area.top() + Area.height() - height));
    return {x, y};
}

QMargins FrameMargins(const QWidget *Window)
{
    const QRect frame = Window->frameGeometry(), client = Window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

namespace {

// The title as Qt hands it to the window manager: the application's display name after an em
// dash, unless the title already ends with it. A program that never set a display name gets
// its application name counted (Qt then adds none): a little room to spare.
QString TitleWithDisplayName(const QWidget *Window)
{
    const QString title = Window->windowTitle(), name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty() || title.endsWith(name))
        return title;
    return title.isEmpty() ? name : title + QStringLiteral(" \u2014 ") + name;
}

} // namespace

int TitleFitWidth(const QWidget *Window)
{
    QFont bold = Window->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int bar = FrameMargins(Window).top();
    if (bar <= 0)
        bar = KnownFrameMargins(Window).top();
    if (bar <= 0)
        bar = metrics.height() + 8;
    // The icon and three buttons, their spacing and the label's padding, with room to spare
    // for a title font a little wider than ours.
    return metrics.horizontalAdvance(TitleWithDisplayName(Window)) + 8 * bar;
}

int DialogTitleWidth(const QWidget *Window)
{
    return std::min(TitleFitWidth(Window), WorkArea().width() * 2 / 3);
}

void FitTitle(QMessageBox *Box)
{
    auto *grid = qobject_cast<QGridLayout *>(Box->layout());
    if (!grid)
        return;
    const int fit = DialogTitleWidth(Box);
    const QMargins margins = grid->contentsMargins();
    grid->addItem(
        new QSpacerItem(fit - margins.left() - margins.right(), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
        grid->rowCount(), 0, 1, grid->columnCount());
}

QMargins KnownFrameMargins(const QWidget *Except)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != Except && w->isVisible() && !(w->windowFlags() & Qt::FramelessWindowHint) &&
            w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            if (const QMargins m = FrameMargins(w); !m.isNull())
                return m;
    return {};
}

QRect WorkArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

namespace {

qint64 Overlap(const QRect &Frame, const QList<QRect> &Taken, int TitleHeight)
{
    // A covered title bar leaves its window unmovable by the mouse: it weighs like a window's
    // worth of covered body.
    constexpr qint64 TitleWeight = 100;
    qint64 area = 0;
    for (const QRect &t : Taken) {
        const QRect common = Frame.intersected(t);
        area += qint64(common.width()) * common.height();
        const QRect title = Frame.intersected(QRect(t.left(), t.top(), t.width(), std::min(TitleHeight, t.height())));
        area += TitleWeight * title.width() * title.height();
    }
    return area;
}

} // namespace

QPoint FreeFramePosition(const QRect &Area, QPoint Wanted, QSize FrameSize, const QList<QRect> &Taken, int TitleHeight)
{
    const auto fit = [&](QPoint p) {
        return QPoint(std::max(Area.left(), std::min(p.x(), Area.left() + Area.width() - FrameSize.width())),
                      std::max(Area.top(), std::min(p.y(), Area.top() + Area.height() - FrameSize.height())));
    };
    QList<QPoint> candidates{fit(Wanted)};
    for (const QRect &t : Taken)
        for (const QPoint p :
             {QPoint(t.right() + 1, t.top()), QPoint(t.left(), t.bottom() + 1), QPoint(t.right() + 1, Area.top()),
              QPoint(Area.left(), t.bottom() + 1), QPoint(t.right() + 1, t.bottom() + 1)})
            candidates << fit(p);
    QPoint best = candidates.first();
    qint64 bestOverlap = -1, bestDistance = 0;
    for (const QPoint p : candidates) {
        const qint64 overlap = Overlap(QRect(p, FrameSize), Taken, TitleHeight);
        const qint64 distance =
            qint64(p.x() - Wanted.x()) * (p.x() - Wanted.x()) + qint64(p.y() - Wanted.y()) * (p.y() - Wanted.y());
        if (bestOverlap < 0 || overlap < bestOverlap || (overlap == bestOverlap && distance < bestDistance)) {
            best = p;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

QList<QRect> ShownWindowFrames(const QWidget *Except)
{
    QList<QRect> frames;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != Except && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
            !w->frameGeometry().isEmpty())
            frames << w->frameGeometry();
    return frames;
}

namespace {

// Waits for the window manager's frame (a window whose client does not move gets no event
// when it is framed, so it looks every few milliseconds for a while), then puts the whole
// frame inside the work area once.
class TFrameWatch : public QObject {
public:
    explicit TFrameWatch(QWidget *Window) : QObject(Window), FWindow(Window)
    {
        FTimer.setInterval(50);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Look(); });
        FTimer.start();
    }

private:
    void Look()
    {
        if (!FWindow || ++FLooks > 100) {
            deleteLater();
            return;
        }
        const QMargins frame = FrameMargins(FWindow);
        if (frame.isNull() || !FWindow->isVisible())
            return;
        FTimer.stop();
        const QRect area = WorkArea();
        const QPoint at = FramePositionInArea(area, FWindow->frameGeometry().topLeft(), FWindow->size(), frame);
        if (area.isValid() && at != FWindow->frameGeometry().topLeft())
            FWindow->move(at);
        deleteLater();
    }

    QPointer<QWidget> FWindow;
    QTimer FTimer;
    int FLooks = 0;
};

} // namespace

void PlaceInWorkArea(QWidget *Window, bool AvoidOthers)
{
    if (Window)
        PlaceInWorkArea(Window, Window->pos(), AvoidOthers ? ShownWindowFrames(Window) : QList<QRect>{});
}

void PlaceInWorkArea(QWidget *Window, QPoint Wanted, const QList<QRect> &Clear)
{
    if (!Window || !Window->isWindow())
        return;
    const QRect area = WorkArea();
    if (!area.isValid())
        return;
    QMargins frame = FrameMargins(Window);
    if (frame.isNull())
        frame = KnownFrameMargins(Window);
    const QSize client = Window->size();
    if (!Clear.isEmpty())
        Wanted = FreeFramePosition(area, Wanted, client.grownBy(frame), Clear, frame.top());
    Window->move(FramePositionInArea(area, Wanted, client, frame));
    if (FrameMargins(Window).isNull())
        new TFrameWatch(Window);
}

} // namespace vel
