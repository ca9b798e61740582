/*
 * Keeps a list of turnstile rows, stores them in an INI section and shows them as controls in a
 * scroll box. Usually load fills the list and SetUpItems then builds the controls; load discards
 * built rows, so SetUpItems has to follow it again. A button click goes through GatePressed, which
 * moves the selection and raises the component's event, while a status report goes through
 * Setitemstate, which finds the row by gate and rewrites its caption. Items hold plain pointers to
 * their controls, so FreeRow or Notification must null them whenever the controls go.
 */
#include "devices/drivers/TurnstilePanelComponent.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "turnstile/app/TurnStylerRows.h"

namespace vel::devices {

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
    p.Property("ButtonSize", &TTurnStyler::ButtonSize).Default(80);
    p.Property("ASelectedIndex", &TTurnStyler::ASelectedIndex, &TTurnStyler::SetASelectedIndex).Default(-1);
    p.Property("TurnStylerList", &TTurnStyler::TurnStylerList, &TTurnStyler::SetTurnStylerList);
    p.Property("IniFile", &TTurnStyler::IniFile);
    p.Property("IniSection", &TTurnStyler::IniSection);
    p.Event<TTurnStylerBtnClick>("OnTurnStylerBtnClick", &TTurnStyler::OnTurnStylerBtnClick);
    p.Property("ScrollBox", &TTurnStyler::ScrollBox, &TTurnStyler::SetScrollBox);
    p.Property("DefaultImage", &TTurnStyler::DefaultImage).Default(-1);
}

// ---------------------------------------------------------------- TTurnStylerItem

TTurnStylerItem::TTurnStylerItem(TCollection *Collection) : TCollectionItem(Collection)
{
    FRowText = FCaption;
    // A new item reports its own index as the selected one, so adding rows moves the selection. An
    // item outside a TTurnStylerList has no owner and skips this.
    if (TTurnStyler *owner = TurnStyler())
        owner->SetASelectedIndex(Index());
}

TTurnStyler *TTurnStylerItem::TurnStyler() const
{
    // The cast gives null for an item with no collection or with one of another type, so callers
    // that can meet such an item test the result.
    auto *list = dynamic_cast<TTurnStylerList *>(Collection());
    return list ? list->TurnStyler() : nullptr;
}

void TTurnStylerItem::SetCaption(const QString &Value)
{
    FCaption = Value;
    // Setting the caption also drops any state text that SetState had added; the state index is
    // kept.
    FRowText = Value;
    if (CaptionPanel)
        CaptionPanel->SetCaption(Value);
}

void TTurnStylerItem::SetState(int AState, const QString &Amess)
{
    // The text is rebuilt from FCaption each time, so states replace one another instead of piling
    // up: caption North with message open gives "North [open]", and a later closed gives "North
    // [closed]".
    FRowText = FCaption + QStringLiteral(" [") + Amess + u']';
    FStateIndex = AState;
    if (CaptionPanel)
        CaptionPanel->SetCaption(FRowText);
}

namespace {
// Owner decides who frees the panel and Parent decides where it is shown. The bevels and caption
// are cleared so that the panel serves as a plain container.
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
} // namespace

