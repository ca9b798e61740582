/*
 * Keeps a list of turnstile rows and, apart from it, the Qt widgets that show them. load fills the
 * list from the INI section through Add and the setters; SetUpItems then builds widgets for rows
 * that have none, so the gates must be set before it. A click goes from a row's widget to its
 * owner, which moves the selection and, for a gate button, calls OnTurnStylerBtnClick. Status
 * reports come in through Setitemstate, which finds the row by gate and leaves its stored caption
 * alone.
 */
#include "turnstile/app/TurnstilePanel.h"
#include "turnstile/app/TurnStylerRows.h"
#include "platform/rtl/IniFiles.h"
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vel {

namespace {

// A label that reports clicks (the state picture selects its row).
class TClickLabel : public QLabel {
public:
    std::function<void()> OnClick;
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (OnClick)
            OnClick();
    }
};

// A size of 80 gives a button of 79 by 79 with an icon of 71 by 71. With no glyph list, or one too
// short for glyph, the button is made without an icon.
QToolButton *GateButton(QWidget *parent, int size, bool enabled, const TImageList *glyphs, int glyph)
{
    auto *b = new QToolButton(parent);
    b->setGeometry(0, 0, size - 1, size - 1);
    b->setFocusPolicy(Qt::NoFocus);
    b->setEnabled(enabled);
    if (glyphs && glyph < glyphs->size()) {
        b->setIcon(glyphs->at(glyph));
        b->setIconSize(QSize(size - 9, size - 9));
    }
    return b;
}

} // namespace

TTurnStylerItem::TTurnStylerItem(TTurnStyler &owner) : FOwner(owner) {}

TTurnStylerItem::~TTurnStylerItem()
{
    FreeRow();
}

void TTurnStylerItem::SetCaption(const QString &value)
{
    FCaption = value;
    if (CaptionPanel)
        CaptionPanel->setText(value);
}

// Searched for on each call and not stored, so it stays right when ClearItem moves later rows
// down.
int TTurnStylerItem::Index() const
{
    return FOwner.IndexOf(this);
}

void TTurnStylerItem::BuildRow(QWidget *parent)
{
    const int size = FOwner.ButtonSize;
    MainPanel = new QFrame(parent);
    // A button size of 80 gives a row 85 high with a caption bar of 20; the state picture
    // stretches over the rest.
    MainPanel->setFixedHeight(TurnStylerRowHeight(size));
    MainPanel->setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(MainPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new QWidget(MainPanel);
    left->setFixedWidth(size);
    // Whether a button is enabled is decided here once from its gate: SetGateA and SetGateB do not
    // touch a row already built.
    ButtonA = GateButton(left, size, !FGateA.trimmed().isEmpty(), FOwner.ImagesBtn, 0);
    QObject::connect(ButtonA, &QToolButton::clicked, [this] { GatePressed(true); });

    auto *middle = new QWidget(MainPanel);
    auto *column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    CaptionPanel = new QLabel(FCaption, middle);
    CaptionPanel->setFixedHeight(TurnStylerCaptionHeight(size));
    CaptionPanel->setAutoFillBackground(true);
    // Padding to six hex digits keeps leading zeros, so a colour such as 0x00FF00 would still come
    // out as #00ff00.
    CaptionPanel->setStyleSheet(QStringLiteral("background-color: #%1; color: #%2;")
                                    .arg(TurnStylerCaptionColor, 6, 16, QLatin1Char('0'))
                                    .arg(TurnStylerCaptionTextColor, 6, 16, QLatin1Char('0')));
    auto *image = new TClickLabel(middle);
    image->setAlignment(Qt::AlignCenter);
    image->setScaledContents(false);
    image->OnClick = [this] { ImageClicked(); };
    StateImage = image;
    if (FOwner.Images && FOwner.DefaultImage != -1 && FOwner.DefaultImage < FOwner.Images->size()) {
        StateImage->setPixmap(FOwner.Images->at(FOwner.DefaultImage));
        StateIndex = FOwner.DefaultImage;
    }
    column->addWidget(CaptionPanel);
    column->addWidget(StateImage, 1);

    auto *right = new QWidget(MainPanel);
    right->setFixedWidth(size);
    ButtonB = GateButton(right, size, !FGateB.trimmed().isEmpty(), FOwner.ImagesBtn, 1);
    QObject::connect(ButtonB, &QToolButton::clicked, [this] { GatePressed(false); });

    row->addWidget(left);
    row->addWidget(middle, 1);
    row->addWidget(right);
}

// Deleting the frame deletes its child widgets too, so all five pointers are cleared together. A
// second call does nothing, which lets ClearItems and the destructor both call it. MainPanel is a
// plain pointer, so rows must be freed before the scroll box content that parents them.
void TTurnStylerItem::FreeRow()
{
    delete MainPanel;
    MainPanel = nullptr;
    CaptionPanel = nullptr;
    StateImage = nullptr;
    ButtonA = ButtonB = nullptr;
}

void TTurnStylerItem::GatePressed(bool gateA)
{
    FOwner.SetASelectedIndex(Index());
    if (FOwner.OnTurnStylerBtnClick)
        FOwner.CTurnStylerBtnClick(this, Index(), fIP, gateA ? FGateA : FGateB);
}

void TTurnStylerItem::ImageClicked()
{
    FOwner.SetASelectedIndex(Index());
}

TTurnStyler::TTurnStyler() = default;

TTurnStyler::~TTurnStyler()
{
    ClearItems();
}

// The list holds unique pointers, so the returned item stays where it is when the list grows,
// until it is removed.
TTurnStylerItem *TTurnStyler::Add()
{
    FTurnStylerList.push_back(std::make_unique<TTurnStylerItem>(*this));
    FSelectedIndex = Count() - 1; // a new item is the selected one
    return FTurnStylerList.back().get();
}

int TTurnStyler::IndexOf(const TTurnStylerItem *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i) == item)
            return i;
    return -1;
}

