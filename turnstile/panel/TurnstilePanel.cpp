// The turnstile panel component: published properties, the rows built of forms controls,
// status reports, selection and the INI section.
#include "turnstile/panel/TurnstilePanel.h"
#include "turnstile/panel/TurnstilePictures.h"
#include "platform/cx/DxBars.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/IniFiles.h"
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <cmath>

namespace vel {

// Keeps a list of turnstiles and shows each as a row of controls in a scroll box. The data lives
// in the items and the controls are optional: load or Add fills the list, SetUpItems builds the
// rows still lacking, and a state set earlier appears once its row exists. Status reports reach an
// item by gate name through Setitemstate; a gate button selects its row and then raises
// OnTurnStylerBtnClick. Button and picture handlers hold a pointer to their item, so a row has to
// be freed before its item is deleted.
VEL_PUBLISHED(TTurnStylerItem)
{
    p.Property("Caption", &TTurnStylerItem::Caption, &TTurnStylerItem::SetCaption);
    p.Property("IP", &TTurnStylerItem::IP, &TTurnStylerItem::SetIP);
    p.Property("GateA", &TTurnStylerItem::GateA, &TTurnStylerItem::SetGateA);
    p.Property("GateB", &TTurnStylerItem::GateB, &TTurnStylerItem::SetGateB);
    p.Property("EntryA", &TTurnStylerItem::EntryA, &TTurnStylerItem::SetEntryA).Default(0);
    p.Property("EntryB", &TTurnStylerItem::EntryB, &TTurnStylerItem::SetEntryB).Default(0);
}

VEL_PUBLISHED(TTurnStylerList) {}

VEL_PUBLISHED(TTurnStyler)
{
    // The defaults given here equal the initial values in the header (80, -1 and -1); change both
    // together.
    p.Property("ButtonSize", &TTurnStyler::ButtonSize).Default(80);
    p.Property("ASelectedIndex", &TTurnStyler::ASelectedIndex, &TTurnStyler::SetASelectedIndex).Default(-1);
    p.Property("TurnStylerList", &TTurnStyler::TurnStylerList, &TTurnStyler::SetTurnStylerList);
    p.Property("IniFile", &TTurnStyler::IniFile);
    p.Property("IniSection", &TTurnStyler::IniSection);
    p.Event<TTurnStylerBtnClick>("OnTurnStylerBtnClick", &TTurnStyler::OnTurnStylerBtnClick);
    p.Property("Images", &TTurnStyler::Images, &TTurnStyler::SetImages);
    p.Property("ImagesBtn", &TTurnStyler::ImagesBtn, &TTurnStyler::SetImagesBtn);
    p.Property("ScrollBox", &TTurnStyler::ScrollBox, &TTurnStyler::SetScrollBox);
    p.Property("DefaultImage", &TTurnStyler::DefaultImage).Default(-1);
}

namespace {

// A row's measures, from the gate buttons' side.
int RowHeight(int ButtonSize)
{
    // ButtonSize 80 gives rows 85 high.
    return ButtonSize + 5;
}
int CaptionHeight(int ButtonSize)
{
    // Rounded, with halves going up: 80 gives 20, 50 gives 12.5 and so 13.
    return int(std::lround(ButtonSize / 4.0));
}
// The caption bar's colours, as the class library writes them (blue-green-red).
constexpr TColor CaptionColor = TColor(0x8A8A8A);     // RGB 138,138,138
constexpr TColor CaptionTextColor = TColor(0xFCFCFC); // RGB 252,252,252

// Owner and Parent differ on purpose: the turnstile component owns the panels, while Parent
// decides where they sit and which row they are freed with.
TPanel *RowPanel(TComponent *Owner, TWinControl *Parent, TAlign Align)
{
    auto *panel = new TPanel(Owner);
    panel->SetParent(Parent);
    panel->SetAlign(Align);
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvNone);
    panel->SetCaption(QString());
    return panel;
}

// A gate's button showing its glyph.
class TGateButton : public TButton {
public:
    TGateButton(TComponent *AOwner, QImage Glyph, int Side) : TButton(AOwner), FGlyph(std::move(Glyph)), FSide(Side) {}

protected:
    // The icon belongs to the Qt widget, so it is set again after each base update. The cast
    // relies on TButton's peer being a QPushButton.
    void UpdatePeer() override
    {
        TButton::UpdatePeer();
        auto *button = static_cast<QPushButton *>(FPeer.data());
        button->setIcon(FGlyph.isNull() ? QIcon() : QIcon(QPixmap::fromImage(FGlyph)));
        button->setIconSize(QSize(FSide, FSide));
    }

private:
    QImage FGlyph;
    int FSide;
};

// Stands in for a form's layout: its peer is created straight in a plain Qt widget, and an event
// filter on that widget keeps the box at the full size of Host. FHost turns null when Host is
// destroyed.
class THostedScrollBox : public TScrollBox {
public:
    THostedScrollBox(QWidget *Host, TComponent *AOwner) : TScrollBox(AOwner), FHost(Host)
    {
        Host->installEventFilter(this);
        CreatePeer(Host);
        SetBounds(0, 0, Host->width(), Host->height());
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == FHost && Event->type() == QEvent::Resize)
            SetBounds(0, 0, FHost->width(), FHost->height());
        // The event is only watched; the base result is returned so that Host still handles its
        // own resize.
        return TScrollBox::eventFilter(Watched, Event);
    }

private:
    QPointer<QWidget> FHost;
};

