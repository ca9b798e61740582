#pragma once
// The day log (".log", started anew each day) and the error log (".err", kept), named
// after the program (TAppDM::LogFileOf says where): short date TAB long time TAB text,
// one line each.
#include "platform/svc/ServiceShell.h"
#include <QDateTime>
#include <QString>

namespace vel {

// The line as it enters the file and the message pane: date TAB time TAB text.
QString LogStamp(const QDateTime &now, const QString &text);

// Appends one entry. With dropOld, a file last modified before today's midnight is deleted first.
void AppendLogLine(const QString &fileName, const QDateTime &now, const QString &text, bool dropOld);

} // namespace vel