// Any value is stored, but a frame is drawn only for a built row within the list; -1 takes the
// frame off every row.
void TTurnStyler::SetASelectedIndex(int value)
{
    FSelectedIndex = value;
    for (const auto &item : FTurnStylerList)
        if (item->MainPanel)
            item->MainPanel->setFrameShape(QFrame::NoFrame);
    if (value != -1 && value >= 0 && value < Count() && Items(value)->MainPanel)
        Items(value)->MainPanel->setFrameShape(QFrame::Box);
}

void TTurnStyler::load()
{
    const std::optional<QList<TTurnStylerRow>> rows = ReadTurnStylerRows(IniFile, IniSection);
    // Without a section name or file the present rows stay; a section with no rows empties the
    // list.
    if (!rows)
        return;
    ClearItems();
    for (const TTurnStylerRow &r : *rows) {
        TTurnStylerItem *item = Add();
        item->SetGateA(r.GateA);
        item->SetGateB(r.GateB);
        item->SetCaption(r.Caption);
        item->SetEntryA(r.EntryA);
        item->SetEntryB(r.EntryB);
    }
}

void TTurnStyler::save() const
{
    QList<TTurnStylerRow> rows;
    for (int i = 0; i < Count(); ++i) {
        const TTurnStylerItem *item = Items(i);
        rows.append({item->GateA(), item->GateB(), item->Caption(), item->EntryA(), item->EntryB()});
    }
    WriteTurnStylerRows(IniFile, IniSection, rows);
}

QWidget *TTurnStyler::RowParent() const
{
    // The content widget is made on the first call only. Its closing stretch takes the spare
    // height, so the rows keep to the top.
    if (!ScrollBox->widget()) {
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        rows->addStretch(1);
        ScrollBox->setWidget(content);
        ScrollBox->setWidgetResizable(true);
    }
    return ScrollBox->widget();
}

void TTurnStyler::SetUpItems()
{
    if (!ScrollBox)
        return;
    QWidget *parent = RowParent();
    auto *rows = qobject_cast<QVBoxLayout *>(parent->layout());
    for (const auto &item : FTurnStylerList) {
        if (item->Built())
            continue;
        item->BuildRow(parent);
        // Inserted just before the stretch: the first row goes to position 0, the next to 1.
        if (rows)
            rows->insertWidget(rows->count() - 1, item->MainPanel); // rows stack from the top
    }
}

// AIndex must be from 0 to Count() - 1. Erasing the item runs its destructor, which removes its
// widgets.
void TTurnStyler::ClearItem(int AIndex)
{
    FTurnStylerList.erase(FTurnStylerList.begin() + AIndex);
}

void TTurnStyler::ClearItems()
{
    for (const auto &item : FTurnStylerList)
        item->FreeRow();
    while (!FTurnStylerList.empty())
        FTurnStylerList.pop_back();
}

int TTurnStyler::FindItemByGate(const QString &AGate) const
{
    return FindTurnStylerRowByGate(Count(), [this](int i) { return Items(i); }, AGate);
}

int TTurnStyler::FindItemByGateEntry(const QString &AGate) const
{
    return TurnStylerGateEntry(Count(), [this](int i) { return Items(i); }, AGate);
}

// The message goes to the label only: caption "North" with "ok" shows "North [ok]", the next
// report replaces the bracket, and save still writes "North". A state outside the picture list
// clears the picture but is kept in StateIndex.
void TTurnStyler::Setitemstate(const QString &AGate, int AState, const QString &Amess)
{
    const int i = FindItemByGate(AGate);
    if (i < 0 || !Images)
        return;
    TTurnStylerItem *item = Items(i);
    if (item->CaptionPanel)
        item->CaptionPanel->setText(item->Caption() + QStringLiteral(" [") + Amess + u']');
    item->StateIndex = AState;
    if (item->StateImage)
        item->StateImage->setPixmap(AState >= 0 && AState < Images->size() ? Images->at(AState) : QPixmap());
}

void TTurnStyler::CTurnStylerBtnClick(TTurnStylerItem *Sender, const QVariant &AIndex, const QVariant &IP,
                                      const QVariant &AGate)
{
    if (OnTurnStylerBtnClick)
        OnTurnStylerBtnClick(Sender, AIndex, IP, AGate);
}

} // namespace vel
