// The suite's bars, bar items and links, tab control and image list, holding what the forms set.
#include "platform/cx/DxBars.h"
#include "platform/cx/DxRibbon.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/Menus.h"
#include "platform/forms/PublishControl.h"
#include "platform/vcl/ClassRegistry.h"
#include <QBuffer>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vel {

// Publishes the properties of the bar items, bars, tab control and image list, and turns a
// manager's bars into Qt tool bars. DockBars gives each manager on a form one dock. When the
// dock's widget is made, CreateToolBar builds a bar per shown index, and AddLinks turns its links
// into actions, recursing into sub items. A triggered action goes back to the item's Click through
// a QPointer. The actions copy the items' state once, at build time; only an item linked to a
// TCustomAction keeps following it, through TQtActionLink. The tab control works the other way
// round: FTabs is the truth and UpdatePeer copies it to the widget.
VEL_PUBLISHED(TdxBarItem)
{
    p.Property("Action", &TdxBarItem::Action, &TdxBarItem::SetAction);
    p.Property("Caption", &TdxBarItem::Caption, &TdxBarItem::SetCaption);
    p.Event<TNotifyEvent>("OnClick", &TdxBarItem::OnClick);
}

VEL_PUBLISHED(TdxBarButton)
{
    p.Property("AllowAllUp", &TdxBarButton::AllowAllUp, &TdxBarButton::SetAllowAllUp).Default(false);
    p.Property("ButtonStyle", &TdxBarButton::ButtonStyle, &TdxBarButton::SetButtonStyle).Default(bsDefault);
    p.Property("Down", &TdxBarButton::Down, &TdxBarButton::SetDown).Default(false);
    p.Property("Glyph", &TdxBarButton::Glyph, &TdxBarButton::SetGlyph);
    p.Property("GroupIndex", &TdxBarButton::GroupIndex, &TdxBarButton::SetGroupIndex).Default(0);
    p.Property("PaintStyle", &TdxBarButton::PaintStyle, &TdxBarButton::SetPaintStyle).Default(psStandard);
}

VEL_PUBLISHED(TdxBarListItem)
{
    p.Property("Items", &TdxBarListItem::Items, &TdxBarListItem::SetItems);
    p.Property("ItemIndex", &TdxBarListItem::ItemIndex, &TdxBarListItem::SetItemIndex).Default(-1);
    p.Event<TNotifyEvent>("OnGetData", &TdxBarListItem::OnGetData);
}

VEL_PUBLISHED(TdxBarItemLink)
{
    p.Property("BeginGroup", &TdxBarItemLink::BeginGroup, &TdxBarItemLink::SetBeginGroup).Default(false);
    p.Property("Item", &TdxBarItemLink::Item, &TdxBarItemLink::SetItem);
    p.Property("Visible", &TdxBarItemLink::Visible, &TdxBarItemLink::SetVisible).Default(true);
}

VEL_PUBLISHED(TdxBarItemLinks) {}

VEL_PUBLISHED(TdxBarSeparator) {}

VEL_PUBLISHED(TdxBarSubItem)
{
    p.Property("ItemLinks", &TdxBarSubItem::ItemLinks, &TdxBarSubItem::SetItemLinks);
}

VEL_PUBLISHED(TdxBarMRUListItem)
{
    p.Property("MaxItemCount", &TdxBarMRUListItem::MaxItemCount, &TdxBarMRUListItem::SetMaxItemCount).Default(4);
}

VEL_PUBLISHED(TdxBar)
{
    p.Property("Caption", &TdxBar::Caption, &TdxBar::SetCaption);
    p.Property("ItemLinks", &TdxBar::Links, &TdxBar::SetLinks);
    p.Property("Visible", &TdxBar::Visible, &TdxBar::SetVisible).Default(true);
}

VEL_PUBLISHED(TdxBarManager)
{
    p.Property("Bars", &TdxBarManager::Bars, &TdxBarManager::SetBars);
}

VEL_PUBLISHED(TImageList) {}

VEL_PUBLISHED(TdxBarDockControl) {}

