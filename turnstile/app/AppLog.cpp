// Log lines of the day and error logs: their stamp and appending, the day log started anew.
#include "turnstile/app/AppLog.h"
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace vel {

QString LogStamp(const QDateTime &now, const QString &text)
{
    const QLocale locale = QLocale::system();
    return locale.toString(now.date(), QLocale::ShortFormat) + u'\t' +
           locale.toString(now.time(), QLocale::LongFormat) + u'\t' + text;
}

void AppendLogLine(const QString &fileName, const QDateTime &now, const QString &text, bool dropOld)
{
    if (dropOld) {
        const QFileInfo info(fileName);
        if (info.exists() && info.lastModified() < now.date().startOfDay())
            QFile::remove(fileName);
    }
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // a log that cannot be written must not stop the gates
    // The entry ends with CR and is written as a text line: CR CR LF.
    f.write((LogStamp(now, text) + QStringLiteral("\r\r\n")).toUtf8());
}

} // namespace vel
