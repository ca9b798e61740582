// Main and pop-up menus and their items, shortcuts as text, the main menu as the window's menu
// bar.
#include "platform/forms/Menus.h"
#include "platform/forms/Controls.h"
#include "platform/forms/PublishControl.h"
#include <QAction>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace vel {

VEL_PUBLISHED(TMenuItem)
{
    // The defaults given below must stay equal to the initial values of the fields in the class.
    p.Property("Action", &TMenuItem::Action, &TMenuItem::SetAction);
    p.Property("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false);
    p.Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
    // With an action linked the check mark comes from the action, so it is not stored with the
    // item.
    p.Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false).Stored(&TMenuItem::IsCheckedStored);
    p.Property("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
    p.Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
    p.Property("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0);
    p.Property("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
    p.Property("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1);
    p.Property("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
    p.Property("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Type(TypeInfoShortCut()).Default(0);
    p.Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
    p.Event<TNotifyEvent>("OnClick", &TMenuItem::OnClick);
}

VEL_PUBLISHED(TMenu) {}
VEL_PUBLISHED(TMainMenu) {}

VEL_PUBLISHED(TPopupMenu)
{
    p.Property("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment).Default(paLeft);
    p.Property("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
    p.Event<TNotifyEvent>("OnPopup", &TPopupMenu::OnPopup);
}

namespace {

// Returns 0 for a key without a counterpart here, which KeySequenceOf takes as no shortcut at all.
int VirtualKeyToQt(int Key)
{
    // Letters, digits and the space have the same code in both sets.
    if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9') || Key == VK_SPACE)
        return Key;
    // F1 to F24 run without gaps in both sets, so the offset carries over: VK_F1 + 4 becomes
    // Key_F5.
    if (Key >= VK_F1 && Key < VK_F1 + 24)
        return Qt::Key_F1 + (Key - VK_F1);
    switch (Key) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
    }
}

} // namespace

QKeySequence KeySequenceOf(TShortCut ShortCut)
{
    // 0x4043 splits into key 0x43, the letter C, and the flag scCtrl, which gives Ctrl+C.
    const int key = VirtualKeyToQt(ShortCut & 0xFF);
    if (!key)
        return {};
    int modifiers = 0;
    if (ShortCut & scShift)
        modifiers |= Qt::SHIFT;
    if (ShortCut & scCtrl)
        modifiers |= Qt::CTRL;
    if (ShortCut & scAlt)
        modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

TShortCut ShortCutOf(quint16 Key, bool Shift, bool Ctrl, bool Alt)
{
    // A modifier pressed by itself is not a shortcut yet; the key that follows it makes one.
    if (!Key || Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU)
        return 0;
    // Key has to fit in the low byte, since the flags take the bits above: S with Ctrl gives
    // 0x4053.
    return TShortCut(Key | (Shift ? scShift : 0) | (Ctrl ? scCtrl : 0) | (Alt ? scAlt : 0));
}

QString ShortCutToText(TShortCut ShortCut)
{
    // The portable form names keys the same way in every locale; an unmapped key gives an empty
    // text.
    return KeySequenceOf(ShortCut).toString(QKeySequence::PortableText);
}

// ------------------------------------------------------------------ TMenuItem

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner) {}

// Children go first, from the last one. Freeing a child makes its own destructor remove it from
// FItems, and that is what ends the loop. A child already being destroyed is only unlinked,
// because a second Free would destroy it twice.
TMenuItem::~TMenuItem()
{
    while (!FItems.isEmpty()) {
        TMenuItem *child = FItems.last();
        if (child->ComponentState().Contains(csDestroying))
            Remove(child);
        else
            child->Free();
    }
    SetAction(nullptr);
    // Without this the parent would keep a dangling pointer, and its destructor and Clear would
    // never see their lists become empty.
    if (FParent)
        FParent->Remove(this);
}

// Reports to the menu at the top of the parent chain; an item outside a menu reports to no one.
// Nothing is sent while the item loads, since a main menu answers each report by rebuilding its
// whole bar.
void TMenuItem::Changed()
{
    if (TMenu *menu = GetParentMenu(); menu && !ComponentState().Contains(csLoading))
        menu->MenuChanged();
}

void TMenuItem::SetCaption(const QString &v)
{
    if (v == FCaption)
        return;
    FCaption = v;
    Changed();
}

void TMenuItem::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    // Set before the siblings are visited. They are called with false, which skips the group step,
    // so the calls go no deeper than one level.
    FChecked = v;
    // A checked radio item unchecks the others of its group at its level.
    if (v && FRadioItem && FParent)
        for (TMenuItem *sibling : std::as_const(FParent->FItems))
            if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex)
                sibling->SetChecked(false);
    Changed();
}

void TMenuItem::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    Changed();
}

void TMenuItem::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    Changed();
}

void TMenuItem::SetDefault(bool v)
{
    FDefault = v;
    Changed();
}

void TMenuItem::SetRadioItem(bool v)
{
    FRadioItem = v;
    Changed();
}

void TMenuItem::SetGroupIndex(quint8 v)
{
    FGroupIndex = v;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut v)
{
    if (v == FShortCut)
        return;
    FShortCut = v;
    Changed();
}

void TMenuItem::SetAction(TBasicAction *v)
{
    LinkAction(this, this, FAction, v, ComponentState().Contains(csLoading));
}

// With CheckDefaults only properties still at their default take the action's value: an item
// captioned "Open" keeps that caption, an empty one is filled. Without it the action's values
// replace the item's own.
void TMenuItem::ActionChange(TBasicAction *Sender, bool CheckDefaults)
{
    auto *a = dynamic_cast<TCustomAction *>(Sender);
    if (!a)
        return;
    if (!CheckDefaults || FCaption.isEmpty())
        SetCaption(a->Caption());
    if (!CheckDefaults || !FChecked)
        SetChecked(a->Checked());
    // The default here is true, so an item disabled on its own stays disabled.
    if (!CheckDefaults || FEnabled)
        SetEnabled(a->Enabled());
    if (!CheckDefaults || FHint.isEmpty())
        SetHint(a->Hint());
    if (!CheckDefaults || FShortCut == 0)
        SetShortCut(a->ShortCut());
    if (!CheckDefaults || FVisible)
        SetVisible(a->Visible());
    // Click compares OnClick with the action's OnExecute to tell a copied handler from the item's
    // own.
    if (!CheckDefaults || !OnClick)
        OnClick = a->OnExecute;
}

void TMenuItem::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The action may be freed before the item; Click would otherwise run it through a dangling
    // pointer.
    if (Operation == opRemove && AComponent == FAction)
        FAction = nullptr;
}

void TMenuItem::Click()
{
    if (!FEnabled)
        return;
    // Toggled before the handler runs, so OnClick sees the new state. A linked action governs the
    // mark itself.
    if (FAutoCheck && !FAction)
        SetChecked(!FChecked);
    // The item's own handler wins. A handler copied from the action goes through Execute instead,
    // and not at design time.
    if (OnClick && !(FAction && OnClick == FAction->OnExecute))
        TNotifyEvent::Call(OnClick, this);
    else if (FAction && !ComponentState().Contains(csDesigning))
        FAction->Execute();
}

TMenuItem *TMenuItem::Items(int Index) const
{
    if (Index < 0 || Index >= FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[Index];
}

void TMenuItem::Add(TMenuItem *Item)
{
    Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem *Item)
{
    if (!Item)
        return;
    // An item has one parent at a time; it must be removed from the old one before it is inserted
    // elsewhere.
    if (Item->FParent)
        throw EInvalidOperation(QStringLiteral("Menu inserted twice"));
    // Refuses the item itself and its ancestors: such a loop would keep GetParentMenu climbing
    // forever.
    for (const TMenuItem *p = this; p; p = p->FParent)
        if (p == Item)
            throw EInvalidOperation(QStringLiteral("Menu inserted twice"));
    // An Index equal to the count is valid and appends, which is how Add works.
    if (Index < 0 || Index > FItems.size())
        throw EListError(QStringLiteral("Menu index out of range"));
    FItems.insert(Index, Item);
    Item->FParent = this;
    Changed();
}

void TMenuItem::Delete(int Index)
{
    // Items throws on a bad index. The item is only unlinked, not freed.
    Remove(Items(Index));
}

void TMenuItem::Remove(TMenuItem *Item)
{
    if (!Item || Item->FParent != this)
        throw EInvalidOperation(QStringLiteral("Sub-menu is not in menu"));
    FItems.removeAll(Item);
    Item->FParent = nullptr;
    // A parent being destroyed stays silent while its children leave one by one.
    if (!ComponentState().Contains(csDestroying))
        Changed();
}

void TMenuItem::Clear()
{
    // Each freed item takes itself out of the list in its destructor, so the list shrinks to
    // empty.
    while (!FItems.isEmpty())
        FItems.last()->Free();
}

void TMenuItem::SetMenuIndex(int v)
{
    if (!FParent)
        return;
    auto &list = FParent->FItems;
    // The position is clamped: among five items 9 becomes 4 and -1 becomes 0.
    list.move(int(list.indexOf(this)), qBound(0, v, int(list.size()) - 1));
    Changed();
}

TMenu *TMenuItem::GetParentMenu() const
{
    const TMenuItem *item = this;
    while (item->FParent)
        item = item->FParent;
    // Only a root item has FMenu set, so a detached branch gives null.
    return item->FMenu;
}

TComponent *TMenuItem::GetParentComponent() const
{
    // Top-level items name the menu as their parent, not its root item; SetParentComponent turns
    // the menu back into that root.
    if (FParent && FParent->FMenu)
        return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent *Value)
{
    // Insert throws for an item that still has a parent, so the old link goes first. A Value that
    // is neither menu nor item leaves this one detached.
    if (FParent)
        FParent->Remove(this);
    if (auto *menu = dynamic_cast<TMenu *>(Value))
        menu->Items()->Add(this);
    else if (auto *item = dynamic_cast<TMenuItem *>(Value))
        item->Add(this);
}

void TMenuItem::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // Items owned by another component than Root are passed over.
    for (TMenuItem *item : std::as_const(FItems))
        if (item->Owner() == Root)
            Proc(item);
}

void TMenuItem::SetChildOrder(TComponent *Child, int Order)
{
    if (auto *item = dynamic_cast<TMenuItem *>(Child); item && item->FParent == this)
        item->SetMenuIndex(Order);
}

// ------------------------------------------------------------------ TMenu

TMenu::TMenu(TComponent *AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr))
{
    FItems->FMenu = this;
}

TMenu::~TMenu()
{
    // Cut first, so that nothing the items do while being freed reaches a menu half destroyed.
    FItems->FMenu = nullptr;
    FItems->Free();
}

namespace {

TMenuItem *FindByShortCut(TMenuItem *Parent, TShortCut ShortCut)
{
    // An item is tested before its children and they before its next sibling; the first match
    // wins, hidden and disabled items included.
    for (int i = 0; i < Parent->Count(); ++i) {
        TMenuItem *item = Parent->Items(i);
        if (item->ShortCut() == ShortCut)
            return item;
        if (TMenuItem *found = FindByShortCut(item, ShortCut))
            return found;
    }
    return nullptr;
}

} // namespace

TMenuItem *TMenu::FindItemByShortCut(TShortCut ShortCut) const
{
    // Zero means no shortcut and would match the first item without one.
    return ShortCut ? FindByShortCut(FItems, ShortCut) : nullptr;
}

void TMenu::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    FItems->GetChildren(Proc, Root);
}