VEL_PUBLISHED(TcxTabControl)
{
    PublishControl(p, "Align Anchors Font ParentFont TabOrder TabStop Visible");
    p.Property("Images", &TcxTabControl::Images, &TcxTabControl::SetImages);
    p.Property("TabIndex", &TcxTabControl::TabIndex, &TcxTabControl::SetTabIndex).Default(-1);
    p.Event<TNotifyEvent>("OnChange", &TcxTabControl::OnChange);
}

// An assigned OnClick takes the place of the action: an item that has both runs only its handler.
void TdxBarItem::Click()
{
    if (OnClick.Code)
        TNotifyEvent::Call(OnClick, this);
    else if (FAction)
        FAction->Execute();
}

TdxBarButton::TdxBarButton(TComponent *AOwner) : TdxBarItem(AOwner), FGlyph(new TPicture) {}

TdxBarButton::~TdxBarButton()
{
    delete FGlyph;
}

// Within a non-zero GroupIndex at most one button stays down. With A and B in group 3 and A down,
// B's SetDown(true) finds A among the owner's components and clears it. Group 0 means no group,
// and releasing a button leaves the others as they are.
void TdxBarButton::SetDown(bool v)
{
    if (v == FDown)
        return;
    FDown = v;
    if (!v || FGroupIndex == 0 || !Owner())
        return;
    // The others are cleared through the field, not through SetDown, so no further group search
    // starts from them.
    for (TComponent *c : Owner()->ComponentList())
        if (auto *b = dynamic_cast<TdxBarButton *>(c); b && b != this && b->FGroupIndex == FGroupIndex)
            b->FDown = false;
}

void TdxBarButton::Click()
{
    if (FButtonStyle == bsChecked)
        SetDown(FAllowAllUp ? !FDown : true);
    // Runs after the state change, so an OnClick handler already reads the new Down.
    TdxBarItem::Click();
}

TdxBarListItem::TdxBarListItem(TComponent *AOwner) : TdxBarItem(AOwner), FItems(new TStringList) {}

TdxBarListItem::~TdxBarListItem()
{
    delete FItems;
}

// Lets OnGetData fill or change Items just before they are listed; AddListEntries calls this each
// time the menu opens.
void TdxBarListItem::Popup()
{
    TNotifyEvent::Call(OnGetData, this);
}

void TdxBarListItem::ClickItem(int Index)
{
    // Set before Click, so the handler can tell from ItemIndex which entry was chosen. The index
    // is not checked here; it must belong to the items as the menu listed them.
    FItemIndex = Index;
    Click();
}

// Both links refer to the same item afterwards; the item itself is not duplicated.
void TdxBarItemLink::Assign(TPersistent *Source)
{
    if (auto *s = dynamic_cast<TdxBarItemLink *>(Source)) {
        FItem = s->FItem;
        FVisible = s->FVisible;
        FBeginGroup = s->FBeginGroup;
    } else {
        TCollectionItem::Assign(Source);
    }
}

TdxBarItemLinks::TdxBarItemLinks(TdxBar *AOwner) : TOwnedCollection(AOwner, TdxBarItemLink::StaticClass()) {}

TdxBarItemLink *TdxBarItemLinks::Add(TdxBarItem *Item)
{
    // The cast holds because the constructor gave the collection TdxBarItemLink as its item class.
    auto *link = static_cast<TdxBarItemLink *>(TCollection::Add());
    link->SetItem(Item);
    return link;
}

// Takes out every link to the item, not just the first. It counts down so that a deletion does not
// shift links still to be looked at.
void TdxBarItemLinks::Remove(TdxBarItem *Item)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i)->Item() == Item)
            Delete(i);
}

// A snapshot with one entry per link, in link order, so positions match the link indexes. A link
// without an item gives a null entry, and an item freed later turns null by itself.
QList<QPointer<TdxBarItem>> TdxBarItemLinks::LinkedItems() const
{
    QList<QPointer<TdxBarItem>> items;
    for (int i = 0; i < Count(); ++i)
        items << QPointer<TdxBarItem>(Items(i)->Item());
    return items;
}

TdxBarSubItem::TdxBarSubItem(TComponent *AOwner) : TdxBarItem(AOwner), FItemLinks(new TdxBarItemLinks(this)) {}

TdxBarSubItem::~TdxBarSubItem() { delete FItemLinks; }

