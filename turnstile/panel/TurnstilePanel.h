#pragma once
// The turnstile panel: one row per turnstile with a button for gate A on the left, one for
// gate B on the right, a caption bar and a state picture between them. The rows are a
// collection that forms store and scripts reach (TTurnStylerList of TTurnStylerItem), kept
// in an INI section, found by gate, set from status reports. SetUpItems builds each row in
// the ScrollBox out of panels, glyph buttons and a picture owned by this component (never
// stored with a form). The desk program and forms of the devices package both use it.
#include "platform/vcl/Collection.h"
#include "platform/vcl/Component.h"
#include "platform/variant/Variant.h"
#include <QImage>

class QWidget;

namespace vel {

class TButton;
class TImage;
class TImageList;
class TPanel;
class TScrollBox;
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

    // The caption bar's text and the state picture's index (-1 none), kept while no row
    // is built.
    QString RowText() const { return FRowText; }
    int StateIndex() const { return FStateIndex; }
    void SetState(int AState, const QString &Amess);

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
    // The controls went with their scroll box.
    void ForgetRow();
    // Shows the state picture of FStateIndex from the panel's pictures.
    void ShowStatePicture();
    // The gate buttons' hints: turnstile, gate and direction.
    void ShowGateHints();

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
    // State pictures by state number, and the gate buttons' glyphs (0 gate A, 1 gate B);
    // without a list the panel's own pictures (TurnstilePictures.h) serve.
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *Value);
    TImageList *ImagesBtn() const { return FImagesBtn; }
    void SetImagesBtn(TImageList *Value);
    QString IniFile;
    QString IniSection;
    TMethod OnTurnStylerBtnClick;
    int DefaultImage = -1;

    // Picture Index of the state pictures or of the glyphs; a null image outside the list.
    QImage StatePicture(int Index) const;
    QImage ButtonGlyph(int Index) const;

    void load();
    void save();
    // Builds the row of every item that has none yet, in the ScrollBox.
    void SetUpItems();
    void ClearItem(int AIndex);
    void ClearItems();
    int FindItemByGate(const QString &AGate) const;
    int FindItemByGateEntry(const QString &AGate) const;
    void Setitemstate(const QString &AGate, int AState, const QString &Amess);
    void CTurnStylerBtnClick(TTurnStylerItem *Sender, int AIndex, const QString &IP, const QString &AGate);

    // TTurnStylerList's count and items, for the program that drives the panel.
    int Count() const { return FTurnStylerList->Count(); }
    TTurnStylerItem *Items(int Index) const { return FTurnStylerList->Items(Index); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void Watch(TComponent *Old, TComponent *New);

    std::unique_ptr<TTurnStylerList> FTurnStylerList;
    int FSelectedIndex = -1;
    TScrollBox *FScrollBox = nullptr;
    TImageList *FImages = nullptr;
    TImageList *FImagesBtn = nullptr;
};

// A scroll box for a panel in a program without forms (the desk): its widget is made in
// Host and follows Host's size. Owned by AOwner.
TScrollBox *NewHostedScrollBox(QWidget *Host, TComponent *AOwner);

} // namespace vel
