// The monitor messages (LOG, ERROR, STATUS) built and read.
#include "turnstile/link/MonitorLink.h"
#include <QStringList>

namespace vel {

namespace {

const QString LogMarker = QStringLiteral("LOG!");
const QString ErrorMarker = QStringLiteral("ERROR!");
const QString StatusMarker = QStringLiteral("STATUS!");

// The earliest marker in text from pos on: its index and which one.
qsizetype FindMarker(const QString &text, qsizetype pos, const QString **marker)
{
    qsizetype best = -1;
    for (const QString *m : {&LogMarker, &ErrorMarker, &StatusMarker}) {
        const qsizetype at = text.indexOf(*m, pos);
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            *marker = m;
        }
    }
    return best;
}

} // namespace

QString MonitorLogMessage(const QString &text)
{
    return LogMarker + text + u'&';
}

QString MonitorErrorMessage(const QString &text)
{
    return ErrorMarker + text + u'&';
}

QString MonitorStatusMessage(const QString &name, const QString &ip, const QString &device, const QString &deviceType,
                             const QString &cardnumber, const QString &status1, const QString &status2)
{
    return StatusMarker + QStringList{name, ip, device, deviceType, cardnumber, status1, status2}.join(u'!') + u'&';
}

void TMonitorReader::Feed(const QString &block)
{
    // Handlers may pump messages and feed again: work on a buffer of our own.
    const QString buffer = std::exchange(FHeld, QString()) + block;
    qsizetype pos = 0;
    for (;;) {
        const QString *marker = nullptr;
        const qsizetype at = FindMarker(buffer, pos, &marker);
        if (at < 0) {
            // Keep a tail that may be the start of a marker.
            FHeld = buffer.right(qMin<qsizetype>(buffer.size() - pos, StatusMarker.size() - 1)) + FHeld;
            return;
        }
        const qsizetype body = at + marker->size();
        const qsizetype end = buffer.indexOf(u'&', body);
        if (end < 0) {
            // A sender that never closes its message must not make us hold without bound.
            FHeld = buffer.size() - at > MaxHeld ? QString() : buffer.mid(at) + FHeld;
            return;
        }
        const QString text = buffer.mid(body, end - body);
        pos = end + 1;
        if (marker == &LogMarker) {
            if (OnLog)
                OnLog(text);
        } else if (marker == &ErrorMarker) {
            if (OnError)
                OnError(text);
        } else if (OnStatus) {
            std::array<QString, 7> fields;
            const QStringList parts = text.split(u'!');
            for (size_t i = 0; i < fields.size() && i < size_t(parts.size()); ++i)
                fields[i] = parts[qsizetype(i)];
            OnStatus(fields);
        }
    }
}

} // namespace vel