// A negative maximum counts as 0, which empties the list at once.
void TdxBarMRUListItem::SetMaxItemCount(qint32 v)
{
    FMaxItemCount = std::max(v, 0);
    Trim();
}

// Puts the text first and keeps it unique. With a maximum of 4 and a, b, c, d listed, adding "C"
// removes c and gives C, a, b, d; adding e then gives e, C, a, b and drops d. The newest spelling
// wins, since the old entry is removed before the insert.
void TdxBarMRUListItem::AddItem(const QString &Text)
{
    RemoveItem(Text);
    Items()->Insert(0, Text);
    Trim();
}

void TdxBarMRUListItem::RemoveItem(const QString &Text)
{
    for (int i = Items()->Count() - 1; i >= 0; --i)
        if (Items()->Strings(i).compare(Text, Qt::CaseInsensitive) == 0)
            Items()->Delete(i);
}

// Drops entries from the end, where the ones added longest ago stand.
void TdxBarMRUListItem::Trim()
{
    while (Items()->Count() > FMaxItemCount)
        Items()->Delete(Items()->Count() - 1);
}

TdxBar::TdxBar(TCollection *Collection) : TCollectionItem(Collection), FLinks(new TdxBarItemLinks(this)) {}

TdxBar::~TdxBar() { delete FLinks; }

void TdxBar::Assign(TPersistent *Source)
{
    if (auto *s = dynamic_cast<TdxBar *>(Source)) {
        FCaption = s->FCaption;
        FVisible = s->FVisible;
        // Copies into this bar's own collection; taking over the pointer would make two bars
        // delete the same links.
        FLinks->Assign(s->FLinks);
    } else {
        TCollectionItem::Assign(Source);
    }
}

TdxBarManager::TdxBarManager(TComponent *AOwner)
    : TComponent(AOwner), FBars(new TOwnedCollection(this, TdxBar::StaticClass()))
{
}

TdxBarManager::~TdxBarManager()
{
    // The dock reads the bars through its manager, so it goes before them.
    delete FDock;
    delete FBars;
}

TdxBar *TdxBarManager::AddBar(const QString &Caption)
{
    auto *bar = static_cast<TdxBar *>(FBars->Add());
    bar->SetCaption(Caption);
    return bar;
}