// One row as read from the INI file, held aside until the whole section has been read.
struct TRowKeys {
    QString GateA, GateB, Caption;
    int EntryA = 0, EntryB = 0;
};

} // namespace

// ---------------------------------------------------------------- TTurnStylerItem

TTurnStylerItem::TTurnStylerItem(TCollection *Collection) : TCollectionItem(Collection)
{
    // A new item selects itself. SetASelectedIndex may already meet this item in the list, which
    // is fine: its MainPanel is initialised to null and is skipped.
    if (TTurnStyler *owner = TurnStyler())
        owner->SetASelectedIndex(Index());
}

TTurnStyler *TTurnStylerItem::TurnStyler() const
{
    // Null for an item outside a TTurnStylerList. Most callers check for that; BuildRow needs a
    // real owner.
    auto *list = dynamic_cast<TTurnStylerList *>(Collection());
    return list ? list->TurnStyler() : nullptr;
}

void TTurnStylerItem::SetCaption(const QString &Value)
{
    FCaption = Value;
    // The bar goes back to the bare caption: "North [open]" renamed to "South" shows "South" until
    // the next SetState. The state picture is kept.
    FRowText = Value;
    if (CaptionPanel)
        CaptionPanel->SetCaption(Value);
    ShowGateHints();
}

void TTurnStylerItem::ShowGateHints()
{
    // The buttons show only arrows: their hints say which gate of which turnstile each
    // opens, and which way.
    const auto hint = [this](TButton *Button, const QString &Gate, const QString &Way) {
        if (!Button)
            return;
        // A blank gate gets no hint, matching the button that BuildRow disables. The three texts
        // are filled in by one arg call, so a "%2" inside a caption stays as it is.
        Button->SetHint(Gate.trimmed().isEmpty()
                            ? QString()
                            : QStringLiteral("%1: открыть вручную проход %2 (%3)").arg(FCaption, Gate, Way));
        Button->SetShowHint(true);
    };
    hint(ButtonA, FGateA, QStringLiteral("направо →"));
    hint(ButtonB, FGateB, QStringLiteral("налево ←"));
}

void TTurnStylerItem::SetState(int AState, const QString &Amess)
{
    // Built from FCaption rather than the previous row text, so successive messages replace each
    // other instead of piling up. Text and index are stored even when no row exists.
    FRowText = FCaption + QStringLiteral(" [") + Amess + u']';
    FStateIndex = AState;
    if (CaptionPanel)
        CaptionPanel->SetCaption(FRowText);
    ShowStatePicture();
}

void TTurnStylerItem::ShowStatePicture()
{
    TTurnStyler *owner = TurnStyler();
    if (!StateImage || !owner)
        return;
    // An index outside the pictures yields a null image, which leaves the row without a picture.
    StateImage->Picture()->SetImage(owner->StatePicture(FStateIndex));
}

