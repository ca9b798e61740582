#pragma once
// The turnstile panel as a component of the devices package: its rows as a collection
// that forms store and scripts reach (TTurnStylerList of TTurnStylerItem), kept in an INI
// section, found by gate, given a state text from status reports. SetUpItems builds each
// row in the ScrollBox as the desk program's panel (turnstile/app/TurnstilePanel.h) draws it:
// gate A's button on the left, gate B's on the right, the caption bar and the state
// picture between; the rows' controls belong to this component and are not stored.
#include "platform/vcl/Collection.h"
#include "platform/vcl/Component.h"
#include "platform/variant/Variant.h"

namespace vel {
class TButton;
class TImage;
class TPanel;
class TScrollBox;
} // namespace vel

namespace vel::devices {

class TTurnStyler;
class TTurnStylerItem;

VEL_EVENT(TTurnStylerBtnClick,
          void(TTurnStylerItem *Sender, const Variant &AIndex, const Variant &IP, const Variant &AGate))

class TTurnStylerItem : public TCollectionItem {
    VEL_CLASS(TTurnStylerItem, TCollectionItem)

public:
    explicit TTurnStylerItem(TCollection *Collection);

    // Published properties.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    QString IP() const { return fIP; }
    void SetIP(const QString &Value) { fIP = Value; }
    QString GateA() const { return FGateA; }
    void SetGateA(const QString &Value) { FGateA = Value; }
    QString GateB() const { return FGateB; }
    void SetGateB(const QString &Value) { FGateB = Value; }
    int EntryA() const { return FEntryA; }
    void SetEntryA(int Value) { FEntryA = Value; }
    int EntryB() const { return FEntryB; }
    void SetEntryB(int Value) { FEntryB = Value; }

    // The row's caption bar text and state picture index (-1 none).
    QString RowText() const { return FRowText; }
    int StateIndex() const { return FStateIndex; }
    void SetState(int AState, const QString &Amess);
    void SetStateIndex(int Value) { FStateIndex = Value; }

    // The row's buttons and picture: gate A, gate B, the picture (which only selects).
    void GateABtnclick(TObject *Sender);
    void GateBBtnclick(TObject *Sender);
    void imgBtnclick(TObject *Sender);

    TTurnStyler *TurnStyler() const;

    // The built row (null until SetUpItems).
    TPanel *MainPanel = nullptr;
    TPanel *CaptionPanel = nullptr;
    TImage *StateImage = nullptr;
    TButton *ButtonA = nullptr;
    TButton *ButtonB = nullptr;
    bool Built() const { return MainPanel != nullptr; }
    void BuildRow(TScrollBox *Box);
    void FreeRow();

private:
    void GatePressed(const QString &Gate);

    QString FCaption;
    QString FGateA;
    QString FGateB;
    int FEntryA = 0;
    int FEntryB = 0;
    QString fIP;
    QString FRowText;
    int FStateIndex = -1;
};

class TTurnStylerList : public TCollection {
    VEL_CLASS(TTurnStylerList, TCollection)

public:
    explicit TTurnStylerList(TTurnStyler *ATurnStyler);
    TPersistent *GetOwner() const override;
    TTurnStylerItem *Add() { return static_cast<TTurnStylerItem *>(TCollection::Add()); }
    TTurnStylerItem *Items(int Index) const { return static_cast<TTurnStylerItem *>(TCollection::Items(Index)); }
    // Items[Index] := Value: the item's assignment.
    void SetItems(int Index, TTurnStylerItem *Value) { Items(Index)->Assign(Value); }
    TTurnStyler *TurnStyler() const { return FTurnStyler; }

private:
    TTurnStyler *FTurnStyler;
};

class TTurnStyler : public TComponent {
    VEL_CLASS(TTurnStyler, TComponent)

public:
    explicit TTurnStyler(TComponent *AOwner = nullptr);
    ~TTurnStyler() override;

    // Published properties.
    int ButtonSize = 80;
    int ASelectedIndex() const { return FSelectedIndex; }
    // Stores the index; the built row of that index gets a single border, the others none.
    void SetASelectedIndex(int Value);
    // Where SetUpItems builds the rows (none: nothing is built).
    TScrollBox *ScrollBox() const { return FScrollBox; }
    void SetScrollBox(TScrollBox *Value);
    TTurnStylerList *TurnStylerList() const { return FTurnStylerList.get(); }
    void SetTurnStylerList(TTurnStylerList *Value) { FTurnStylerList->Assign(Value); }
    QString IniFile;
    QString IniSection;
    TMethod OnTurnStylerBtnClick;
    int DefaultImage = -1;

    void load();
    void save();
    // Builds the row of every item that has none yet, in the ScrollBox; a row without a
    // state gets the default picture index.
    void SetUpItems();
    void ClearItem(int AIndex);
    void ClearItems();
    int FindItemByGate(const QString &AGate) const;
    int FindItemByGateEntry(const QString &AGate) const;
    void Setitemstate(const QString &AGate, int AState, const QString &Amess);
    void CTurnStylerBtnClick(TTurnStylerItem *Sender, int AIndex, const QString &IP, const QString &AGate);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TTurnStylerList> FTurnStylerList;
    int FSelectedIndex = -1;
    TScrollBox *FScrollBox = nullptr;
};

} // namespace vel::devices
