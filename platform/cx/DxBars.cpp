#include "platform/cx/DxBars.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/PublishControl.h"
#include "platform/vcl/ClassRegistry.h"
#include <QBuffer>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>

namespace vel {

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

VEL_PUBLISHED(TdxBar)
{
    p.Property("Caption", &TdxBar::Caption, &TdxBar::SetCaption);
}

VEL_PUBLISHED(TdxBarManager)
{
    p.Property("Bars", &TdxBarManager::Bars, &TdxBarManager::SetBars);
}

VEL_PUBLISHED(TImageList) {}

VEL_PUBLISHED(TcxTabControl)
{
    PublishControl(p, "Align Anchors Font ParentFont TabOrder TabStop Visible");
    p.Property("Images", &TcxTabControl::Images, &TcxTabControl::SetImages);
    p.Property("TabIndex", &TcxTabControl::TabIndex, &TcxTabControl::SetTabIndex).Default(-1);
    p.Event<TNotifyEvent>("OnChange", &TcxTabControl::OnChange);
}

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

void TdxBarButton::SetDown(bool v)
{
    if (v == FDown)
        return;
    FDown = v;
    if (!v || FGroupIndex == 0 || !Owner())
        return;
    for (TComponent *c : Owner()->ComponentList())
        if (auto *b = dynamic_cast<TdxBarButton *>(c); b && b != this && b->FGroupIndex == FGroupIndex)
            b->FDown = false;
}

void TdxBarButton::Click()
{
    if (FButtonStyle == bsChecked)
        SetDown(FAllowAllUp ? !FDown : true);
    TdxBarItem::Click();
}

TdxBarListItem::TdxBarListItem(TComponent *AOwner) : TdxBarItem(AOwner), FItems(new TStringList) {}

TdxBarListItem::~TdxBarListItem()
{
    delete FItems;
}

void TdxBarListItem::Popup()
{
    TNotifyEvent::Call(OnGetData, this);
}

void TdxBarListItem::ClickItem(int Index)
{
    FItemIndex = Index;
    Click();
}

TdxBarManager::TdxBarManager(TComponent *AOwner)
    : TComponent(AOwner), FBars(new TOwnedCollection(this, TdxBar::StaticClass()))
{
}

TdxBarManager::~TdxBarManager()
{
    delete FBars;
}

TdxBar *TdxBarManager::AddBar(const QString &Caption)
{
    auto *bar = static_cast<TdxBar *>(FBars->Add());
    bar->SetCaption(Caption);
    return bar;
}

QToolBar *TdxBarManager::CreateToolBar(int Index, QWidget *Parent) const
{
    auto *bar = new QToolBar(Bar(Index)->Caption(), Parent);
    for (const QPointer<TdxBarItem> &item : Bar(Index)->ItemLinks()) {
        if (!item)
            continue;
        QAction *action = bar->addAction(item->Caption());
        QPointer<TdxBarItem> guard = item;
        if (auto *list = dynamic_cast<TdxBarListItem *>(item.data())) {
            auto *menu = new QMenu(bar);
            action->setMenu(menu);
            QObject::connect(menu, &QMenu::aboutToShow, menu, [guard, menu] {
                auto *l = static_cast<TdxBarListItem *>(guard.data());
                menu->clear();
                if (!l)
                    return;
                SafeDispatch(nullptr, [&] { l->Popup(); });
                for (int i = 0; i < l->Items()->Count(); ++i) {
                    QAction *entry = menu->addAction(l->Items()->Strings(i));
                    entry->setCheckable(true);
                    entry->setChecked(i == l->ItemIndex());
                    QObject::connect(entry, &QAction::triggered, entry, [guard, i] {
                        if (guard)
                            SafeDispatch(nullptr, [&] { static_cast<TdxBarListItem *>(guard.data())->ClickItem(i); });
                    });
                }
            });
            continue;
        }
        if (auto *button = dynamic_cast<TdxBarButton *>(item.data()); button && button->ButtonStyle() == bsChecked) {
            action->setCheckable(true);
            action->setChecked(button->Down());
        }
        QObject::connect(action, &QAction::triggered, action, [guard] {
            if (guard)
                SafeDispatch(nullptr, [&] { guard->Click(); });
        });
    }
    return bar;
}

int TImageList::Add(const QImage &Image)
{
    FImages.append(Image);
    return int(FImages.size()) - 1;
}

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
    if (FTabIndex >= FTabs.size())
        FTabIndex = int(FTabs.size()) - 1;
    UpdatePeer();
}

int TcxTabControl::IndexOfObject(const TComponent *Object) const
{
    for (int i = 0; i < FTabs.size(); ++i)
        if (FTabs[i].Object == Object)
            return i;
    return -1;
}

void TcxTabControl::SetTabCaption(int Index, const QString &Caption)
{
    FTabs[Index].Caption = Caption;
    UpdatePeer();
}

void TcxTabControl::SetTabImageIndex(int Index, int ImageIndex)
{
    FTabs[Index].ImageIndex = ImageIndex;
}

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
    PeerUpdateGuard guard(this);
    while (bar->count() > FTabs.size())
        bar->removeTab(bar->count() - 1);
    for (int i = 0; i < FTabs.size(); ++i) {
        if (i < bar->count())
            bar->setTabText(i, FTabs[i].Caption);
        else
            bar->addTab(FTabs[i].Caption);
    }
    bar->setCurrentIndex(FTabIndex);
    TWinControl::UpdatePeer();
}

void RegisterDxBarsClasses()
{
    RegisterClasses<TdxBarItem, TdxBarButton, TdxBarListItem, TdxBarManager, TImageList, TcxTabControl>();
}

} // namespace vel
