#pragma once
#include <QIcon>
#include <functional>
// Stand-ins for the component suite's bars, bar items, tab control and image list
// that the base forms and the main window use: they hold the properties the forms
// set; a tab control shows as a Qt tab bar.
#include "platform/forms/Controls.h"
#include "platform/forms/Graphics.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Collection.h"
#include <QImage>
#include <QPointer>

class QTabBar;
class QToolBar;

namespace vel {

class TdxBarManager;

VEL_ENUM(TdxBarButtonStyle, bsDefault, bsChecked, bsDropDown)
VEL_ENUM(TdxBarPaintStyle, psStandard, psCaption, psCaptionInMenu, psCaptionGlyph)

// An item of a bar: a caption, an optional action and a click handler.
class TdxBarItem : public TComponent {
    VEL_CLASS(TdxBarItem, TComponent)

public:
    explicit TdxBarItem(TComponent *AOwner) : TComponent(AOwner) {}
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    TBasicAction *Action() const { return FAction; }
    void SetAction(TBasicAction *v) { FAction = v; }
    TMethod OnClick;
    // The item's own click handler, else its action.
    virtual void Click();
    // What the item stands for (a report file's path), its tool tip, image and category.
    QString Description, Hint;
    int ImageIndex = -1, Category = 0;

private:
    QString FCaption;
    QPointer<TBasicAction> FAction;
};

class TdxBarButton : public TdxBarItem {
    VEL_CLASS(TdxBarButton, TdxBarItem)

public:
    explicit TdxBarButton(TComponent *AOwner);
    ~TdxBarButton() override;
    TdxBarButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TdxBarButtonStyle v) { FButtonStyle = v; }
    qint32 GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(qint32 v) { FGroupIndex = v; }
    TdxBarPaintStyle PaintStyle() const { return FPaintStyle; }
    void SetPaintStyle(TdxBarPaintStyle v) { FPaintStyle = v; }
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool v) { FAllowAllUp = v; }
    // A checked button of a group: pressing one releases the others of its group.
    bool Down() const { return FDown; }
    void SetDown(bool v);
    TPicture *Glyph() const { return FGlyph; }
    void SetGlyph(TPicture *v) { FGlyph->Assign(v); }
    // What the button stands for (the window of a window button).
    QPointer<TComponent> Data;
    void Click() override;

private:
    TdxBarButtonStyle FButtonStyle = bsDefault;
    qint32 FGroupIndex = 0;
    TdxBarPaintStyle FPaintStyle = psStandard;
    bool FAllowAllUp = false;
    bool FDown = false;
    TPicture *FGlyph;
};

// A list of entries (text and object) shown as menu items; the window menu.
class TdxBarListItem : public TdxBarItem {
    VEL_CLASS(TdxBarListItem, TdxBarItem)

public:
    explicit TdxBarListItem(TComponent *AOwner);
    ~TdxBarListItem() override;
    TStrings *Items() const { return FItems; }
    void SetItems(TStrings *v) { FItems->Assign(v); }
    qint32 ItemIndex() const { return FItemIndex; }
    void SetItemIndex(qint32 v) { FItemIndex = v; }
    // Fired before the list is shown, so its owner can select the current entry.
    TMethod OnGetData;
    // Shows the list: OnGetData first.
    void Popup();
    // Picks an entry: ItemIndex, then the click.
    void ClickItem(int Index);

private:
    TStringList *FItems;
    qint32 FItemIndex = -1;
};

// A headed separator in a menu.
class TdxBarSeparator : public TdxBarItem {
    VEL_CLASS(TdxBarSeparator, TdxBarItem)
public:
    explicit TdxBarSeparator(TComponent *AOwner) : TdxBarItem(AOwner) {}
};

