// TRxTrayIcon: an icon with a pop-up menu in the desktop's notification area, nothing where there
// is none.
#include "project/run/RxTrayIcon.h"
#include "platform/vcl/Published.h"
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace vel {

// A tray icon that follows its properties. Each setter stores its value and then calls
// UpdateShown, which alone creates, refreshes or drops the Qt tray icon. The properties may
// therefore be set in any order, and they keep their values while nothing is shown.
VEL_PUBLISHED(TRxTrayIcon)
{
    p.Property("Active", &TRxTrayIcon::Active, &TRxTrayIcon::SetActive).Default(false);
    p.Property("Enabled", &TRxTrayIcon::Enabled, &TRxTrayIcon::SetEnabled).Default(true);
    p.Property("Hint", &TRxTrayIcon::Hint, &TRxTrayIcon::SetHint);
    p.Property("Icon", &TRxTrayIcon::Icon, &TRxTrayIcon::SetIcon);
    p.Property("PopupMenu", &TRxTrayIcon::PopupMenu, &TRxTrayIcon::SetPopupMenu);
}

TRxTrayIcon::TRxTrayIcon(TComponent *AOwner) : TComponent(AOwner), FIcon(new TIcon) {}

TRxTrayIcon::~TRxTrayIcon()
{
    // The tray icon goes before the Qt menu it refers to.
    FTray.reset();
    FMenu.reset();
    delete FIcon;
}

void TRxTrayIcon::SetIcon(TIcon *Value)
{
    FIcon->Assign(Value);
    UpdateShown();
}

void TRxTrayIcon::SetEnabled(bool Value)
{
    FEnabled = Value;
    UpdateShown();
}

void TRxTrayIcon::SetActive(bool Value)
{
    FActive = Value;
    UpdateShown();
}

void TRxTrayIcon::SetPopupMenu(TPopupMenu *Value)
{
    // The pop-up menu is not owned here. Whoever deletes it must first set nullptr, as
    // TVelTrayIcon's destructor does, because every later UpdateShown reads it.
    FPopupMenu = Value;
    UpdateShown();
}

void TRxTrayIcon::SetHint(const QString &Value)
{
    FHint = Value;
    UpdateShown();
}

bool TRxTrayIcon::Shown() const { return FTray && FTray->isVisible(); }

void TRxTrayIcon::UpdateShown()
{
    // The tray is queried last, so a run without a QGuiApplication never reaches that call.
    const bool want = FActive && FEnabled && !ComponentState().Contains(csDesigning) &&
                      qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
                      QSystemTrayIcon::isSystemTrayAvailable();
    if (!want) {
        FTray.reset();
        return;
    }
    if (!FTray)
        FTray = std::make_unique<QSystemTrayIcon>();
    const QImage image = FIcon->Image();
    FTray->setIcon(QIcon(QPixmap::fromImage(image.isNull() ? QImage(16, 16, QImage::Format_ARGB32) : image)));
    FTray->setToolTip(FHint);
    // The Qt menu is built anew from the current items on each update; FMenu owns it, since
    // setContextMenu takes no ownership.
    FMenu.reset();
    if (FPopupMenu) {
        FMenu = std::make_unique<QMenu>();
        FPopupMenu->FillQtMenu(FMenu.get(), FPopupMenu->Items());
        FTray->setContextMenu(FMenu.get());
    }
    FTray->show();
}

} // namespace vel
