#pragma once
// The desk's picture of the turnstiles: one row per turnstile with a gate A button on the
// left, a gate B button on the right, a caption bar and a state picture between them.
// The rows are a model (kept in an INI section, found by gate, set from status reports);
// SetUpItems builds their Qt widgets in the scroll box.
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;

namespace vel {

class TTurnStyler;
class TTurnStylerItem;

using TTurnStylerBtnClick =
    std::function<void(TTurnStylerItem *Sender, const QVariant &AIndex, const QVariant &IP, const QVariant &AGate)>;

// A picture list indexed by number (state pictures, button glyphs).
using TImageList = QList<QPixmap>;

class TTurnStylerItem {
public:
    explicit TTurnStylerItem(TTurnStyler &owner);
    ~TTurnStylerItem();

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    QString IP() const { return fIP; }
    void SetIP(const QString &value) { fIP = value; }
    QString GateA() const { return FGateA; }
    void SetGateA(const QString &value) { FGateA = value; }
    QString GateB() const { return FGateB; }
    void SetGateB(const QString &value) { FGateB = value; }
    int EntryA() const { return FEntryA; }
    void SetEntryA(int value) { FEntryA = value; }
    int EntryB() const { return FEntryB; }
    void SetEntryB(int value) { FEntryB = value; }

    int Index() const;
    bool Built() const { return MainPanel != nullptr; }

    // The built row (null until SetUpItems).
    QFrame *MainPanel = nullptr;
    QLabel *CaptionPanel = nullptr;
    QLabel *StateImage = nullptr;
    QToolButton *ButtonA = nullptr;
    QToolButton *ButtonB = nullptr;
    int StateIndex = -1; // the state picture shown, -1 none

    void BuildRow(QWidget *parent);
    void FreeRow();
    void GatePressed(bool gateA);
    void ImageClicked();

private:
    TTurnStyler &FOwner;
    QString FCaption;
    QString FGateA;
    QString FGateB;
    int FEntryA = 0;
    int FEntryB = 0;
    QString fIP;
};

class TTurnStyler {
public:
    TTurnStyler();
    ~TTurnStyler();

    int ButtonSize = 80;
    QString IniFile;
    QString IniSection;
    TTurnStylerBtnClick OnTurnStylerBtnClick;
    const TImageList *Images = nullptr;
    const TImageList *ImagesBtn = nullptr;
    QPointer<QScrollArea> ScrollBox;
    int DefaultImage = -1;

    int ASelectedIndex() const { return FSelectedIndex; }
    void SetASelectedIndex(int value);

    // TTurnStylerList
    int Count() const { return int(FTurnStylerList.size()); }
    TTurnStylerItem *Items(int i) const { return FTurnStylerList.at(size_t(i)).get(); }
    TTurnStylerItem *Add();
    int IndexOf(const TTurnStylerItem *item) const;

    void load();
    void save() const;
    void SetUpItems();
    void ClearItem(int AIndex);
    void ClearItems();
    int FindItemByGate(const QString &AGate) const;
    int FindItemByGateEntry(const QString &AGate) const;
    void Setitemstate(const QString &AGate, int AState, const QString &Amess);
    void CTurnStylerBtnClick(TTurnStylerItem *Sender, const QVariant &AIndex, const QVariant &IP,
                             const QVariant &AGate);

private:
    QWidget *RowParent() const;
    std::vector<std::unique_ptr<TTurnStylerItem>> FTurnStylerList;
    int FSelectedIndex = -1;
};

} // namespace vel
