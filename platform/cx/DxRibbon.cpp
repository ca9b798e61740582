// The ribbon and its tabs and groups: a Qt tab bar over pages of group frames, each frame a
// tool bar made from one bar of the ribbon's bar manager with the bar's caption under it.
#include "platform/cx/DxRibbon.h"
#include "platform/forms/PublishControl.h"
#include "platform/forms/Messages.h"
#include "platform/vcl/ClassRegistry.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vel {

// ToolbarName is the only thing a group stores. BarOfGroup resolves it to a bar each time it is
// needed, so a group may be read before its bar exists.
VEL_PUBLISHED(TdxRibbonTabGroup)
{
    p.Property("ToolbarName", &TdxRibbonTabGroup::ToolbarName, &TdxRibbonTabGroup::SetToolbarName);
}

VEL_PUBLISHED(TdxRibbonTab)
{
    p.Property("Active", &TdxRibbonTab::Active, &TdxRibbonTab::SetActive).Default(false);
    p.Property("Caption", &TdxRibbonTab::Caption, &TdxRibbonTab::SetCaption);
    p.Property("Groups", &TdxRibbonTab::Groups, &TdxRibbonTab::SetGroups);
    p.Property("Index", &TdxRibbonTab::Index, &TdxRibbonTab::SetIndex);
}

// The defaults given here repeat the initial values of the fields in the class (both flags true,
// rs2007); change the two together.
VEL_PUBLISHED(TdxRibbon)
{
    PublishControl(p, "Align Anchors Font ParentFont TabOrder TabStop Visible", {clBtnFace, false});
    p.Property("ActiveTab", &TdxRibbon::ActiveTab, &TdxRibbon::SetActiveTab);
    p.Property("BarManager", &TdxRibbon::BarManager, &TdxRibbon::SetBarManager);
    p.Property("ColorSchemeName", &TdxRibbon::ColorSchemeName, &TdxRibbon::SetColorSchemeName);
    p.Property("ShowTabGroups", &TdxRibbon::ShowTabGroups, &TdxRibbon::SetShowTabGroups).Default(true);
    p.Property("ShowTabHeaders", &TdxRibbon::ShowTabHeaders, &TdxRibbon::SetShowTabHeaders).Default(true);
    p.Property("Style", &TdxRibbon::Style, &TdxRibbon::SetStyle).Default(rs2007);
}

// ------------------------------------------------------------------ groups and tabs

void TdxRibbonTabGroup::SetToolbarName(const QString &v)
{
    FToolbarName = v;
}

void TdxRibbonTabGroup::Assign(TPersistent *Source)
{
    if (auto *s = dynamic_cast<TdxRibbonTabGroup *>(Source))
        SetToolbarName(s->FToolbarName);
    else
        TCollectionItem::Assign(Source);
}

TdxRibbonTab::TdxRibbonTab(TComponent *AOwner)
    : TComponent(AOwner), FGroups(new TOwnedCollection(this, TdxRibbonTabGroup::StaticClass()))
{}

// The tab leaves its ribbon while FGroups still exists: RemoveTabObject takes it off the list
// first and then rebuilds the widgets, so the rebuild does not visit a half-destroyed tab. FRibbon
// is null when the ribbon went first.
TdxRibbonTab::~TdxRibbonTab()
{
    if (FRibbon)
        FRibbon->RemoveTabObject(this);
    delete FGroups;
}

void TdxRibbonTab::SetCaption(const QString &v)
{
    FCaption = v;
    if (FRibbon)
        FRibbon->Changed();
}

TdxRibbonTabGroup *TdxRibbonTab::AddGroup(const QString &ToolbarName)
{
    auto *group = static_cast<TdxRibbonTabGroup *>(FGroups->Add());
    group->SetToolbarName(ToolbarName);
    // Refreshed only after the name is set: SetToolbarName does not refresh by itself, and without
    // the name BarOfGroup finds no bar to show.
    if (FRibbon)
        FRibbon->Changed();
    return group;
}

// Once the tab has joined, the ribbon's FActiveTab decides; FActive answers only for a tab without
// a ribbon.
bool TdxRibbonTab::Active() const
{
    return FRibbon ? FRibbon->ActiveTab() == this : FActive;
}