void TTurnStylerItem::BuildRow(TScrollBox *Box)
{
    TTurnStyler *owner = TurnStyler();
    // Read once per build: a later change of ButtonSize affects only rows built afterwards.
    const int size = owner->ButtonSize;
    MainPanel = RowPanel(owner, Box, alTop);
    // The top set next lies below the visible area and grows with the index, which gives the alTop
    // panels their order. At size 80, item 2 starts 170 below the client height.
    MainPanel->SetHeight(RowHeight(size));
    // Rows stack from the top in list order: each new one goes below the last.
    MainPanel->SetTop(Box->ClientHeight() + Index() * RowHeight(size));
    const auto gateButton = [&](TAlign Side, const QString &Gate, int Glyph,
                                void (TTurnStylerItem::*Click)(TObject *)) {
        TPanel *side = RowPanel(owner, MainPanel, Side);
        side->SetWidth(size);
        // At size 80 the button is 79 square and its icon 71; qMax keeps the icon side from going
        // negative for sizes under 9.
        auto *button = new TGateButton(owner, owner->ButtonGlyph(Glyph), qMax(0, size - 9));
        button->SetParent(side);
        button->SetBounds(0, 0, size - 1, size - 1);
        button->SetTabStop(false);
        button->SetEnabled(!Gate.trimmed().isEmpty());
        // Captures the item itself, so the button must not outlive it.
        button->OnClick = TNotifyEvent::FromFunction([this, Click](TObject *Sender) { (this->*Click)(Sender); });
        return button;
    };
    ButtonA = gateButton(alLeft, FGateA, 0, &TTurnStylerItem::GateABtnclick);
    ButtonB = gateButton(alRight, FGateB, 1, &TTurnStylerItem::GateBBtnclick);
    ShowGateHints();
    TPanel *middle = RowPanel(owner, MainPanel, alClient);
    CaptionPanel = RowPanel(owner, middle, alTop);
    CaptionPanel->SetHeight(CaptionHeight(size));
    CaptionPanel->SetColor(CaptionColor);
    CaptionPanel->Font()->SetColor(CaptionTextColor);
    // FRowText rather than the caption, so a status reported before the row was built is shown at
    // once.
    CaptionPanel->SetCaption(FRowText);
    StateImage = new TImage(owner);
    StateImage->SetParent(middle);
    StateImage->SetAlign(alClient);
    StateImage->SetCenter(true);
    StateImage->SetTransparent(true);
    StateImage->OnClick = TNotifyEvent::FromFunction([this](TObject *Sender) { imgBtnclick(Sender); });
    // The default fills in only where no state has been set. It is stored in FStateIndex and
    // therefore stays when the row is freed and built again.
    if (FStateIndex < 0 && owner->DefaultImage != -1)
        FStateIndex = owner->DefaultImage;
    ShowStatePicture();
}

void TTurnStylerItem::FreeRow()
{
    // The row's panel frees the controls in it.
    if (MainPanel)
        MainPanel->Free();
    // With the pointers null, Built() is false again and SetUpItems can make a new row.
    ForgetRow();
}

void TTurnStylerItem::ForgetRow()
{
    // Frees nothing, so it also suits controls that are already gone. The item's text and state
    // index are kept.
    MainPanel = CaptionPanel = nullptr;
    StateImage = nullptr;
    ButtonA = ButtonB = nullptr;
}

void TTurnStylerItem::GatePressed(const QString &Gate)
{
    TTurnStyler *owner = TurnStyler();
    if (!owner)
        return;
    // Selected first, so that the click handler already finds this row as ASelectedIndex.
    owner->SetASelectedIndex(Index());
    owner->CTurnStylerBtnClick(this, Index(), fIP, Gate);
}

void TTurnStylerItem::GateABtnclick(TObject *)
{
    GatePressed(FGateA);
}

void TTurnStylerItem::GateBBtnclick(TObject *)
{
    GatePressed(FGateB);
}

void TTurnStylerItem::imgBtnclick(TObject *)
{
    // Only moves the selection; no click event is raised.
    if (TTurnStyler *owner = TurnStyler())
        owner->SetASelectedIndex(Index());
}

// ---------------------------------------------------------------- TTurnStylerList

TTurnStylerList::TTurnStylerList(TTurnStyler *ATurnStyler)
    : TCollection(TTurnStylerItem::StaticClass()), FTurnStyler(ATurnStyler)
{}

