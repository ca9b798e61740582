// Written apart from the walks: the settings' branch name is declared by the options too.
#include "ide/core/tests/desktop/SavedDesktop.h"
#include "ide/desktop/IdeRegistry.h"
#include <QtEndian>

namespace vel::desktop {

void SaveFloatingWindow(const QString &Name, const QRect &Normal, bool Visible)
{
    // The window placement record: length 44, flags, show command 1 (normal), the minimised
    // and maximised corners, the normal rectangle (left, top, right, bottom), little-endian.
    const qint32 fields[11] = {44,
                               0,
                               1,
                               -1,
                               -1,
                               -1,
                               -1,
                               Normal.left(),
                               Normal.top(),
                               Normal.left() + Normal.width(),
                               Normal.top() + Normal.height()};
    QByteArray record(44, '\0');
    for (int i = 0; i < 11; ++i)
        qToLittleEndian<qint32>(fields[i], record.data() + 4 * i);
    const QString key = QStringLiteral("Forms\\") + Name + QLatin1Char('\\');
    IDEWriteBool(QStringLiteral("IDE\\DesktopSaved"), true);
    IDEWriteBinary(key + QStringLiteral("WinPos"), record);
    IDEWriteString(key + QStringLiteral("Owner"), QString());
    IDEWriteString(key + QStringLiteral("Host"), QString());
    IDEWriteBool(key + QStringLiteral("Visible"), Visible);
}

} // namespace vel::desktop