// True selects the tab, or is remembered for AddTabObject when there is no ribbon yet. False only
// records the flag; the shown tab changes when another one is activated.
void TdxRibbonTab::SetActive(bool v)
{
    FActive = v;
    if (FRibbon && v)
        FRibbon->SetActiveTab(this);
}

int TdxRibbonTab::Index() const
{
    return FRibbon ? int(FRibbon->FTabs.indexOf(const_cast<TdxRibbonTab *>(this))) : 0;
}

// Moves the tab within the ribbon's order: with tabs A, B, C, SetIndex(2) on A gives B, C, A.
// Positions outside the list are ignored, and so is any call before the tab has a ribbon. The
// active tab is held by pointer, so it stays active after a move.
void TdxRibbonTab::SetIndex(int v)
{
    if (!FRibbon)
        return;
    auto &tabs = FRibbon->FTabs;
    const int from = int(tabs.indexOf(this));
    if (from >= 0 && v >= 0 && v < tabs.size() && v != from) {
        tabs.move(from, v);
        FRibbon->Changed();
    }
}

TComponent *TdxRibbonTab::GetParentComponent() const
{
    return FRibbon;
}

void TdxRibbonTab::SetParentComponent(TComponent *Value)
{
    if (auto *ribbon = dynamic_cast<TdxRibbon *>(Value))
        ribbon->AddTabObject(this);
}

// ------------------------------------------------------------------ the ribbon

TdxRibbon::TdxRibbon(TComponent *AOwner) : TWinControl(AOwner)
{
    SetTabStop(false);
    SetBounds(0, 0, 400, 125);
    SetAlign(alTop);
}

TdxRibbon::~TdxRibbon()
{
    // Cuts the links while the list is still there: a tab destroyed after this skips
    // RemoveTabObject instead of calling into a dead ribbon.
    for (TdxRibbonTab *tab : std::as_const(FTabs))
        tab->FRibbon = nullptr;
}

// The free notification moves along with the pointer. Notification relies on it to clear
// FBarManager when the manager is destroyed.
void TdxRibbon::SetBarManager(TdxBarManager *v)
{
    if (FBarManager)
        FBarManager->RemoveFreeNotification(this);
    FBarManager = v;
    if (v)
        v->FreeNotification(this);
    Changed();
}

void TdxRibbon::Notification(TComponent *AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FBarManager) {
        // Cleared before Changed, because the rebuild would otherwise ask the departing manager
        // for its bars. With null, BarOfGroup gives -1 and the pages come out empty.
        FBarManager = nullptr;
        Changed();
    }
}

void TdxRibbon::SetShowTabHeaders(bool v)
{
    FShowTabHeaders = v;
    Changed();
}

void TdxRibbon::SetShowTabGroups(bool v)
{
    FShowTabGroups = v;
    Changed();
}

void TdxRibbon::SetActiveTab(TdxRibbonTab *v)
{
    if (v && !FTabs.contains(v))
        return;
    FActiveTab = v;
    Changed();
}

// The first tab to join becomes active, so a ribbon with tabs has one to show; a later tab whose
// FActive was set takes over. If B of A, B, C has the flag, A is active until B joins and C leaves
// it so. Adding a tab twice does nothing.
void TdxRibbon::AddTabObject(TdxRibbonTab *Tab)
{
    if (FTabs.contains(Tab))
        return;
    Tab->FRibbon = this;
    FTabs.append(Tab);
    if (Tab->FActive || !FActiveTab)
        FActiveTab = Tab;
    Changed();
}

void TdxRibbon::RemoveTabObject(TdxRibbonTab *Tab)
{
    FTabs.removeAll(Tab);
    if (FActiveTab == Tab)
        FActiveTab = FTabs.isEmpty() ? nullptr : FTabs.first();
    Changed();
}

TdxRibbonTab *TdxRibbon::AddTab(const QString &Caption)
{
    auto *tab = new TdxRibbonTab(Owner() ? Owner() : this);
    // The caption is set before the tab has a ribbon, so only AddTabObject triggers a refresh.
    tab->SetCaption(Caption);
    AddTabObject(tab);
    return tab;
}

// Compares captions exactly, case included; when two bars share a caption, the first one is taken.
int TdxRibbon::BarOfGroup(const TdxRibbonTabGroup *Group) const
{
    if (FBarManager)
        for (int i = 0; i < FBarManager->BarCount(); ++i)
            if (FBarManager->Bar(i)->Caption() == Group->ToolbarName())
                return i;
    return -1;
}