void TTurnStylerItem::BuildRow(TScrollBox *Box)
{
    // The owner is used without a test: SetUpItems calls this for items of its own list, which
    // have one. The top position set below only has to sort after earlier rows: with a client
    // height of 300 and a row height of 80, index 2 gets 300 + 2 * 80 = 460, and alTop then closes
    // the gap.
    TTurnStyler *owner = TurnStyler();
    const int size = owner->ButtonSize;
    MainPanel = RowPanel(owner, Box, alTop);
    MainPanel->SetHeight(TurnStylerRowHeight(size));
    // Rows stack from the top in list order: each new one goes below the last.
    MainPanel->SetTop(Box->ClientHeight() + Index() * TurnStylerRowHeight(size));
    // Builds one square side panel with its button, one pixel smaller than the panel each way: 79
    // by 79 for a size of 80. A gate name that is empty or only spaces leaves the button disabled,
    // and this is decided once, when the row is built.
    const auto gateButton = [&](TAlign Side, const QString &Gate, const QString &Caption, void (TTurnStylerItem::*Click)(TObject *)) {
        TPanel *side = RowPanel(owner, MainPanel, Side);
        side->SetWidth(size);
        auto *button = new TButton(owner);
        button->SetParent(side);
        button->SetBounds(0, 0, size - 1, size - 1);
        button->SetTabStop(false);
        button->SetCaption(Caption);
        button->SetEnabled(!Gate.trimmed().isEmpty());
        // The handler outlives this call, so it copies the item pointer and the method pointer.
        // The item must therefore outlive its button, which is why rows are freed before their
        // items are deleted.
        button->OnClick = TNotifyEvent::FromFunction([this, Click](TObject *Sender) { (this->*Click)(Sender); });
        return button;
    };
    ButtonA = gateButton(alLeft, FGateA, QStringLiteral("◀ A"), &TTurnStylerItem::GateABtnclick);
    ButtonB = gateButton(alRight, FGateB, QStringLiteral("B ▶"), &TTurnStylerItem::GateBBtnclick);
    // Takes the width left between the two side panels.
    TPanel *middle = RowPanel(owner, MainPanel, alClient);
    CaptionPanel = RowPanel(owner, middle, alTop);
    CaptionPanel->SetHeight(TurnStylerCaptionHeight(size));
    // The class library's colours are blue-green-red.
    const auto bgr = [](unsigned rgb) { return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)); };
    // The swap exchanges the outer bytes and keeps green: 0x112233 becomes 0x332211.
    CaptionPanel->SetColor(bgr(TurnStylerCaptionColor));
    CaptionPanel->Font()->SetColor(bgr(TurnStylerCaptionTextColor));
    // Uses the row text and not the bare caption, so a state reported before the row was built
    // still shows.
    CaptionPanel->SetCaption(FRowText);
    StateImage = new TImage(owner);
    StateImage->SetParent(middle);
    StateImage->SetAlign(alClient);
    StateImage->SetCenter(true);
    StateImage->SetTransparent(true);
    StateImage->OnClick = TNotifyEvent::FromFunction([this](TObject *Sender) { imgBtnclick(Sender); });
}

void TTurnStylerItem::FreeRow()
{
    // The row's panel frees the controls in it.
    if (MainPanel)
        MainPanel->Free();
    // With the pointers null, Built() is false again, so a second FreeRow does nothing and
    // SetUpItems can rebuild the row.
    MainPanel = CaptionPanel = nullptr;
    StateImage = nullptr;
    ButtonA = ButtonB = nullptr;
}

void TTurnStylerItem::GatePressed(const QString &Gate)
{
    TTurnStyler *owner = TurnStyler();
    if (!owner)
        return;
    // The selection moves before the event is raised, so a handler that reads ASelectedIndex
    // already sees the pressed row.
    owner->SetASelectedIndex(Index());
    if (owner->OnTurnStylerBtnClick)
        TTurnStylerBtnClick::Call(owner->OnTurnStylerBtnClick, this, Variant(Index()), Variant(fIP), Variant(Gate));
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
    if (TTurnStyler *owner = TurnStyler())
        owner->SetASelectedIndex(Index());
}

// ---------------------------------------------------------------- TTurnStylerList

TTurnStylerList::TTurnStylerList(TTurnStyler *ATurnStyler)
    : TCollection(TTurnStylerItem::StaticClass()), FTurnStyler(ATurnStyler)
{
}

TPersistent *TTurnStylerList::GetOwner() const
{
    return FTurnStyler;
}

// ---------------------------------------------------------------- TTurnStyler

TTurnStyler::TTurnStyler(TComponent *AOwner) : TComponent(AOwner), FTurnStylerList(std::make_unique<TTurnStylerList>(this))
{
}

TTurnStyler::~TTurnStyler()
{
    // The rows go while the items still exist, because the click handlers of the controls point to
    // those items. The list itself is destroyed after this body.
    for (int i = 0; i < FTurnStylerList->Count(); ++i)
        FTurnStylerList->Items(i)->FreeRow();
}

void TTurnStyler::SetScrollBox(TScrollBox *Value)
{
    // Moves the destruction notice from the old box to the new one. Rows already built stay where
    // they are; the new box is used for rows built later.
    if (FScrollBox)
        FScrollBox->RemoveFreeNotification(this);
    FScrollBox = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TTurnStyler::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FScrollBox) {
        FScrollBox = nullptr;
        // Its rows went with it.
        for (int i = 0; i < FTurnStylerList->Count(); ++i) {
            // The pointers are only cleared, not freed: the scroll box destroys the controls
            // inside it, and calling FreeRow would free them twice. The items themselves stay and
            // can be built again in another box.
            TTurnStylerItem *item = FTurnStylerList->Items(i);
            item->MainPanel = item->CaptionPanel = nullptr;
            item->StateImage = nullptr;
            item->ButtonA = item->ButtonB = nullptr;
        }
    }
}

