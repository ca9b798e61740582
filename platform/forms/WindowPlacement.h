#pragma once
// Where a program's new top-level windows go: inside the screen's work area with the frame the
// window manager draws around them (title bar included), clear of the program's other windows
// where there is room. The frame is known only once the window manager has framed the window,
// so a window is placed twice: at first show with the frames other windows have, and again
// when its own frame is known.
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

class QMessageBox;

namespace vel {

// The top-left of the frame (what QWidget::move takes) at Wanted as far as the whole frame,
// Client grown by Frame's margins, fits inside Area; a window larger than the area keeps its
// title bar on screen (top-left corner inside the area).
QPoint FramePositionInArea(const QRect &Area, QPoint Wanted, QSize Client, const QMargins &Frame);
// The margins the window manager gave Window's frame (none while it has none).
QMargins FrameMargins(const QWidget *Window);
// The frame margins of a shown, framed top-level window of the program other than Except;
// none when there is none.
QMargins KnownFrameMargins(const QWidget *Except = nullptr);
// A client width at which the window manager shows Window's title whole: the title with the
// application's display name that Qt adds to it, in a bold face of the window's font, and room
// for the title bar's icon, three buttons and the spacing between them, measured in heights of
// the title bar.
int TitleFitWidth(const QWidget *Window);
// The width a dialog is given for its title: TitleFitWidth within two thirds of the work area.
int DialogTitleWidth(const QWidget *Window);
// A message box sizes itself to its text and buttons, not to its title: this gives it the
// width its title needs (DialogTitleWidth). Call it once the box is set up.
void FitTitle(QMessageBox *Box);
// The work area of the primary screen (the screen less the window manager's panels).
QRect WorkArea();

// The frame position nearest Wanted for a frame of FrameSize inside Area that overlaps none of
// Taken: Wanted itself, else beside or below one of them; where there is no such place, the
// one with the least overlap, where covering the top TitleHeight pixels of a frame (its title
// bar, which the window is moved by) counts far more than covering the rest.
QPoint FreeFramePosition(const QRect &Area, QPoint Wanted, QSize FrameSize, const QList<QRect> &Taken,
                         int TitleHeight = 0);

// The frames of the program's shown top-level windows other than Except.
QList<QRect> ShownWindowFrames(const QWidget *Except);

// Keeps a new top-level window inside the work area: moved there now (with the frames other
// windows have) and once more when the window manager has framed it. With AvoidOthers the
// first place is also clear of the program's shown windows where there is room.
void PlaceInWorkArea(QWidget *Window, bool AvoidOthers = false);
// The same from the frame position Wanted, clear of the frames Clear where there is room.
void PlaceInWorkArea(QWidget *Window, QPoint Wanted, const QList<QRect> &Clear);

} // namespace vel
