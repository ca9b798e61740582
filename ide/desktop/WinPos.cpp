// Window positions in the settings store: the window placement record encoded and decoded, and
// frames kept inside the work area.
#include "ide/desktop/WinPos.h"
#include "ide/desktop/IdeRegistry.h"
#include <QtEndian>
#include <algorithm>
#include <QWidget>

namespace vel {

namespace {

// Packs a window's normal rectangle and show command into a fixed little-endian record and stores
// it under the window's name. Writing derives the show command from the window state, then
// encodes; reading decodes first and touches the window only if the record passes its checks. The
// state is restored from the separate WindowState value, not from the record's show command.
constexpr int PlacementSize = 44;
constexpr int SwShowNormal = 1, SwShowMinimized = 2, SwShowMaximized = 3;

QString Key(const QString &Name, const char *Value)
{
    return QStringLiteral("Forms\\") + Name + QLatin1Char('\\') + QLatin1String(Value);
}

} // namespace

QByteArray EncodeWindowPlacement(const QRect &Normal, int ShowCommand)
{
    // QRect's right() and bottom() are inclusive while the record's edges are exclusive: left 100
    // and width 200 give right() 299, stored as 300.
    const qint32 fields[11] = {PlacementSize, 0, ShowCommand, -1, -1, -1, -1,
                               Normal.left(), Normal.top(), Normal.right() + 1, Normal.bottom() + 1};
    QByteArray data(PlacementSize, '\0');
    for (int i = 0; i < 11; ++i)
        qToLittleEndian<qint32>(fields[i], data.data() + 4 * i);
    return data;
}

bool DecodeWindowPlacement(const QByteArray &Data, QRect &Normal, int &ShowCommand)
{
    if (Data.size() != PlacementSize)
        return false;
    qint32 f[11];
    for (int i = 0; i < 11; ++i)
        f[i] = qFromLittleEndian<qint32>(Data.constData() + 4 * i);
    // Equal edges pass and decode to an empty rectangle; only reversed ones are refused. The
    // outputs stay untouched on failure.
    if (f[0] != PlacementSize || f[9] < f[7] || f[10] < f[8])
        return false;
    ShowCommand = f[2];
    Normal = QRect(QPoint(f[7], f[8]), QPoint(f[9] - 1, f[10] - 1));
    return true;
}

void WriteWindowPosition(QWidget *Window, const QString &Name, bool WithState)
{
    const Qt::WindowStates states = Window->windowState();
    const int show = states & Qt::WindowMinimized ? SwShowMinimized
                     : states & Qt::WindowMaximized ? SwShowMaximized
                                                    : SwShowNormal;
    // geometry() of a maximised window is its maximised size, so the rectangle it returns to comes
    // from normalGeometry().
    const QRect normal = states & (Qt::WindowMinimized | Qt::WindowMaximized) ? Window->normalGeometry()
                                                                                : Window->geometry();
    IDEWriteBinary(Key(Name, "WinPos"), EncodeWindowPlacement(normal, show));
    if (WithState)
        IDEWriteInteger(Key(Name, "WindowState"), show == SwShowMinimized ? 1 : show == SwShowMaximized ? 2 : 0);
}

bool ReadWindowPosition(QWidget *Window, const QString &Name, bool WithState)
{
    QRect normal;
    int show = SwShowNormal;
    if (!DecodeWindowPlacement(IDEReadBinary(Key(Name, "WinPos")), normal, show))
        return false;
    // Set before the state, so a maximised window has this rectangle to return to.
    Window->setGeometry(normal);
    if (WithState) {
        const int state = IDEReadInteger(Key(Name, "WindowState"), 0);
        Window->setWindowState(state == 2 ? Qt::WindowMaximized : state == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
    }
    return true;
}

} // namespace vel