TPersistent *TTurnStylerList::GetOwner() const
{
    return FTurnStyler;
}

// ---------------------------------------------------------------- TTurnStyler

TTurnStyler::TTurnStyler(TComponent *AOwner)
    : TComponent(AOwner), FTurnStylerList(std::make_unique<TTurnStylerList>(this))
{}

TTurnStyler::~TTurnStyler()
{
    // Done while the items still exist, since the controls' handlers point at them.
    for (int i = 0; i < FTurnStylerList->Count(); ++i)
        FTurnStylerList->Items(i)->FreeRow();
}

void TTurnStyler::Watch(TComponent *Old, TComponent *New)
{
    // Called after the setter has stored the new value, so the three fields show what is still in
    // use. If one image list serves as both Images and ImagesBtn, clearing Images must not end the
    // notification that ImagesBtn still needs.
    if (Old && Old != FScrollBox && Old != FImages && Old != FImagesBtn)
        Old->RemoveFreeNotification(this);
    if (New)
        New->FreeNotification(this);
}

void TTurnStyler::SetScrollBox(TScrollBox *Value)
{
    TScrollBox *old = FScrollBox;
    // Rows already built stay where they are; the new box is used for rows built later.
    FScrollBox = Value;
    Watch(old, Value);
}

void TTurnStyler::SetImages(TImageList *Value)
{
    TImageList *old = FImages;
    FImages = Value;
    Watch(old, Value);
}

void TTurnStyler::SetImagesBtn(TImageList *Value)
{
    TImageList *old = FImagesBtn;
    FImagesBtn = Value;
    Watch(old, Value);
}

void TTurnStyler::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Tested one by one, not as alternatives, because the same image list can fill both fields.
    if (AComponent == FImages)
        FImages = nullptr;
    if (AComponent == FImagesBtn)
        FImagesBtn = nullptr;
    if (AComponent == FScrollBox) {
        FScrollBox = nullptr;
        // Its rows went with it.
        for (int i = 0; i < FTurnStylerList->Count(); ++i)
            FTurnStylerList->Items(i)->ForgetRow();
    }
}

QImage TTurnStyler::StatePicture(int Index) const
{
    // An assigned list replaces the built-in pictures completely: an index it lacks does not fall
    // back to them.
    if (FImages)
        return FImages->Image(Index);
    return TTurnStylerPictures::States().value(Index);
}

QImage TTurnStyler::ButtonGlyph(int Index) const
{
    if (FImagesBtn)
        return FImagesBtn->Image(Index);
    return TTurnStylerPictures::Glyphs().value(Index);
}

void TTurnStyler::SetASelectedIndex(int Value)
{
    // The value is not limited to existing rows. With -1 no row has a border. Rows not built yet
    // are skipped and get theirs from SetUpItems.
    FSelectedIndex = Value;
    for (int i = 0; i < FTurnStylerList->Count(); ++i)
        if (TPanel *row = FTurnStylerList->Items(i)->MainPanel)
            row->SetBorderStyle(i == Value ? bsSingle : bsNone);
}

void TTurnStyler::load()
{
    // Without a section name or file the current rows stay. An existing file that lacks the
    // section counts as 0 items and empties the list.
    if (IniSection.trimmed().isEmpty() || !QFile::exists(IniFile))
        return;
    QList<TRowKeys> rows;
    {
        // Read first: a file that fails to read leaves the rows as they are.
        TMemIniFile ini(IniFile);
        const int n = ini.ReadInteger(IniSection, QStringLiteral("ItemsCount"), 0);
        // Keys are numbered from 1: an ItemsCount of 2 reads GateA1 and GateA2.
        for (int k = 1; k <= n; ++k) {
            const QString nr = QString::number(k);
            rows.append({ini.ReadString(IniSection, "GateA" + nr, {}), ini.ReadString(IniSection, "GateB" + nr, {}),
                         ini.ReadString(IniSection, "Caption" + nr, {}), ini.ReadInteger(IniSection, "EntryA" + nr, 0),
                         ini.ReadInteger(IniSection, "EntryB" + nr, 0)});
        }
    }
    ClearItems();
    for (const TRowKeys &r : rows) {
        // Each Add moves the selection to the new item. The items have no controls and no IP yet;
        // SetUpItems has to follow to show them.
        TTurnStylerItem *item = FTurnStylerList->Add();
        item->SetGateA(r.GateA);
        item->SetGateB(r.GateB);
        item->SetCaption(r.Caption);
        item->SetEntryA(r.EntryA);
        item->SetEntryB(r.EntryB);
    }
}