namespace {

// Fills the menu anew each time it is about to show, so changes to the list need no notice to the
// menu. Guard must hold a TdxBarListItem or be null, because the lambda casts it without a check;
// AddLinks tests the type before calling.
void AddListEntries(QMenu *Menu, const QPointer<TdxBarItem> &Guard)
{
    QObject::connect(Menu, &QMenu::aboutToShow, Menu, [Guard, Menu] {
        auto *list = static_cast<TdxBarListItem *>(Guard.data());
        // Cleared before the null test, so a list item freed meanwhile leaves an empty menu, not
        // stale entries.
        Menu->clear();
        if (!list)
            return;
        // Must come before the loop, which reads the items and ItemIndex that the handler leaves.
        SafeDispatch(nullptr, [&] { list->Popup(); });
        // A recent-items list shows plain commands; other lists check the entry at ItemIndex.
        const bool checks = !dynamic_cast<TdxBarMRUListItem *>(list);
        for (int i = 0; i < list->Items()->Count(); ++i) {
            QAction *entry = Menu->addAction(list->Items()->Strings(i));
            entry->setCheckable(checks);
            entry->setChecked(checks && i == list->ItemIndex());
            QObject::connect(entry, &QAction::triggered, entry, [Guard, i] {
                if (Guard)
                    SafeDispatch(nullptr, [&] { static_cast<TdxBarListItem *>(Guard.data())->ClickItem(i); });
            });
        }
    });
}

// A shown bar button follows its action as a linked control does: the action's caption where
// the item has none of its own, its hint, enabled, visible and checked state.
class TQtActionLink : public QObject, public IActionClient {
public:
    // Parented to the shown action, so it lives exactly as long as that does and FShown needs no
    // guard. OwnCaption is copied here; a later change of the item's caption does not reach it.
    TQtActionLink(QAction *Shown, TCustomAction *Action, const QString &OwnCaption)
        : QObject(Shown), FShown(Shown), FAction(Action), FOwnCaption(OwnCaption)
    {
        Action->RegisterChanges(this);
        // Registering only reports later changes, so the present state is fetched once by hand.
        ActionChange(Action, false);
    }
    ~TQtActionLink() override
    {
        // FAction is null when the linked action was freed first; otherwise the action must forget
        // this client before it goes.
        if (FAction)
            FAction->UnRegisterChanges(this);
    }
    void ActionChange(TBasicAction *Sender, bool) override
    {
        auto *a = dynamic_cast<TCustomAction *>(Sender);
        if (!a)
            return;
        FShown->setText(FOwnCaption.isEmpty() ? a->Caption() : FOwnCaption);
        // The shortcut is shown beside the command; the form's action lists run it, not Qt.
        const QKeySequence keys = KeySequenceOf(a->ShortCut());
        FShown->setShortcutContext(Qt::WidgetShortcut);
        FShown->setShortcut(keys);
        // Only the part before the first bar is the short hint: "Open|Opens a file" gives "Open".
        const QString tip = a->Hint().section(QLatin1Char('|'), 0, 0);
        // With Ctrl+O the tip reads "Open (Ctrl+O)". An empty hint falls back to the shown text,
        // which is why the text is set first.
        FShown->setToolTip(keys.isEmpty() ? tip
                                          : QStringLiteral("%1 (%2)").arg(tip.isEmpty() ? FShown->text() : tip,
                                                                          keys.toString(QKeySequence::NativeText)));
        FShown->setEnabled(a->Enabled());
        FShown->setVisible(a->Visible());
        // An action becomes checkable the first time it is seen checked and stays so, so that
        // unchecking it later still shows. One that is never checked stays a plain button.
        if (a->Checked() || FShown->isCheckable()) {
            FShown->setCheckable(true);
            FShown->setChecked(a->Checked());
        }
    }

private:
    QAction *FShown;
    QPointer<TCustomAction> FAction;
    QString FOwnCaption;
};

// Held in a function so that it exists on first use, whatever the order of static initialisation.
// It is empty until SetBarActionIconProc sets it.
TBarActionIconProc &ActionIcon()
{
    static TBarActionIconProc proc;
    return proc;
}

// The actions of a bar's or a sub item's links, in a tool bar or a menu.
void AddLinks(QWidget *Target, const TdxBarItemLinks *Links)
{
    for (int i = 0; i < Links->Count(); ++i) {
        const TdxBarItemLink *link = Links->Items(i);
        // A link without an item, or one set invisible, makes no action at all, so it cannot
        // appear later in a bar already built.
        QPointer<TdxBarItem> guard = link->Item();
        if (!guard || !link->Visible())
            continue;
        QAction *separator = nullptr;
        if (link->BeginGroup() && i > 0) {
            separator = new QAction(Target);
            separator->setSeparator(true);
            Target->addAction(separator);
        }
        auto *action = new QAction(guard->Caption(), Target);
        Target->addAction(action);
        // A group's line goes with its first item: an item its action hides leaves no line.
        if (separator)
            QObject::connect(action, &QAction::visibleChanged, separator,
                             [separator, action] { separator->setVisible(action->isVisible()); });
        if (auto *linked = dynamic_cast<TCustomAction *>(guard->Action())) {
            // Not kept in a variable because the action owns it.
            new TQtActionLink(action, linked, guard->Caption());
            // Asked for once per build; later changes of the linked action do not fetch the icon
            // again.
            if (ActionIcon())
                action->setIcon(ActionIcon()(linked));
        }
        if (auto *sub = dynamic_cast<TdxBarSubItem *>(guard.data())) {
            auto *menu = new QMenu(Target);
            AddLinks(menu, sub->ItemLinks());
            action->setMenu(menu);
            // Sub items and lists only open their menu, so they skip the Click connection at the
            // end.
            continue;
        }
        if (dynamic_cast<TdxBarListItem *>(guard.data())) {
            auto *menu = new QMenu(Target);
            AddListEntries(menu, guard);
            action->setMenu(menu);
            continue;
        }
        if (auto *button = dynamic_cast<TdxBarButton *>(guard.data()); button && button->ButtonStyle() == bsChecked) {
            action->setCheckable(true);
            action->setChecked(button->Down());
        }
        // Clicks go through the item even when an action is linked, so an OnClick of the item
        // still comes before the action. The guard is captured by value and makes a click on a
        // freed item do nothing.
        QObject::connect(action, &QAction::triggered, action, [guard] {
            if (guard)
                SafeDispatch(nullptr, [&] { guard->Click(); });
        });
    }
}

} // namespace

