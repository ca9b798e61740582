#pragma once
// Window positions under "Forms\" + a name: "WinPos", the 44-byte window placement record
// (length, flags, show command, minimised and maximised positions, normal rectangle, each
// a 32-bit little-endian number), and "WindowState" for forms (0 normal, 1 minimised,
// 2 maximised).
#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

namespace vel {

QByteArray EncodeWindowPlacement(const QRect &Normal, int ShowCommand);
// False when the record is not 44 bytes with its length field 44.
bool DecodeWindowPlacement(const QByteArray &Data, QRect &Normal, int &ShowCommand);

void WriteWindowPosition(QWidget *Window, const QString &Name, bool WithState);
// False when nothing is stored under the name (the window stays where it is).
bool ReadWindowPosition(QWidget *Window, const QString &Name, bool WithState);

// Where a new window goes: the top-left of its frame (what QWidget::move takes) at Wanted as
// far as the whole frame, Client grown by Frame's margins, fits inside Area; a window larger
// than the area keeps its title bar on screen (top-left corner inside the area).
QPoint FramePositionInArea(const QRect &Area, QPoint Wanted, QSize Client, const QMargins &Frame);
// The margins the window manager gave Window's frame (none while it has none).
QMargins FrameMargins(const QWidget *Window);

} // namespace vel
