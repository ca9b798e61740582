/*
 * Keeps a list of turnstile rows with their gates, entry numbers and state, without building any
 * controls. Rows come from an INI section through load and go back through save. Status reports
 * arrive by gate name in Setitemstate and end up as a text and a picture index that are only
 * stored on the item. The click methods have to be called from outside; they select the row and,
 * for the two gates, raise the component's event.
 */
#include "devices/drivers/Uturnstyler.h"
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
    p.Property("DefaultImage", &TTurnStyler::DefaultImage).Default(-1);
}

// ---------------------------------------------------------------- TTurnStylerItem

TTurnStylerItem::TTurnStylerItem(TCollection *Collection) : TCollectionItem(Collection)
{
    FRowText = FCaption;
    // Adding an item passes its index to the owner as the new selection. Without an owning
    // TTurnStyler the item is still created and nothing is selected.
    if (TTurnStyler *owner = TurnStyler())
        owner->SetASelectedIndex(Index());
}

TTurnStyler *TTurnStylerItem::TurnStyler() const
{
    // Null when the item has no collection or its collection is of another type.
    auto *list = dynamic_cast<TTurnStylerList *>(Collection());
    return list ? list->TurnStyler() : nullptr;
}

void TTurnStylerItem::SetCaption(const QString &Value)
{
    FCaption = Value;
    // Replaces the whole row text, so a state added by SetState disappears until the next report.
    FRowText = Value;
}

void TTurnStylerItem::SetState(int AState, const QString &Amess)
{
    // Starts from FCaption and not from the previous row text, so repeated reports do not add up:
    // caption Gate 1 with message ok gives "Gate 1 [ok]" however often it is reported.
    FRowText = FCaption + QStringLiteral(" [") + Amess + u']';
    FStateIndex = AState;
}

void TTurnStylerItem::GatePressed(const QString &Gate)
{
    TTurnStyler *owner = TurnStyler();
    if (!owner)
        return;
    // Selects first, so the event handler already finds this row in ASelectedIndex. The handler
    // then gets the index, the row's IP and the name of the pressed gate.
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

TTurnStyler::~TTurnStyler() = default;

void TTurnStyler::load()
{
    const std::optional<QList<TTurnStylerRow>> rows = ReadTurnStylerRows(IniFile, IniSection);
    // When nothing could be read the present items are kept; an empty result goes on and clears
    // them.
    if (!rows)
        return;
    ClearItems();
    for (const TTurnStylerRow &r : *rows) {
        TTurnStylerItem *item = FTurnStylerList->Add();
        item->SetGateA(r.GateA);
        item->SetGateB(r.GateB);
        // SetCaption also resets the row text, so a loaded row starts without a state.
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
        // The order must match the fields of TTurnStylerRow. The state text and index are left
        // out, so they do not survive a save and load.
        rows.append({item->GateA(), item->GateB(), item->Caption(), item->EntryA(), item->EntryB()});
    }
    WriteTurnStylerRows(IniFile, IniSection, rows);
}

void TTurnStyler::SetUpItems()
{
    for (int i = 0; i < FTurnStylerList->Count(); ++i) {
        TTurnStylerItem *item = FTurnStylerList->Items(i);
        // Only items still without a picture index get the default, so a state already reported is
        // not overwritten. A DefaultImage of -1 turns this off.
        if (item->StateIndex() < 0 && DefaultImage != -1)
            item->SetStateIndex(DefaultImage);
    }
}

void TTurnStyler::ClearItem(int AIndex)
{
    FTurnStylerList->Delete(AIndex);
}

void TTurnStyler::ClearItems()
{
    // Goes from the last item down, so a deletion never shifts an item that is still to be
    // visited.
    for (int i = FTurnStylerList->Count() - 1; i >= 0; --i)
        FTurnStylerList->Delete(i);
}

int TTurnStyler::FindItemByGate(const QString &AGate) const
{
    for (int i = 0; i < FTurnStylerList->Count(); ++i) {
        const TTurnStylerItem *item = FTurnStylerList->Items(i);
        // The comparison is exact, including case and spaces. If several rows share a gate name,
        // the lowest index wins.
        if (item->GateA() == AGate || item->GateB() == AGate)
            return i;
    }
    return -1;
}

int TTurnStyler::FindItemByGateEntry(const QString &AGate) const
{
    const int i = FindItemByGate(AGate);
    if (i < 0)
        return -1;
    const TTurnStylerItem *item = FTurnStylerList->Items(i);
    // Gate B is tested first. With gates 1 and 2 and entries 10 and 20, asking for 2 gives 20 and
    // asking for 1 gives 10; if both gates have the same name, the result is EntryB. An unknown
    // gate has already returned -1.
    return item->GateB() == AGate ? item->EntryB() : item->EntryA();
}

void TTurnStyler::Setitemstate(const QString &AGate, int AState, const QString &Amess)
{
    const int i = FindItemByGate(AGate);
    // Reports for a gate that no row has are dropped.
    if (i >= 0)
        FTurnStylerList->Items(i)->SetState(AState, Amess);
}

void TTurnStyler::CTurnStylerBtnClick(TTurnStylerItem *Sender, int AIndex, const QString &IP, const QString &AGate)
{
    // Passes on the caller's index, IP and gate as given, without checking them against the list
    // or changing the selection.
    if (OnTurnStylerBtnClick)
        TTurnStylerBtnClick::Call(OnTurnStylerBtnClick, Sender, Variant(AIndex), Variant(IP), Variant(AGate));
}

} // namespace vel::devices