// Call it before the tool bars are built; existing ones keep the icons they have.
void SetBarActionIconProc(TBarActionIconProc Proc)
{
    ActionIcon() = std::move(Proc);
}

// Index must be a valid bar index. Parent owns the result.
QToolBar *TdxBarManager::CreateToolBar(int Index, QWidget *Parent) const
{
    auto *bar = new QToolBar(Bar(Index)->Caption(), Parent);
    bar->setObjectName(Bar(Index)->Caption());
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    AddLinks(bar, Bar(Index)->Links());
    bar->setVisible(Bar(Index)->Visible());
    return bar;
}

namespace {

// Measures a sample bar, because DockBars needs the height before the real bars exist. The button
// style and icon size must match CreateToolBar, or the dock's height will not fit its rows.
int ToolBarRowHeight()
{
    QToolBar probe;
    probe.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    probe.setIconSize(QSize(16, 16));
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    probe.addAction(QIcon(picture), QStringLiteral("Xg"));
    return probe.sizeHint().height();
}

} // namespace

TdxBarDockControl::TdxBarDockControl(TdxBarManager *Manager) : TWinControl(Manager), FManager(Manager)
{
    SetTabStop(false);
    SetAlign(alTop);
}

// Gives indexes into the manager's bars, not positions on screen. With bar 1 invisible and bar 2
// shown in a ribbon, bars 0 to 2 give just 0.
QList<int> TdxBarDockControl::ShownBars() const
{
    QList<int> shown;
    if (!FManager)
        return shown;
    // A bar a ribbon of the form shows as a group is not a tool bar as well.
    QSet<int> inRibbons;
    if (TComponent *form = FManager->Owner())
        for (TComponent *c : form->ComponentList())
            if (auto *ribbon = dynamic_cast<TdxRibbon *>(c); ribbon && ribbon->BarManager() == FManager)
                inRibbons += ribbon->BarsShown();
    for (int i = 0; i < FManager->BarCount(); ++i)
        if (FManager->Bar(i)->Visible() && !inRibbons.contains(i))
            shown << i;
    return shown;
}

QWidget *TdxBarDockControl::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *dock = new QWidget(ParentWidget);
    auto *rows = new QVBoxLayout(dock);
    // No margins or spacing, since DockBars sizes the dock as the number of rows times the row
    // height.
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i : ShownBars())
        rows->addWidget(FManager->CreateToolBar(i, dock));
    return dock;
}

// May be called again: a manager that already has a dock is skipped, so controls are not moved
// down twice.
void DockBars(TWinControl *Form)
{
    for (TComponent *c : Form->ComponentList()) {
        auto *manager = dynamic_cast<TdxBarManager *>(c);
        if (!manager || manager->Dock())
            continue;
        // Owned by the manager, not the form, so the form's component list being walked here does
        // not change.
        auto *dock = new TdxBarDockControl(manager);
        manager->FDock = dock;
        const int rows = int(dock->ShownBars().size());
        // Above every other top-aligned control of the form, or under the manager's ribbon.
        int top = -(1 << 20);
        // With a ribbon at top 0 and 120 high the dock starts at 120, and only top-aligned
        // controls from 120 on move down.
        for (TComponent *other : Form->ComponentList())
            if (auto *ribbon = dynamic_cast<TdxRibbon *>(other); ribbon && ribbon->BarManager() == manager)
                top = ribbon->Top() + ribbon->Height();
        dock->SetBounds(0, top, Form->ClientWidth(), rows * ToolBarRowHeight());
        // A manager without shown bars still gets a dock, hidden and of no height, which marks it
        // as handled.
        dock->SetVisible(rows > 0);
        // The designed tops of the top-aligned controls below go down by the bars' height,
        // hidden ones too: one shown later (a search panel) keeps its place among the others.
        if (rows > 0)
            for (int i = 0; i < Form->ControlCount(); ++i)
                if (TControl *c = Form->Controls(i); c->Align() == alTop && c->Top() >= top)
                    c->SetTop(c->Top() + dock->Height());
        // Parented last: were it already among the form's controls, the loop above would move the
        // dock itself down too.
        dock->SetParent(Form);
    }
}