void TMenu::SetChildOrder(TComponent *Child, int Order)
{
    FItems->SetChildOrder(Child, Order);
}

// Nothing to refresh here: a pop-up menu is built anew each time it is shown.
void TMenu::MenuChanged() {}

void TMenu::FillQtMenu(QMenu *Menu, TMenuItem *Parent) const
{
    for (int i = 0; i < Parent->Count(); ++i) {
        TMenuItem *item = Parent->Items(i);
        if (!item->Visible())
            continue;
        if (item->IsLine()) {
            Menu->addSeparator();
            continue;
        }
        // An item with children only opens its submenu; its Click is not connected.
        if (item->Count() > 0) {
            QMenu *sub = Menu->addMenu(item->Caption());
            sub->setEnabled(item->Enabled());
            FillQtMenu(sub, item);
            continue;
        }
        QAction *action = Menu->addAction(item->Caption());
        action->setEnabled(item->Enabled());
        // A plain item that is checked must be checkable too, or its mark would not show.
        action->setCheckable(item->Checked() || item->RadioItem() || item->AutoCheck());
        action->setChecked(item->Checked());
        action->setShortcut(KeySequenceOf(item->ShortCut()));
        action->setStatusTip(item->Hint());
        // The item is the connection's context, so the connection ends with the item and the
        // captured pointer is not used after that.
        QObject::connect(action, &QAction::triggered, item, [item] { SafeDispatch(item, [item] { item->Click(); }); });
    }
}