// Bars named by several groups count once and unresolved names are left out. Hidden bars are
// included, although UpdatePeer makes no frame for them.
QSet<int> TdxRibbon::BarsShown() const
{
    QSet<int> bars;
    for (const TdxRibbonTab *tab : FTabs)
        for (int g = 0; g < tab->Groups()->Count(); ++g)
            if (const int bar = BarOfGroup(tab->Group(g)); bar >= 0)
                bars << bar;
    return bars;
}

void TdxRibbon::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    TWinControl::GetChildren(Proc, Root);
    for (TdxRibbonTab *tab : std::as_const(FTabs))
        if (tab->Owner() == Root)
            Proc(tab);
}

void TdxRibbon::Changed()
{
    if (FPeer && !IsLoading())
        RefreshPeer();
}

QWidget *TdxRibbon::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *peer = new QWidget(ParentWidget);
    auto *rows = new QVBoxLayout(peer);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *tabs = new QTabBar(peer);
    tabs->setObjectName(QStringLiteral("RibbonTabs"));
    tabs->setDrawBase(true);
    tabs->setExpanding(false);
    auto *pages = new QStackedWidget(peer);
    rows->addWidget(tabs);
    rows->addWidget(pages, 1);
    // Tab i belongs to page i, and a user's click is stored in FActiveTab. The UpdatingPeer check
    // matters because QTabBar also emits this signal while UpdatePeer removes and adds tabs:
    // adding the first tab reports index 0 and would replace an active tab 2 before it is selected
    // again.
    QObject::connect(tabs, &QTabBar::currentChanged, pages, [this, pages](int index) {
        pages->setCurrentIndex(index);
        if (!UpdatingPeer() && index >= 0 && index < FTabs.size())
            FActiveTab = FTabs.at(index);
    });
    return peer;
}

void TdxRibbon::UpdatePeer()
{
    TWinControl::UpdatePeer();
    PeerUpdateGuard guard(this);
    QWidget *peer = FPeer.data();
    auto *tabs = peer->findChild<QTabBar *>(QStringLiteral("RibbonTabs"));
    auto *pages = peer->findChild<QStackedWidget *>();
    while (tabs->count() > 0)
        tabs->removeTab(0);
    // QStackedWidget::removeWidget does not delete the page, so it is deleted here together with
    // its frames and tool bars. widget(0) is null once the stack is empty, which ends the loop.
    while (QWidget *page = pages->widget(0)) {
        pages->removeWidget(page);
        delete page;
    }
    for (TdxRibbonTab *tab : std::as_const(FTabs)) {
        tabs->addTab(tab->Caption());
        auto *page = new QWidget(pages);
        auto *groups = new QHBoxLayout(page);
        groups->setContentsMargins(2, 2, 2, 2);
        for (int g = 0; g < tab->Groups()->Count(); ++g) {
            const int bar = BarOfGroup(tab->Group(g));
            // A group with no bar or a hidden one gets no frame, but its tab still gets a page,
            // which keeps tab and page indexes equal.
            if (bar < 0 || !FBarManager->Bar(bar)->Visible())
                continue;
            auto *frame = new QFrame(page);
            frame->setFrameShape(QFrame::StyledPanel);
            auto *inside = new QVBoxLayout(frame);
            inside->setContentsMargins(2, 2, 2, 2);
            QToolBar *buttons = FBarManager->CreateToolBar(bar, frame);
            buttons->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            buttons->setIconSize(QSize(24, 24));
            inside->addWidget(buttons, 1);
            auto *caption = new QLabel(FBarManager->Bar(bar)->Caption(), frame);
            caption->setAlignment(Qt::AlignCenter);
            inside->addWidget(caption);
            groups->addWidget(frame);
        }
        groups->addStretch(1);
        pages->addWidget(page);
    }
    // Selected last, when all pages exist, since the signal handler passes the same index on to
    // the page stack.
    if (FActiveTab)
        tabs->setCurrentIndex(int(FTabs.indexOf(FActiveTab.data())));
    tabs->setVisible(FShowTabHeaders);
    pages->setVisible(FShowTabGroups);
}

void RegisterDxRibbonClasses()
{
    RegisterClasses<TdxRibbon, TdxRibbonTab, TdxRibbonTabGroup>();
}

} // namespace vel