// A link from a bar or a sub item to a bar item: where the item shows.
class TdxBarItemLink : public TCollectionItem {
    VEL_CLASS(TdxBarItemLink, TCollectionItem)

public:
    explicit TdxBarItemLink(TCollection *Collection) : TCollectionItem(Collection) {}
    TdxBarItem *Item() const { return FItem; }
    void SetItem(TdxBarItem *v) { FItem = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    // A separator before the item.
    bool BeginGroup() const { return FBeginGroup; }
    void SetBeginGroup(bool v) { FBeginGroup = v; }
    void Assign(TPersistent *Source) override;

private:
    QPointer<TdxBarItem> FItem;
    bool FVisible = true;
    bool FBeginGroup = false;
};

class TdxBarItemLinks : public TOwnedCollection {
    VEL_CLASS(TdxBarItemLinks, TOwnedCollection)

public:
    // A sub item's or a bar's links.
    explicit TdxBarItemLinks(TdxBarItem *AOwner) : TOwnedCollection(AOwner, TdxBarItemLink::StaticClass()) {}
    explicit TdxBarItemLinks(class TdxBar *AOwner);
    TdxBarItemLink *Items(int Index) const { return static_cast<TdxBarItemLink *>(TCollection::Items(Index)); }
    TdxBarItemLink *Add(TdxBarItem *Item);
    void Remove(TdxBarItem *Item);
    // The linked items in order (an item freed since shows as null).
    QList<QPointer<TdxBarItem>> LinkedItems() const;
};

// A bar item that opens a menu of its own item links.
class TdxBarSubItem : public TdxBarItem {
    VEL_CLASS(TdxBarSubItem, TdxBarItem)

public:
    explicit TdxBarSubItem(TComponent *AOwner);
    ~TdxBarSubItem() override;
    TdxBarItemLinks *ItemLinks() const { return FItemLinks; }
    void SetItemLinks(TdxBarItemLinks *v) { FItemLinks->Assign(v); }

private:
    TdxBarItemLinks *FItemLinks;
};

// The recent-file list: the latest file first, at most MaxItemCount of them; a click on one
// sets ItemIndex and runs OnClick.
class TdxBarMRUListItem : public TdxBarListItem {
    VEL_CLASS(TdxBarMRUListItem, TdxBarListItem)

public:
    explicit TdxBarMRUListItem(TComponent *AOwner) : TdxBarListItem(AOwner) {}
    qint32 MaxItemCount() const { return FMaxItemCount; }
    void SetMaxItemCount(qint32 v);
    // Puts a file at the top (moving it there when listed; names match without regard to case).
    void AddItem(const QString &Text);
    void RemoveItem(const QString &Text);

private:
    void Trim();
    qint32 FMaxItemCount = 4;
};

// One bar of a bar manager with its item links.
class TdxBar : public TCollectionItem {
    VEL_CLASS(TdxBar, TCollectionItem)

public:
    explicit TdxBar(TCollection *Collection);
    ~TdxBar() override;
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    TdxBarItemLinks *Links() const { return FLinks; }
    void SetLinks(TdxBarItemLinks *v) { FLinks->Assign(v); }
    QList<QPointer<TdxBarItem>> ItemLinks() const { return FLinks->LinkedItems(); }
    void AddItemLink(TdxBarItem *Item) { FLinks->Add(Item); }
    void RemoveItemLink(TdxBarItem *Item) { FLinks->Remove(Item); }
    bool LockUpdate() const { return FLockUpdate > 0; }
    void BeginUpdate() { ++FLockUpdate; }
    void EndUpdate() { --FLockUpdate; }
    void Assign(TPersistent *Source) override;

private:
    QString FCaption;
    bool FVisible = true;
    TdxBarItemLinks *FLinks;
    int FLockUpdate = 0;
};

class TdxBarManager : public TComponent {
    VEL_CLASS(TdxBarManager, TComponent)

public:
    explicit TdxBarManager(TComponent *AOwner);
    ~TdxBarManager() override;
    TOwnedCollection *Bars() const { return FBars; }
    void SetBars(TOwnedCollection *v) { FBars->Assign(v); }
    int BarCount() const { return FBars->Count(); }
    TdxBar *Bar(int Index) const { return static_cast<TdxBar *>(FBars->Items(Index)); }
    TdxBar *AddBar(const QString &Caption);
    // Shows a bar as a Qt tool bar: buttons as actions (checkable when checked-style),
    // list items as drop-down menus of their entries, sub items as menus of their links.
    QToolBar *CreateToolBar(int Index, QWidget *Parent) const;
    // Where the bars show on their form at run time (made by DockBars), or nullptr.
    class TdxBarDockControl *Dock() const { return FDock; }

private:
    friend void DockBars(TWinControl *Form);
    TOwnedCollection *FBars;
    QPointer<class TdxBarDockControl> FDock;
};

// The strip along the top of a form that shows its bar manager's visible bars, one row each.
// Made at run time only; owned by the manager, so no stream ever holds it.
class TdxBarDockControl : public TWinControl {
    VEL_CLASS(TdxBarDockControl, TWinControl)

public:
    explicit TdxBarDockControl(TdxBarManager *Manager);
    QList<int> ShownBars() const;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;

private:
    QPointer<TdxBarManager> FManager;
};

// Docks the bars of every bar manager the form owns along its top (once per manager); the
// forms call it before their window is made.
void DockBars(TWinControl *Form);

// Images by index; an icon is one of them.
class TImageList : public TComponent {
    VEL_CLASS(TImageList, TComponent)

public:
    explicit TImageList(TComponent *AOwner) : TComponent(AOwner) {}
    int Count() const { return int(FImages.size()); }
    int Add(const QImage &Image);
    QImage Image(int Index) const { return FImages.value(Index); }
    // The image as icon data (PNG bytes).
    void GetIcon(int Index, TPicture *Icon) const;

private:
    QList<QImage> FImages;
};

// A row of tabs, each with a caption, an image index and the object it stands for.
class TcxTabControl : public TWinControl {
    VEL_CLASS(TcxTabControl, TWinControl)

public:
    struct TTab {
        QString Caption;
        int ImageIndex = -1;
        QPointer<TComponent> Object;
    };
    explicit TcxTabControl(TComponent *AOwner);
    int TabCount() const { return int(FTabs.size()); }
    const TTab &Tab(int Index) const { return FTabs[Index]; }
    int AddTab(const QString &Caption, TComponent *Object);
    void DeleteTab(int Index);
    // The tab of an object, or -1.
    int IndexOfObject(const TComponent *Object) const;
    void SetTabCaption(int Index, const QString &Caption);
    void SetTabImageIndex(int Index, int ImageIndex);
    qint32 TabIndex() const { return FTabIndex; }
    void SetTabIndex(qint32 v);
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *v) { FImages = v; }
    TMethod OnChange;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    QList<TTab> FTabs;
    qint32 FTabIndex = -1;
    QPointer<TImageList> FImages;
};

// The picture a bar shows for an action (the standard forms give theirs one from their icon
// set); an empty icon: text only.
using TBarActionIconProc = std::function<QIcon(const TBasicAction *Action)>;
void SetBarActionIconProc(TBarActionIconProc Proc);

void RegisterDxBarsClasses();

} // namespace vel
