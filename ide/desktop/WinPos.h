#pragma once
// Window positions under "Forms\" + a name: "WinPos", the 44-byte window placement record
// (length, flags, show command, minimised and maximised positions, normal rectangle, each
// a 32-bit little-endian number), and "WindowState" for forms (0 normal, 1 minimised,
// 2 maximised).
#include "platform/forms/WindowPlacement.h"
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


} // namespace vel
