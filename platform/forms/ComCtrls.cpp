// Status bars with panels, and page controls with their tab sheets.
#include "platform/forms/ComCtrls.h"
#include "platform/forms/PaintedWidget.h"
#include "platform/forms/PublishControl.h"
#include <QTabBar>

namespace vel {

// Publishes the properties of status bars and page controls, and gives both their layout, drawing
// and page switching. A status bar draws itself from its panel collection, so a panel change ends
// in a repaint request. A page control keeps its sheets in FPages, whose order gives both page and
// tab numbers; sheets join and leave through SetPageControl, which keeps the parent, the list and
// the back pointer in step. SetActivePage shows one sheet and fires OnHide and OnShow, while
// OnChanging and OnChange belong to tab clicks and SelectNextPage. While loading, activation is
// only recorded, and Loaded applies it.
VEL_PUBLISHED(TStatusPanel)
{
    p.Property("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).Default(taLeftJustify);
    p.Property("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel).Default(pbLowered);
    p.Property("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle).Default(psText);
    p.Property("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
    p.Property("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth);
}

VEL_PUBLISHED(TStatusPanels) {}

VEL_PUBLISHED(TStatusBar)
{
    PublishControl(p, "Action Align Anchors Color Font Enabled");
    // Matches the SetAlign(alBottom) in the constructor; the two must change together.
    p.Redefine("Align").Default(alBottom);
    p.Property("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
    PublishControl(p, "ParentColor ParentFont ParentShowHint PopupMenu ShowHint");
    p.Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
    p.Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
    p.Property("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(true);
    PublishControl(p, "Visible OnClick OnDblClick OnMouseDown OnMouseMove OnMouseUp OnResize");
}

VEL_PUBLISHED(TTabSheet)
{
    // The four bounds are not stored because PlacePages works them out from the page control's
    // size and tab position.
    p.Redefine("Left").Stored(false);
    p.Redefine("Top").Stored(false);
    p.Redefine("Width").Stored(false);
    p.Redefine("Height").Stored(false);
    PublishControl(p, "Caption Color Enabled Font");
    p.Property("Highlighted", &TTabSheet::Highlighted, &TTabSheet::SetHighlighted).Default(false);
    p.Property("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Default(0);
    // Not stored: the position follows from the order in which GetChildren hands out the sheets.
    p.Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex).Stored(false);
    PublishControl(p, "ParentColor ParentFont ParentShowHint PopupMenu ShowHint");
    p.Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(true);
    p.Event<TNotifyEvent>("OnHide", &TTabSheet::OnHide);
    PublishControl(p, "OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnResize");
    p.Event<TNotifyEvent>("OnShow", &TTabSheet::OnShow);
}

VEL_PUBLISHED(TPageControl)
{
    PublishControl(p, "Align Anchors Enabled Font ParentFont ParentShowHint PopupMenu ShowHint TabOrder TabStop");
    p.Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
    p.Property("MultiLine", &TPageControl::MultiLine, &TPageControl::SetMultiLine).Default(false);
    p.Property("TabPosition", &TPageControl::TabPosition, &TPageControl::SetTabPosition).Default(tpTop);
    PublishControl(p, "Visible");
    p.Event<TNotifyEvent>("OnChange", &TPageControl::OnChange);
    p.Event<TTabChangingEvent>("OnChanging", &TPageControl::OnChanging);
    PublishControl(p, "OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnResize");
}

// ------------------------------------------------------------------ status bar

void TStatusPanel::Assign(TPersistent *Source)
{
    // A null source or one of another class gives null here and goes to the base class. The fields
    // are copied directly, past the setters, so the single Changed call at the end announces them
    // together.
    auto *p = dynamic_cast<TStatusPanel *>(Source);
    if (!p) {
        TCollectionItem::Assign(Source);
        return;
    }
    FAlignment = p->FAlignment;
    FBevel = p->FBevel;
    FStyle = p->FStyle;
    FText = p->FText;
    FWidth = p->FWidth;
    Changed(true);
}

TStatusPanels::TStatusPanels(TStatusBar *StatusBar) : TCollection(TStatusPanel::StaticClass()), FStatusBar(StatusBar) {}

TPersistent *TStatusPanels::GetOwner() const
{
    return FStatusBar;
}

void TStatusPanels::Update(TCollectionItem *)
{
    FStatusBar->PanelsChanged();
}

TStatusBar::TStatusBar(TComponent *AOwner) : TWinControl(AOwner), FPanels(new TStatusPanels(this))
{
    SetBounds(0, 0, 185, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar()
{
    // The peer goes first, because painting it reads FPanels.
    DestroyPeer();
    delete FPanels;
}

void TStatusBar::PanelsChanged()
{
    if (FPeer)
        FPeer->update();
}

void TStatusBar::SetSimplePanel(bool v) { FSimplePanel = v; PanelsChanged(); }
void TStatusBar::SetSimpleText(const QString &v) { FSimpleText = v; PanelsChanged(); }
void TStatusBar::SetSizeGrip(bool v) { FSizeGrip = v; PanelsChanged(); }

// Panels run left to right, each starting where the widths before it end; the last one stretches
// to the bar's right edge but never shrinks below its own width. With two panels of 50 in a bar of
// 185 by 19, the first is 48 wide at 0, and the second starts at 50 and takes max(50, 135) - 2 =
// 133. The 2 taken off leaves a gap between neighbours. Index must name an existing panel.
QRect TStatusBar::PanelRect(int Index) const
{
    int left = 0;
    for (int i = 0; i < Index; ++i)
        left += FPanels->Items(i)->Width();
    const bool last = Index == FPanels->Count() - 1;
    const int width = last ? qMax(FPanels->Items(Index)->Width(), Width() - left) : FPanels->Items(Index)->Width();
    return QRect(left, 2, width - 2, Height() - 2);
}

void TStatusBar::Paint(QPainter &Painter) const
{
    Painter.fillRect(QRect(0, 0, Width(), Height()), ColorToQColor(Color()));
    Painter.setFont(Font()->ToQFont());
    Painter.setPen(ColorToQColor(Font()->Color()));
    // In simple mode the one text replaces the panels, which stay in the collection undrawn.
    if (FSimplePanel) {
        Painter.drawText(QRect(2, 0, Width() - 4, Height()), int(Qt::AlignLeft | Qt::AlignVCenter), FSimpleText);
        return;
    }
    for (int i = 0; i < FPanels->Count(); ++i) {
        const TStatusPanel *panel = FPanels->Items(i);
        const QRect r = PanelRect(i);
        if (panel->Bevel() != pbNone)
            DrawBevelFrame(Painter, r.adjusted(0, 0, -1, -1), panel->Bevel() == pbRaised);
        const Qt::Alignment h = panel->Alignment() == taCenter ? Qt::AlignHCenter
                                : panel->Alignment() == taRightJustify ? Qt::AlignRight
                                                                       : Qt::AlignLeft;
        // Set again for each panel, since the bevel frame was drawn with the same painter.
        Painter.setPen(ColorToQColor(Font()->Color()));
        Painter.drawText(r.adjusted(2, 0, -2, 0), int(h | Qt::AlignVCenter), panel->Text());
    }
}

QWidget *TStatusBar::CreatePeerWidget(QWidget *ParentWidget)
{
    return new TPaintedWidget<TStatusBar>(this, ParentWidget);
}

// ------------------------------------------------------------------ tab sheets

TTabSheet::TTabSheet(TComponent *AOwner) : TWinControl(AOwner)
{
    // A sheet starts hidden; ShowActivePage turns it on once it is the active one.
    TControl::SetVisible(false);
}

TTabSheet::~TTabSheet()
{
    // Takes the sheet out of its page control's list, so no pointer to it stays in FPages.
    // ~TPageControl counts on this to empty the list.
    SetPageControl(nullptr);
}

// Moves the sheet between page controls, null meaning none. The old control drops it before the
// parent changes, and the new one lists it only once it is the parent, so InsertPage may place and
// show the sheet straight away.
void TTabSheet::SetPageControl(TPageControl *v)
{
    if (v == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    SetParent(v);
    if (v)
        v->InsertPage(this);
}

void TTabSheet::SetParentComponent(TComponent *Value)
{
    // A parent that is not a page control is ignored, and the sheet stays where it was.
    if (auto *pages = dynamic_cast<TPageControl *>(Value))
        SetPageControl(pages);
}

int TTabSheet::PageIndex() const
{
    return FPageControl ? int(FPageControl->FPages.indexOf(const_cast<TTabSheet *>(this))) : -1;
}

void TTabSheet::SetPageIndex(int v)
{
    if (!FPageControl)
        return;
    auto &pages = FPageControl->FPages;
    // An index out of range goes to the nearest end: with three pages, 5 becomes 2 and -1 becomes
    // 0.
    pages.move(int(pages.indexOf(this)), qBound(0, v, int(pages.size()) - 1));
    FPageControl->UpdatePeerIfShown();
}

// The number of the sheet's tab in the tab bar, which counts only sheets with visible tabs, or -1
// without a tab. If the second of three sheets is hidden, the third has PageIndex 2 but TabIndex
// 1.
int TTabSheet::TabIndex() const
{
    if (!FTabVisible || !FPageControl)
        return -1;
    int index = 0;
    for (TTabSheet *page : FPageControl->FPages) {
        if (page == this)
            return index;
        if (page->FTabVisible)
            ++index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool v)
{
    FTabVisible = v;
    if (FPageControl)
        FPageControl->UpdatePeerIfShown();
}

void TTabSheet::SetText(const QString &v)
{
    TWinControl::SetText(v);
    if (FPageControl)
        FPageControl->UpdatePeerIfShown();
}

void TTabSheet::Loaded()
{
    TWinControl::Loaded();
    if (FPageControl)
        FPageControl->PlacePages();
}

// ------------------------------------------------------------------ page control

TPageControl::TPageControl(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
}

TPageControl::~TPageControl()
{
    // Each pass must shorten FPages or the loop would not end. Freeing a sheet does so through its
    // destructor; one already being destroyed is only unlinked, so that it is not freed twice.
    while (!FPages.isEmpty()) {
        TTabSheet *page = FPages.last();
        if (page->ComponentState().Contains(csDestroying))
            RemovePage(page);
        else
            page->Free();
    }
}

TTabSheet *TPageControl::Pages(int Index) const
{
    if (Index < 0 || Index >= FPages.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FPages[Index];
}

void TPageControl::InsertPage(TTabSheet *Page)
{
    FPages << Page;
    Page->FPageControl = this;
    PlacePages();
    // The first sheet added becomes the active one. During loading the choice is left to Loaded,
    // as the stream may name another sheet.
    if (!FActivePage && !IsLoading())
        SetActivePage(Page);
    UpdatePeerIfShown();
}

void TPageControl::RemovePage(TTabSheet *Page)
{
    // The successor is looked up while Page is still in the list, as its position is the starting
    // point. The search wraps round and can come back to Page itself when no other tab is visible;
    // that counts as no successor.
    TTabSheet *next = Page == FActivePage ? FindNextPage(Page, true, true) : FActivePage;
    if (next == Page)
        next = nullptr;
    FPages.removeAll(Page);
    Page->FPageControl = nullptr;
    if (Page == FActivePage) {
        // Cleared before SetActivePage, so the leaving sheet is not taken for the old page and
        // gets no OnHide.
        FActivePage = nullptr;
        if (!ComponentState().Contains(csDestroying))
            SetActivePage(next);
    }
    UpdatePeerIfShown();
}

void TPageControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    // Drops the pointer to a component that is going away, without firing events or choosing
    // another sheet.
    if (Operation == opRemove && AComponent == FActivePage)
        FActivePage = nullptr;
}

bool TPageControl::CanChange()
{
    bool allow = true;
    TTabChangingEvent::Call(OnChanging, this, allow);
    return allow;
}

// Ignores a sheet of another page control and the sheet already active; null leaves no page
// active. Visibility changes before the events, so handlers of OnHide and OnShow already see the
// new state. OnChanging is not asked and OnChange is not fired here; callers acting for the user
// do both.
void TPageControl::SetActivePage(TTabSheet *v)
{
    if (v && v->FPageControl != this)
        return;
    if (v == FActivePage)
        return;
    TTabSheet *old = FActivePage;
    FActivePage = v;
    if (IsLoading())
        return;
    ShowActivePage();
    if (old)
        TNotifyEvent::Call(old->OnHide, old);
    if (v)
        TNotifyEvent::Call(v->OnShow, v);
    UpdatePeerIfShown();
}

void TPageControl::SetActivePageIndex(int v)
{
    SetActivePage(v >= 0 && v < FPages.size() ? FPages[v] : nullptr);
}

void TPageControl::ShowActivePage()
{
    for (TTabSheet *page : std::as_const(FPages))
        page->SetVisible(page == FActivePage);
}

void TPageControl::SetTabPosition(TTabPosition v)
{
    FTabPosition = v;
    PlacePages();
    UpdatePeerIfShown();
}

// Walks the pages in a ring, at most once round, and tries CurPage last, so the result can be
// CurPage itself. Going back from page 0 of 3 gives (0 + 3 - 1) % 3 = 2. A CurPage not in the list
// starts the walk so that the first page tried is page 0 going forward, or the last one going
// back.
TTabSheet *TPageControl::FindNextPage(TTabSheet *CurPage, bool GoForward, bool CheckTabVisible) const
{
    const int count = int(FPages.size());
    if (count == 0)
        return nullptr;
    int start = int(FPages.indexOf(CurPage));
    if (start < 0)
        start = GoForward ? count - 1 : 0;
    int i = start;
    for (int n = 0; n < count; ++n) {
        i = GoForward ? (i + 1) % count : (i + count - 1) % count;
        if (!CheckTabVisible || FPages[i]->TabVisible())
            return FPages[i];
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward)
{
    TTabSheet *next = FindNextPage(FActivePage, GoForward, true);
    if (next && next != FActivePage && CanChange()) {
        SetActivePage(next);
        TNotifyEvent::Call(OnChange, this);
    }
}

namespace {
// DisplayRect keeps this strip free and UpdatePeer puts the tab bar in it, so both must use the
// same value.
constexpr int TabHeight = 24;
}

// The area left for the sheets: the tab strip off one side and 4 pixels off the others. At the
// initial 289 by 193 with tabs on top, that is 281 by 165 at (4, 24).
QRect TPageControl::DisplayRect() const
{
    const QRect r(0, 0, Width(), Height());
    switch (FTabPosition) {
    case tpTop: return r.adjusted(4, TabHeight, -4, -4);
    case tpBottom: return r.adjusted(4, 4, -4, -TabHeight);
    case tpLeft: return r.adjusted(TabHeight, 4, -4, -4);
    case tpRight: return r.adjusted(4, 4, -TabHeight, -4);
    }
    return r;
}

void TPageControl::PlacePages()
{
    const QRect r = DisplayRect();
    // Hidden sheets are placed too, so switching pages needs no new layout. A control smaller than
    // its margins gives sizes of 0 rather than negative ones.
    for (TTabSheet *page : std::as_const(FPages))
        page->SetBounds(r.left(), r.top(), qMax(0, r.width()), qMax(0, r.height()));
}

void TPageControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    PlacePages();
}

void TPageControl::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // Only sheets owned by Root are passed on, in page order.
    for (TTabSheet *page : std::as_const(FPages))
        if (page->Owner() == Root)
            Proc(page);
}

void TPageControl::SetChildOrder(TComponent *Child, int Order)
{
    if (auto *page = dynamic_cast<TTabSheet *>(Child); page && page->FPageControl == this)
        page->SetPageIndex(Order);
}

void TPageControl::Loaded()
{
    TWinControl::Loaded();
    PlacePages();
    // Set directly, so the first sheet becomes active after loading without OnShow.
    if (!FActivePage && !FPages.isEmpty())
        FActivePage = FPages.first();
    ShowActivePage();
    UpdatePeerIfShown();
}

void TPageControl::UpdatePeerIfShown()
{
    RefreshPeer();
}

QWidget *TPageControl::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *container = new QWidget(ParentWidget);
    FTabBar = new QTabBar(container);
    QObject::connect(FTabBar.data(), &QTabBar::currentChanged, this, [this](int index) {
        // Rebuilding the tabs in UpdatePeer makes Qt emit this signal as well; such changes must
        // not count as a user's click.
        if (UpdatingPeer())
            return;
        FromPeer([&] {
            TTabSheet *target = nullptr;
            // Turns the tab number back into a sheet through TabIndex, since hidden tabs make it
            // differ from the position in FPages.
            for (TTabSheet *page : std::as_const(FPages))
                if (page->TabIndex() == index)
                    target = page;
            if (target && target != FActivePage && CanChange()) {
                SetActivePage(target);
                TNotifyEvent::Call(OnChange, this);
            } else {
                // Qt has already moved the current tab when the signal arrives, so a refused
                // change asks for a refresh from FActivePage.
                UpdatePeerIfShown();
            }
        });
    });
    return container;
}

void TPageControl::UpdatePeer()
{
    TWinControl::UpdatePeer();
    if (!FTabBar)
        return;
    while (FTabBar->count() > 0)
        FTabBar->removeTab(FTabBar->count() - 1);
    // Tabs are added in page order without the hidden ones, just as TabIndex counts them, so its
    // result fits setCurrentIndex below.
    for (TTabSheet *page : std::as_const(FPages))
        if (page->TabVisible())
            FTabBar->addTab(page->Caption());
    FTabBar->setCurrentIndex(FActivePage ? FActivePage->TabIndex() : -1);
    const bool vertical = FTabPosition == tpLeft || FTabPosition == tpRight;
    FTabBar->setShape(FTabPosition == tpTop      ? QTabBar::RoundedNorth
                      : FTabPosition == tpBottom ? QTabBar::RoundedSouth
                      : FTabPosition == tpLeft   ? QTabBar::RoundedWest
                                                 : QTabBar::RoundedEast);
    switch (FTabPosition) {
    case tpTop: FTabBar->setGeometry(2, 0, Width() - 4, TabHeight); break;
    case tpBottom: FTabBar->setGeometry(2, Height() - TabHeight, Width() - 4, TabHeight); break;
    case tpLeft: FTabBar->setGeometry(0, 2, TabHeight, Height() - 4); break;
    case tpRight: FTabBar->setGeometry(Width() - TabHeight, 2, TabHeight, Height() - 4); break;
    }
    Q_UNUSED(vertical);
}

} // namespace vel