// ------------------------------------------------------------------ TMainMenu

TMainMenu::~TMainMenu()
{
    FBar.clear();
}

void TMainMenu::AttachMenuBar(QMenuBar *Bar)
{
    FBar = Bar;
    FillMenuBar();
}

void TMainMenu::MenuChanged()
{
    FillMenuBar();
}

void TMainMenu::FillMenuBar()
{
    if (!FBar)
        return;
    // Clearing a menu bar removes its actions but does not delete the menus, which are the bar's
    // children and would pile up with each rebuild.
    qDeleteAll(FBar->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
    FBar->clear();
    TMenuItem *root = Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem *item = root->Items(i);
        if (!item->Visible())
            continue;
        // A top-level item without children acts as a button on the bar.
        if (item->Count() == 0) {
            QAction *action = FBar->addAction(item->Caption());
            action->setEnabled(item->Enabled());
            QObject::connect(action, &QAction::triggered, item,
                             [item] { SafeDispatch(item, [item] { item->Click(); }); });
            continue;
        }
        QMenu *menu = new QMenu(item->Caption(), FBar);
        menu->setEnabled(item->Enabled());
        FillQtMenu(menu, item);
        FBar->addMenu(menu);
    }
}

// ------------------------------------------------------------------ TPopupMenu

TPopupMenu::~TPopupMenu()
{
    delete FShown.data();
}

void TPopupMenu::Popup(int X, int Y)
{
    // Runs before the menu is built, so the handler can still change the items to be shown.
    TNotifyEvent::Call(OnPopup, this);
    delete FShown.data();
    auto *menu = new QMenu;
    // The menu has no parent and deletes itself on closing; FShown then turns null, which makes
    // the deletes here and in the destructor harmless.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FillQtMenu(menu, Items());
    FShown = menu;
    menu->popup(QPoint(X, Y));
}

} // namespace vel