void TTurnStyler::save()
{
    if (IniFile.trimmed().isEmpty() || IniSection.trimmed().isEmpty())
        return;
    TMemIniFile ini(IniFile);
    // Clears keys of a longer earlier list: after saving 3 rows and then 2, no GateA3 is left
    // behind.
    ini.EraseSection(IniSection);
    ini.WriteInteger(IniSection, QStringLiteral("ItemsCount"), FTurnStylerList->Count());
    // The address is not stored.
    for (int i = 0; i < FTurnStylerList->Count(); ++i) {
        const TTurnStylerItem *item = FTurnStylerList->Items(i);
        const QString nr = QString::number(i + 1);
        ini.WriteString(IniSection, "GateA" + nr, item->GateA());
        ini.WriteString(IniSection, "GateB" + nr, item->GateB());
        ini.WriteString(IniSection, "Caption" + nr, item->Caption());
        ini.WriteInteger(IniSection, "EntryA" + nr, item->EntryA());
        ini.WriteInteger(IniSection, "EntryB" + nr, item->EntryB());
    }
    // TMemIniFile works in memory; nothing reaches the disk before this call.
    ini.UpdateFile();
}

void TTurnStyler::SetUpItems()
{
    if (!FScrollBox)
        return;
    for (int i = 0; i < FTurnStylerList->Count(); ++i) {
        TTurnStylerItem *item = FTurnStylerList->Items(i);
        // Rows already built are left alone, so this can be called again after adding items.
        if (!item->Built())
            item->BuildRow(FScrollBox);
    }
    // Borders are set only on rows that exist, so the stored selection is applied again to the new
    // ones.
    SetASelectedIndex(FSelectedIndex);
}

void TTurnStyler::ClearItem(int AIndex)
{
    // The item does not free its controls when deleted, so the row has to go first; its buttons
    // would otherwise call into a deleted item.
    FTurnStylerList->Items(AIndex)->FreeRow();
    FTurnStylerList->Delete(AIndex);
}

void TTurnStyler::ClearItems()
{
    for (int i = 0; i < FTurnStylerList->Count(); ++i)
        FTurnStylerList->Items(i)->FreeRow();
    // From the end, so that the remaining indexes do not shift.
    for (int i = FTurnStylerList->Count() - 1; i >= 0; --i)
        FTurnStylerList->Delete(i);
}

int TTurnStyler::FindItemByGate(const QString &AGate) const
{
    // The match is exact, including case and spaces. If several rows carry the gate, the first one
    // is returned.
    for (int i = 0; i < FTurnStylerList->Count(); ++i)
        if (Items(i)->GateA() == AGate || Items(i)->GateB() == AGate)
            return i;
    return -1;
}

int TTurnStyler::FindItemByGateEntry(const QString &AGate) const
{
    const int i = FindItemByGate(AGate);
    if (i < 0)
        return -1;
    // With GateA "3", EntryA 1, GateB "4" and EntryB 2, asking for "4" gives 2 and "3" gives 1. If
    // both gates have the same name, EntryB is returned.
    return Items(i)->GateB() == AGate ? Items(i)->EntryB() : Items(i)->EntryA();
}

void TTurnStyler::Setitemstate(const QString &AGate, int AState, const QString &Amess)
{
    const int i = FindItemByGate(AGate);
    // A report for an unknown gate is ignored.
    if (i >= 0)
        Items(i)->SetState(AState, Amess);
}

void TTurnStyler::CTurnStylerBtnClick(TTurnStylerItem *Sender, int AIndex, const QString &IP, const QString &AGate)
{
    if (OnTurnStylerBtnClick)
        TTurnStylerBtnClick::Call(OnTurnStylerBtnClick, Sender, Variant(AIndex), Variant(IP), Variant(AGate));
}

TScrollBox *NewHostedScrollBox(QWidget *Host, TComponent *AOwner)
{
    return new THostedScrollBox(Host, AOwner);
}

} // namespace vel