int TImageList::Add(const QImage &Image)
{
    FImages.append(Image);
    return int(FImages.size()) - 1;
}

// Passes the image on as PNG bytes held in memory. An index out of range gives a null image, which
// saves nothing, so Icon gets empty data.
void TImageList::GetIcon(int Index, TPicture *Icon) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FImages.value(Index).save(&buffer, "PNG");
    Icon->SetData(QStringLiteral("TIcon"), bytes);
}

TcxTabControl::TcxTabControl(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 289, 193);
}

int TcxTabControl::AddTab(const QString &Caption, TComponent *Object)
{
    FTabs.append(TTab{Caption, -1, Object});
    UpdatePeer();
    return int(FTabs.size()) - 1;
}

void TcxTabControl::DeleteTab(int Index)
{
    if (Index < 0 || Index >= FTabs.size())
        return;
    FTabs.removeAt(Index);
    // Keeps the index in range: with three tabs and the last one selected, deleting it gives 1,
    // and deleting the only tab gives -1. The field is set directly, so OnChange does not fire.
    if (FTabIndex >= FTabs.size())
        FTabIndex = int(FTabs.size()) - 1;
    UpdatePeer();
}

// The first match counts; nullptr finds the first tab that has no object.
int TcxTabControl::IndexOfObject(const TComponent *Object) const
{
    for (int i = 0; i < FTabs.size(); ++i)
        if (FTabs[i].Object == Object)
            return i;
    return -1;
}

void TcxTabControl::SetTabCaption(int Index, const QString &Caption)
{
    // Index must be valid; unlike DeleteTab there is no range check.
    FTabs[Index].Caption = Caption;
    UpdatePeer();
}

void TcxTabControl::SetTabImageIndex(int Index, int ImageIndex)
{
    FTabs[Index].ImageIndex = ImageIndex;
}

// Ignores the current value and anything outside -1 to the last tab, so tabs must be added before
// one can be selected. The field and the widget are updated before OnChange, whose handler then
// sees the new tab.
void TcxTabControl::SetTabIndex(qint32 v)
{
    if (v == FTabIndex || v < -1 || v >= FTabs.size())
        return;
    FTabIndex = v;
    UpdatePeer();
    TNotifyEvent::Call(OnChange, this);
}

QWidget *TcxTabControl::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *bar = new QTabBar(ParentWidget);
    QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int index) {
        // UpdatePeer also makes the bar emit this signal; only changes that come from the user may
        // set the index.
        if (!UpdatingPeer())
            FromPeer([&] { SetTabIndex(index); });
    });
    return bar;
}

void TcxTabControl::UpdatePeer()
{
    auto *bar = qobject_cast<QTabBar *>(Peer());
    if (!bar)
        return;
    // Needed because QTabBar selects the first tab added to an empty bar and signals index 0,
    // which would otherwise overwrite FTabIndex.
    PeerUpdateGuard guard(this);
    // Only the count is matched here, from the end, and the loop below rewrites the captions:
    // after deleting the middle of three tabs, the last widget tab goes and the second takes the
    // third's caption.
    while (bar->count() > FTabs.size())
        bar->removeTab(bar->count() - 1);
    for (int i = 0; i < FTabs.size(); ++i) {
        if (i < bar->count())
            bar->setTabText(i, FTabs[i].Caption);
        else
            bar->addTab(FTabs[i].Caption);
    }
    // Comes after the tabs are in place, since the bar ignores an index it has no tab for.
    bar->setCurrentIndex(FTabIndex);
    TWinControl::UpdatePeer();
}

// TdxBar and TdxBarItemLink are not registered here; their collections create them from the class
// passed to the constructor.
void RegisterDxBarsClasses()
{
    RegisterClasses<TdxBarItem, TdxBarButton, TdxBarListItem, TdxBarSubItem, TdxBarMRUListItem, TdxBarManager,
                    TImageList, TcxTabControl>();
}

} // namespace vel