void TTurnStyler::SetASelectedIndex(int Value)
{
    // The index is stored without a range check and works before any row is built. A value that
    // matches no row, such as -1, leaves every built row without a border.
    FSelectedIndex = Value;
    for (int i = 0; i < FTurnStylerList->Count(); ++i)
        if (TPanel *row = FTurnStylerList->Items(i)->MainPanel)
            row->SetBorderStyle(i == Value ? bsSingle : bsNone);
}

void TTurnStyler::load()
{
    const std::optional<QList<TTurnStylerRow>> rows = ReadTurnStylerRows(IniFile, IniSection);
    // No value means nothing was read, and the current items stay. An empty list is a result and
    // does clear them.
    if (!rows)
        return;
    ClearItems();
    for (const TTurnStylerRow &r : *rows) {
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
    QList<TTurnStylerRow> rows;
    for (int i = 0; i < FTurnStylerList->Count(); ++i) {
        const TTurnStylerItem *item = FTurnStylerList->Items(i);
        // The values follow the field order of TTurnStylerRow. Caption() is stored and not
        // RowText(), so state text never reaches the file.
        rows.append({item->GateA(), item->GateB(), item->Caption(), item->EntryA(), item->EntryB()});
    }
    WriteTurnStylerRows(IniFile, IniSection, rows);
}

void TTurnStyler::SetUpItems()
{
    if (!FScrollBox)
        return;
    for (int i = 0; i < FTurnStylerList->Count(); ++i) {
        TTurnStylerItem *item = FTurnStylerList->Items(i);
        // Skipping built rows lets this be called again after items are added without doubling the
        // controls.
        if (item->Built())
            continue;
        if (item->StateIndex() < 0 && DefaultImage != -1)
            item->SetStateIndex(DefaultImage);
        item->BuildRow(FScrollBox);
    }
    // New panels have not been given a border yet, so the stored selection is applied again.
    SetASelectedIndex(FSelectedIndex);
}

void TTurnStyler::ClearItem(int AIndex)
{
    // Frees the controls first, since their handlers point to the item that is deleted next.
    // AIndex must be a valid index.
    FTurnStylerList->Items(AIndex)->FreeRow();
    FTurnStylerList->Delete(AIndex);
}

void TTurnStyler::ClearItems()
{
    for (int i = 0; i < FTurnStylerList->Count(); ++i)
        FTurnStylerList->Items(i)->FreeRow();
    // Deleting from the end keeps the remaining indexes valid: three items go as 2, 1, 0.
    for (int i = FTurnStylerList->Count() - 1; i >= 0; --i)
        FTurnStylerList->Delete(i);
}

int TTurnStyler::FindItemByGate(const QString &AGate) const
{
    // The shared search sees the items only through a count and an accessor, so it needs no
    // knowledge of the collection. Setitemstate takes a negative result as not found.
    return FindTurnStylerRowByGate(FTurnStylerList->Count(), [this](int i) { return FTurnStylerList->Items(i); },
                                   AGate);
}

int TTurnStyler::FindItemByGateEntry(const QString &AGate) const
{
    return TurnStylerGateEntry(FTurnStylerList->Count(), [this](int i) { return FTurnStylerList->Items(i); }, AGate);
}

void TTurnStyler::Setitemstate(const QString &AGate, int AState, const QString &Amess)
{
    // A gate that no row has is ignored without an error.
    const int i = FindItemByGate(AGate);
    if (i >= 0)
        FTurnStylerList->Items(i)->SetState(AState, Amess);
}

void TTurnStyler::CTurnStylerBtnClick(TTurnStylerItem *Sender, int AIndex, const QString &IP, const QString &AGate)
{
    // Raises the event with the caller's own values and, unlike GatePressed, leaves the selection
    // alone.
    if (OnTurnStylerBtnClick)
        TTurnStylerBtnClick::Call(OnTurnStylerBtnClick, Sender, Variant(AIndex), Variant(IP), Variant(AGate));
}

} // namespace vel::devices
