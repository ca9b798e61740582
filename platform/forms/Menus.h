#pragma once
// Main and pop-up menus and their items; a form's main menu becomes the menu
// bar of its window.
#include "platform/forms/ActnList.h"
#include <QKeySequence>
#include <QPointer>

#include <QMenu>
#include <QMenuBar>
class QAction;
class QWidget;

namespace vel {

class TMenu;

using TShortCut = quint16;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
// The key sequence of a shortcut (virtual key in the low byte, sc* flags above).
QString ShortCutToText(TShortCut ShortCut);
QKeySequence KeySequenceOf(TShortCut ShortCut);
// The shortcut of a key pressed with the modifiers held; 0 for a modifier key alone.
TShortCut ShortCutOf(quint16 Key, bool Shift, bool Ctrl, bool Alt);

class TMenuItem : public TComponent, public IActionClient {
    VEL_CLASS(TMenuItem, TComponent)

public:
    explicit TMenuItem(TComponent *AOwner);
    ~TMenuItem() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool v);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool v) { FAutoCheck = v; }
    quint8 GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(quint8 v);
    QString Hint() const { return FHint; }
    void SetHint(const QString &v) { FHint = v; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut v);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v) { FImageIndex = v; }
    TBasicAction *Action() const { return FAction; }
    void SetAction(TBasicAction *v);
    bool IsLine() const { return FCaption == QLatin1String("-"); }

    TMethod OnClick;
    // Runs the item: its OnClick, or its action when OnClick is the action's own.
    virtual void Click();

    int Count() const { return int(FItems.size()); }
    TMenuItem *Items(int Index) const;
    void Add(TMenuItem *Item);
    void Insert(int Index, TMenuItem *Item);
    void Delete(int Index);
    void Remove(TMenuItem *Item);
    void Clear();
    int IndexOf(const TMenuItem *Item) const { return int(FItems.indexOf(const_cast<TMenuItem *>(Item))); }
    TMenuItem *Parent() const { return FParent; }
    int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
    void SetMenuIndex(int v);
    // The menu this item belongs to, through its parents.
    TMenu *GetParentMenu() const;

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, int Order) override;

    bool IsCheckedStored() const { return !FAction; }
    void ActionChange(TBasicAction *Sender, bool CheckDefaults) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TMenu;
    void Changed();

    QString FCaption;
    bool FChecked = false, FEnabled = true, FVisible = true, FDefault = false, FRadioItem = false,
         FAutoCheck = false;
    quint8 FGroupIndex = 0;
    QString FHint;
    TShortCut FShortCut = 0;
    int FImageIndex = -1;
    TBasicAction *FAction = nullptr;
    TMenuItem *FParent = nullptr;
    TMenu *FMenu = nullptr;  // set on the root item of a menu
    QList<TMenuItem *> FItems;
};

class TMenu : public TComponent {
    VEL_CLASS(TMenu, TComponent)

public:
    explicit TMenu(TComponent *AOwner);
    ~TMenu() override;

    // The root item; its children are the menu's items.
    TMenuItem *Items() const { return FItems; }
    // Finds an item by its shortcut, through all levels.
    TMenuItem *FindItemByShortCut(TShortCut ShortCut) const;

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, int Order) override;

    // Fills a Qt menu with the items (actions bound to the model items).
    void FillQtMenu(QMenu *Menu, TMenuItem *Parent) const;
    // Called whenever an item changes; rebuilds shown peers.
    virtual void MenuChanged();

private:
    TMenuItem *FItems;
};

class TMainMenu : public TMenu {
    VEL_CLASS(TMainMenu, TMenu)

public:
    explicit TMainMenu(TComponent *AOwner) : TMenu(AOwner) {}
    ~TMainMenu() override;

    // Fills the menu bar of the form window and keeps it current.
    void AttachMenuBar(QMenuBar *Bar);
    void MenuChanged() override;

private:
    void FillMenuBar();
    QPointer<QMenuBar> FBar;
};

VEL_ENUM(TPopupAlignment, paLeft, paRight, paCenter)

class TPopupMenu : public TMenu {
    VEL_CLASS(TPopupMenu, TMenu)

public:
    explicit TPopupMenu(TComponent *AOwner) : TMenu(AOwner) {}
    ~TPopupMenu() override;

    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool v) { FAutoPopup = v; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment v) { FAlignment = v; }
    TMethod OnPopup;
    // The control whose context menu this is while it pops up.
    TComponent *PopupComponent = nullptr;

    // Fires OnPopup and shows the menu at screen coordinates (never blocks).
    virtual void Popup(int X, int Y);
    QMenu *Shown() const { return FShown.data(); }

private:
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = paLeft;
    QPointer<QMenu> FShown;
};

} // namespace vel
