#pragma once
// The script error log "velmora_log.txt": one entry per error shown to the user
// or raised, appended under a lock so that entries of threads and processes do
// not interleave. Its folder is $VELMORA_LOG_DIR when set, else the program's
// folder when that is writable, else $XDG_STATE_HOME/velmora (~/.local/state/velmora).
#include "platform/rtl/DateUtils.h"
#include <QString>
#include <functional>

namespace vel {

inline const QString ErrorLogFileName = QStringLiteral("velmora_log.txt");

QString ErrorLogFolder();
QString ErrorLogPath();
// Appends Text (already holding its own line ends) to the log; EInOutError when that fails.
void AppendErrorLog(const QString &Text);

// The clock the log entries are dated by (tests set their own; nullptr restores Now).
using TLogClock = std::function<TDateTime()>;
void SetErrorLogClock(TLogClock Clock);
TDateTime ErrorLogNow();

} // namespace vel
