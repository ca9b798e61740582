#pragma once
// The script error log "velmora_log.txt": one entry per error shown to the user
// or raised, appended under a lock so that entries of threads and processes do
// not interleave. An entry the same as the one before is counted, not written again;
// the count follows as a line of its own before the next entry (or at FlushErrorLog).
// A log that would grow past "MaxErrorLogKB" (settings key "Software\Velmora\Script",
// default 10 MB) is moved to "velmora_log.txt.1" first. Its folder is $VELMORA_LOG_DIR when set, else the program's
// folder when that is writable, else $XDG_STATE_HOME/velmora (~/.local/state/velmora).
#include "platform/rtl/DateUtils.h"
#include <QString>
#include <functional>

namespace vel {

inline const QString ErrorLogFileName = QStringLiteral("velmora_log.txt");

QString ErrorLogFolder();
QString ErrorLogPath();
// Appends Text (already holding its own line ends) to the log; EInOutError when that fails.
// False when Text repeated the entry before and was only counted.
bool AppendErrorLog(const QString &Text);
// Writes the count of an entry still being repeated (the program ends); the next entry is
// written whatever came before.
void FlushErrorLog();
inline constexpr qint64 DefaultMaxErrorLogBytes = qint64(10) << 20;
qint64 MaxErrorLogBytes();

// The clock the log entries are dated by (tests set their own; nullptr restores Now).
using TLogClock = std::function<TDateTime()>;
void SetErrorLogClock(TLogClock Clock);
TDateTime ErrorLogNow();

} // namespace vel
