#pragma once
// Stand-in for the tray-icon component of the RX library: an icon in the desktop's
// notification area with a popup menu, shown while Active and Enabled. Where the desktop
// has no notification area (or no screen at all) nothing is shown and the state is kept.
#include "platform/forms/Graphics.h"
#include "platform/forms/Menus.h"
#include "platform/vcl/Component.h"
#include <memory>

class QSystemTrayIcon;
class QMenu;

namespace vel {

class TRxTrayIcon : public TComponent {
    VEL_CLASS(TRxTrayIcon, TComponent)
public:
    explicit TRxTrayIcon(TComponent *AOwner);
    ~TRxTrayIcon() override;

    TIcon *Icon() const { return FIcon; }
    void SetIcon(TIcon *Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TPopupMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value);

    // Whether an icon is in the notification area now.
    bool Shown() const;

private:
    void UpdateShown();

    TIcon *FIcon;
    bool FEnabled = true;
    bool FActive = false;
    QString FHint;
    TPopupMenu *FPopupMenu = nullptr;
    std::unique_ptr<QSystemTrayIcon> FTray;
    std::unique_ptr<QMenu> FMenu;
};

} // namespace vel
