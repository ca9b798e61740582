// The designer palette's further controls: radio group, shape, paint box with its canvas, rich
// edit, tool bar, and stand-ins for media player, animation and OLE container.
#include "platform/rtl/UserLanguage.h"
#include "platform/forms/PaletteControls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/LinesDocument.h"
#include "platform/forms/PaintedWidget.h"
#include "platform/forms/PublishControl.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentReference.h"
#include <QButtonGroup>
#include <QGridLayout>
#include "platform/forms/GroupBoxLook.h"
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QFileInfo>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoWidget>
#include <QMovie>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QTimer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTextEdit>

namespace vel {

// Implements form controls on top of Qt widgets: the model object holds the property values, and a
// peer widget, which may not exist yet, shows them. Setters store the value and refresh the peer
// if there is one; UpdatePeer copies the state across, so a peer made later catches up. User input
// comes back through FromPeer callbacks, and PeerUpdateGuard keeps the two directions from echoing
// each other. Shapes, paint boxes and tool buttons have no Qt counterpart here and are drawn by
// their own Paint. The VEL_PUBLISHED blocks tie property and event names to the accessors.
VEL_PUBLISHED(TRadioGroup)
{
    // The names run alphabetically with the event last, so the shared properties are published in
    // several calls placed around the class's own.
    PublishControl(p, "Align Anchors");
    p.Property("Caption", &TRadioGroup::Caption, &TRadioGroup::SetCaption);
    p.Property("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1);
    PublishControl(p, "Enabled Font");
    p.Property("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1);
    p.Property("Items", &TRadioGroup::Items, &TRadioGroup::SetItems);
    PublishControl(p, "ParentFont TabOrder TabStop Visible");
    p.Event<TNotifyEvent>("OnClick", &TRadioGroup::OnClick);
}

VEL_PUBLISHED(TBrush)
{
    p.Property("Color", &TBrush::Color, &TBrush::SetColor).Type(TypeInfoColor()).Default(clWhite);
    p.Property("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
}

VEL_PUBLISHED(TPen)
{
    p.Property("Color", &TPen::Color, &TPen::SetColor).Type(TypeInfoColor()).Default(clBlack);
    p.Property("Width", &TPen::Width, &TPen::SetWidth).Default(1);
}

VEL_PUBLISHED(TShape)
{
    PublishControl(p, "Align Anchors");
    p.Property("Brush", &TShape::Brush, &TShape::SetBrush);
    p.Property("Pen", &TShape::Pen, &TShape::SetPen);
    p.Property("Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle);
    PublishControl(p, "Visible");
}

VEL_PUBLISHED(TCanvas) {}

VEL_PUBLISHED(TPaintBox)
{
    PublishControl(p, "Align Anchors Color Font ParentColor ParentFont Visible OnClick OnDblClick");
    p.Event<TNotifyEvent>("OnPaint", &TPaintBox::OnPaint);
}

VEL_PUBLISHED(TRichEdit)
{
    PublishControl(p, "Align Anchors Color Enabled Font", {clWindow, true});
    p.Property("Lines", &TRichEdit::Lines, &TRichEdit::SetLines);
    PublishControl(p, "ParentColor ParentFont");
    p.Property("PlainText", &TRichEdit::PlainText, &TRichEdit::SetPlainText).Default(false);
    p.Property("ReadOnly", &TRichEdit::ReadOnly, &TRichEdit::SetReadOnly).Default(false);
    PublishControl(p, "TabOrder TabStop Visible", {clWindow, true});
    p.Property("WordWrap", &TRichEdit::WordWrap, &TRichEdit::SetWordWrap).Default(true);
    p.Event<TNotifyEvent>("OnChange", &TRichEdit::OnChange);
}

VEL_PUBLISHED(TToolButton)
{
    p.Property("Caption", &TToolButton::Caption, &TToolButton::SetCaption);
    p.Property("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
    p.Property("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
    PublishControl(p, "Visible");
    p.Event<TNotifyEvent>("OnClick", &TToolButton::OnClick);
}

VEL_PUBLISHED(TToolBar)
{
    PublishControl(p, "Align Anchors Color Font ParentColor ParentFont TabOrder Visible");
    p.Property("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(false);
    p.Property("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
}

VEL_PUBLISHED(TAnimate)
{
    p.Property("Active", &TAnimate::Active, &TAnimate::SetActive).Default(false);
    PublishControl(p, "Align Anchors");
    p.Property("FileName", &TAnimate::FileName, &TAnimate::SetFileName);
    p.Property("Repetitions", &TAnimate::Repetitions, &TAnimate::SetRepetitions).Default(0);
    p.Property("StartFrame", &TAnimate::StartFrame, &TAnimate::SetStartFrame).Default(1);
    p.Property("StopFrame", &TAnimate::StopFrame, &TAnimate::SetStopFrame).Default(0);
    PublishControl(p, "Visible");
    p.Event<TNotifyEvent>("OnStart", &TAnimate::OnStart);
    p.Event<TNotifyEvent>("OnStop", &TAnimate::OnStop);
}

VEL_PUBLISHED(TOleContainer)
{
    PublishControl(p, "Align Anchors");
    p.Property("AllowInPlace", &TOleContainer::AllowInPlace, &TOleContainer::SetAllowInPlace).Default(true);
    p.Property("AutoActivateOnDblClick", &TOleContainer::AutoActivateOnDblClick,
               &TOleContainer::SetAutoActivateOnDblClick)
        .Default(true);
    PublishControl(p, "TabOrder Visible");
}

VEL_PUBLISHED(TOleControl) {}

VEL_PUBLISHED(TMediaPlayer)
{
    PublishControl(p, "Align Anchors");
    p.Property("AutoOpen", &TMediaPlayer::AutoOpen, &TMediaPlayer::SetAutoOpen).Default(false);
    p.Property("Display", &TMediaPlayer::Display, &TMediaPlayer::SetDisplay);
    p.Property("FileName", &TMediaPlayer::FileName, &TMediaPlayer::SetFileName);
    PublishControl(p, "Visible");
    p.Event<TNotifyEvent>("OnNotify", &TMediaPlayer::OnNotify);
}

void RegisterPaletteControlClasses()
{
    RegisterClasses<TRadioGroup, TShape, TPaintBox, TRichEdit, TToolBar, TToolButton, TAnimate, TOleContainer,
                    TOleControl, TMediaPlayer>();
}

// ------------------------------------------------------------------ TRadioGroup

TRadioGroup::TRadioGroup(TComponent *AOwner)
    : TCustomControl(AOwner), FItems(new TControlStrings([this](const TStringsChange &What) { ItemsChanged(What); }))
{
    SetBounds(0, 0, 185, 105);
}

TRadioGroup::~TRadioGroup()
{
    // The peer goes first, while the item list and the rest of this object that its callbacks use
    // are still alive.
    DestroyPeer();
    delete FItems;
}

void TRadioGroup::SetCaption(const QString &v)
{
    FCaption = v;
    if (FPeer)
        UpdatePeer();
}

void TRadioGroup::SetItemIndex(int v)
{
    // Anything outside the list means no selection: with three items, 3 and -5 both become -1.
    const int index = v >= 0 && v < FItems->Count() ? v : -1;
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    if (FPeer && !UpdatingPeer())
        UpdatePeer();
}

void TRadioGroup::SetColumns(int v)
{
    // At least one column is a rule PlaceButtons depends on, because it divides by this number.
    FColumns = qBound(1, v, 16);
    if (FPeer)
        UpdatePeer();
}

QWidget *TRadioGroup::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *box = new QGroupBox(ParentWidget);
    EmbedGroupTitle(box);
    // PlaceButtons casts the box's layout to QGridLayout without a check, so the layout made here
    // must stay of that type.
    new QGridLayout(box);
    return box;
}

void TRadioGroup::ItemsChanged(const TStringsChange &What)
{
    // Checks the old index against the new count: with three items and index 2, deleting one
    // leaves two, and the index becomes -1. The index follows the position, not the item, so an
    // insertion above the selected item leaves the number as it was.
    SetItemIndex(FItemIndex);
    Invalidate();
    if (FPeer && !ShowItemChange(What))
        UpdatePeer();
}

// Applies one change to the existing buttons instead of rebuilding them all. False means the
// buttons do not match the state before the change, and the caller must run UpdatePeer.
bool TRadioGroup::ShowItemChange(const TStringsChange &What)
{
    // The list has already changed, so the earlier count is worked back from it: after an
    // insertion that gives four items it is 3, after a deletion that leaves two it is also 3.
    // Buttons that UpdatePeer has just rebuilt from the new list fail this test, as do buttons
    // that died with an old peer, whose first pointer is null.
    const int before =
        FItems->Count() - (What.Kind == TStringsChange::scInserted) + (What.Kind == TStringsChange::scDeleted);
    if (What.Kind == TStringsChange::scReset || FButtons.size() != before || (!FButtons.isEmpty() && !FButtons.first()))
        return false;
    switch (What.Kind) {
    case TStringsChange::scInserted: FButtons.insert(What.Index, NewButton(FItems->Strings(What.Index))); break;
    case TStringsChange::scDeleted: delete FButtons.takeAt(What.Index).data(); break;
    // An exchange needs both captions rewritten: this line does the second index and falls through
    // to do the first.
    case TStringsChange::scExchanged: FButtons[What.Index2]->setText(FItems->Strings(What.Index2)); [[fallthrough]];
    case TStringsChange::scPut: FButtons[What.Index]->setText(FItems->Strings(What.Index)); break;
    case TStringsChange::scObject:
    case TStringsChange::scReset: break;
    }
    if (What.Kind == TStringsChange::scInserted || What.Kind == TStringsChange::scDeleted)
        PlaceButtons();
    // Needed after moves as well: inserting at 0 with index 1 pushes the checked button to
    // position 2, and the check mark must go back to position 1.
    CheckButton();
    return true;
}

QRadioButton *TRadioGroup::NewButton(const QString &Text)
{
    auto *radio = new QRadioButton(Text, FPeer.data());
    QObject::connect(radio, &QRadioButton::clicked, this, [this, radio] {
        FromPeer([&] {
            {
                PeerUpdateGuard guard(this);
                // The position is looked up at the time of the click, because insertions and
                // deletions shift buttons after they are connected. The guard covers only the
                // index; OnClick runs after it has ended, so changes the handler makes can reach
                // the peer.
                FItemIndex = int(FButtons.indexOf(radio));
            }
            TNotifyEvent::Call(OnClick, this);
        });
    });
    return radio;
}

// Down the columns, as many rows as the items need.
void TRadioGroup::PlaceButtons()
{
    auto *grid = static_cast<QGridLayout *>(FPeer->layout());
    // Deleting a layout item leaves its widget alone, so the buttons survive and are only placed
    // anew.
    while (QLayoutItem *item = grid->takeAt(0))
        delete item;
    // Rounded up: five buttons in two columns give (5 + 2 - 1) / 2 = 3 rows, so buttons 0 to 2
    // fill the first column and button 3 starts the second at row 0.
    const int rows = int(FButtons.size() + FColumns - 1) / FColumns;
    for (int i = 0; i < FButtons.size(); ++i) {
        grid->addWidget(FButtons[i], rows ? i % rows : 0, rows ? i / rows : 0);
        FButtons[i]->show();
    }
}

void TRadioGroup::CheckButton()
{
    for (int i = 0; i < FButtons.size(); ++i)
        if (FButtons[i]->isChecked() != (i == FItemIndex)) {
            // Exclusive buttons uncheck only by checking another.
            FButtons[i]->setAutoExclusive(false);
            // setChecked does not emit clicked, so a selection made by code raises no OnClick.
            FButtons[i]->setChecked(i == FItemIndex);
            FButtons[i]->setAutoExclusive(true);
        }
}

void TRadioGroup::UpdatePeer()
{
    TCustomControl::UpdatePeer();
    auto *box = static_cast<QGroupBox *>(FPeer.data());
    box->setTitle(FCaption);
    // The list holds guarded pointers: buttons already destroyed with an earlier peer read as
    // null, and deleting null does nothing.
    for (const QPointer<QRadioButton> &radio : std::as_const(FButtons))
        delete radio.data();
    FButtons.clear();
    for (int i = 0; i < FItems->Count(); ++i)
        FButtons << NewButton(FItems->Strings(i));
    PlaceButtons();
    CheckButton();
}

// ------------------------------------------------------------------ pens, brushes, shapes

void TBrush::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TBrush *>(Source);
    // A source of another class is passed to the base class; the fields are copied only between
    // two brushes.
    if (!s)
        return TPersistent::Assign(Source);
    FColor = s->FColor;
    FStyle = s->FStyle;
    Notify();
}

void TPen::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TPen *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    FColor = s->FColor;
    FWidth = s->FWidth;
    Notify();
}

namespace {
Qt::BrushStyle QtBrushStyle(TBrushStyle s)
{
    // Indexed by the number of the TBrushStyle value, so the entries must keep the order of that
    // enumeration and cover all of it.
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern,  Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
                                            Qt::FDiagPattern,  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return styles[s];
}
QPen QtPen(const TPen *Pen)
{
    // Width 0 has to be turned into no pen explicitly, since Qt draws a pen of width 0 as a line
    // one pixel wide.
    return Pen->Width() == 0 ? QPen(Qt::NoPen) : QPen(ColorToQColor(Pen->Color()), Pen->Width());
}
QBrush QtBrush(const TBrush *Brush)
{
    return QBrush(ColorToQColor(Brush->Color()), QtBrushStyle(Brush->Style()));
}
} // namespace

TShape::TShape(TComponent *AOwner)
    : TGraphicControl(AOwner), FBrush(new TBrush([this] { Invalidate(); })), FPen(new TPen([this] { Invalidate(); }))
{
    SetBounds(0, 0, 65, 65);
}

TShape::~TShape()
{
    // The peer's paintEvent calls Paint, which reads the brush and the pen, so it must be gone
    // before they are deleted.
    DestroyPeer();
    delete FBrush;
    delete FPen;
}

void TShape::SetShape(TShapeType v)
{
    FShape = v;
    Invalidate();
}

void TShape::Paint(QPainter &Painter) const
{
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QtPen(FPen));
    Painter.setBrush(QtBrush(FBrush));
    // Qt centres an outline on the rectangle's edge, so the rectangle shrinks by the pen width to
    // keep the stroke inside the control. At 65 by 65 with pen width 1 it is 64 by 64 at (0, 0).
    const int inset = FPen->Width() / 2;
    QRect r(inset, inset, Width() - FPen->Width(), Height() - FPen->Width());
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        // The equal-sided shapes take the shorter side and are centred along the longer one: a 99
        // by 59 rectangle becomes 59 by 59, moved right by (99 - 59) / 2 = 20.
        const int side = qMin(r.width(), r.height());
        r = QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    }
    switch (FShape) {
    case stRectangle:
    case stSquare:
        Painter.drawRect(r);
        break;
    case stRoundRect:
    case stRoundSquare:
        // The corner radius is a quarter of the shorter side in both directions, so the corners
        // stay circular when the shape is stretched.
        Painter.drawRoundedRect(r, qMin(r.width(), r.height()) / 4.0, qMin(r.width(), r.height()) / 4.0);
        break;
    case stEllipse:
    case stCircle:
        Painter.drawEllipse(r);
        break;
    }
}

QWidget *TShape::CreatePeerWidget(QWidget *ParentWidget)
{
    return new TPaintedWidget<TShape>(this, ParentWidget);
}

void TShape::UpdatePeer()
{
    TGraphicControl::UpdatePeer();
    FPeer->update();
}

// ------------------------------------------------------------------ canvas and paint box

void TCanvas::ApplyPen() const { FPainter->setPen(QtPen(FPen.get())); }
void TCanvas::ApplyBrush() const { FPainter->setBrush(QtBrush(FBrush.get())); }

// The position moves even when there is no painter, so a later line starts from the right point
// whether or not this one was drawn.
void TCanvas::LineTo(int X, int Y)
{
    if (FPainter) {
        ApplyPen();
        FPainter->drawLine(FPos, QPoint(X, Y));
    }
    FPos = QPoint(X, Y);
}

// Gets the painter ready for an outlined and filled figure. False means no painting is under way,
// and the caller then draws nothing.
bool TCanvas::BeginShape() const
{
    if (!FPainter)
        return false;
    ApplyPen();
    ApplyBrush();
    return true;
}

namespace {
// The canvas's rectangles leave out their right and bottom edges.
QRect CornersRect(int X1, int Y1, int X2, int Y2)
{
    // A QRect built from two points includes both of them, hence the -1: corners (0, 0) and (10,
    // 10) give a rectangle 10 wide and 10 high, covering 0 to 9.
    return QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1));
}
} // namespace

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    if (BeginShape())
        FPainter->drawRect(CornersRect(X1, Y1, X2, Y2));
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
    if (BeginShape())
        FPainter->drawEllipse(CornersRect(X1, Y1, X2, Y2));
}

void TCanvas::FillRect(int X1, int Y1, int X2, int Y2)
{
    if (FPainter)
        FPainter->fillRect(CornersRect(X1, Y1, X2, Y2), QtBrush(FBrush.get()));
}

void TCanvas::TextOut(int X, int Y, const QString &Text)
{
    if (!FPainter)
        return;
    ApplyPen();
    // drawText takes the baseline, while Y is the top of the text: with an ascent of 12, Y = 20
    // puts the baseline at 32.
    FPainter->drawText(QPoint(X, Y + FPainter->fontMetrics().ascent()), Text);
}

TPaintBox::TPaintBox(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint(QPainter &Painter) const
{
    // The canvas can draw only while OnPaint runs. The painter lives on the stack of the widget's
    // paintEvent, so the scope guard takes the pointer away on every way out, including an
    // exception.
    FCanvas->SetPainter(&Painter);
    auto done = qScopeGuard([this] { FCanvas->SetPainter(nullptr); });
    TNotifyEvent::Call(OnPaint, const_cast<TPaintBox *>(this));
}

QWidget *TPaintBox::CreatePeerWidget(QWidget *ParentWidget)
{
    return new TPaintedWidget<TPaintBox>(this, ParentWidget);
}

// ------------------------------------------------------------------ TRichEdit

TRichEdit::TRichEdit(TComponent *AOwner)
    : TWinControl(AOwner), FLines(new TControlStrings([this](const TStringsChange &What) { LinesChanged(What); }))
{
    SetBounds(0, 0, 185, 89);
}

TRichEdit::~TRichEdit()
{
    DestroyPeer();
    delete FLines;
}

void TRichEdit::SetPlainText(bool v)
{
    FPlainText = v;
    if (FPeer)
        UpdatePeer();
}

void TRichEdit::SetReadOnly(bool v)
{
    FReadOnly = v;
    if (FPeer)
        UpdatePeer();
}

void TRichEdit::SetWordWrap(bool v)
{
    FWordWrap = v;
    if (FPeer)
        UpdatePeer();
}

// Carries a change made by code into the editor. A change that comes from the user's typing
// arrives with the guard set and is skipped, as the editor shows it already.
void TRichEdit::LinesChanged(const TStringsChange &What)
{
    if (!FPeer || UpdatingPeer())
        return;
    // Without this guard the edit below would emit textChanged, which would write the text back
    // into FLines and raise OnChange.
    PeerUpdateGuard guard(this);
    if (!StaysPlain(What) || !ShowLineChange(static_cast<QTextEdit *>(FPeer.data())->document(), *FLines, What))
        UpdatePeer();
}

bool TRichEdit::StaysPlain(const TStringsChange &What) const
{
    if (FPlainText)
        return true;
    // Whether the text reads as rich text is judged by its first line, when that has
    // something on it and no mark-up: a change below it keeps it plain.
    const QString first = FLines->Count() > 0 ? FLines->Strings(0) : QString();
    return !FShownRich && !first.trimmed().isEmpty() && !first.contains(QLatin1Char('<')) &&
           !first.contains(QLatin1Char('&')) && What.Index > 0 &&
           (What.Kind != TStringsChange::scExchanged || What.Index2 > 0);
}

QWidget *TRichEdit::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *edit = new QTextEdit(ParentWidget);
    QObject::connect(edit, &QTextEdit::textChanged, this, [this, edit] {
        if (UpdatingPeer())
            return;
        FromPeer([&] {
            {
                PeerUpdateGuard guard(this);
                // With PlainText off the lines receive Qt's HTML even if the text was shown as
                // plain. That first line contains a '<', so the next change made by code fails
                // StaysPlain and reloads the whole text.
                FLines->SetText(FPlainText ? edit->toPlainText() : edit->toHtml());
            }
            TNotifyEvent::Call(OnChange, this);
        });
    });
    return edit;
}

void TRichEdit::UpdatePeer()
{
    TWinControl::UpdatePeer();
    auto *edit = static_cast<QTextEdit *>(FPeer.data());
    PeerUpdateGuard guard(this);
    const QString text = FLines->ToStringList().join(QLatin1Char('\n'));
    // Remembered for StaysPlain: once the text is shown as rich, single lines can no longer be
    // patched into the document.
    FShownRich = !FPlainText && Qt::mightBeRichText(text);
    if (FShownRich)
        edit->setHtml(text);
    else
        edit->setPlainText(text);
    edit->setAcceptRichText(!FPlainText);
    edit->setReadOnly(FReadOnly);
    edit->setLineWrapMode(FWordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

// ------------------------------------------------------------------ tool bar

TToolButton::TToolButton(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 23, 22);
}

void TToolButton::Paint(QPainter &Painter) const
{
    if (FStyle == tbsSeparator || FStyle == tbsDivider) {
        // A divider is a separator with a line: at 23 by 22 it runs at x = 11 from y = 2 to y =
        // 19, leaving two rows free at each end. A plain separator draws nothing.
        if (FStyle == tbsDivider)
            Painter.drawLine(Width() / 2, 2, Width() / 2, Height() - 3);
        return;
    }
    Painter.drawText(QRect(0, 0, Width(), Height()), Qt::AlignCenter, FCaption);
}

QWidget *TToolButton::CreatePeerWidget(QWidget *ParentWidget)
{
    return new TPaintedWidget<TToolButton>(this, ParentWidget);
}

TToolBar::TToolBar(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

int TToolBar::ButtonCount() const
{
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        n += dynamic_cast<TToolButton *>(Controls(i)) ? 1 : 0;
    return n;
}

TToolButton *TToolBar::Buttons(int Index) const
{
    // Index is counted down only at tool buttons, because the test of b comes first; other
    // controls on the bar are passed over. For index 1 the first button lowers it to 0 and the
    // second is returned. A negative or too large index gives null.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto *b = dynamic_cast<TToolButton *>(Controls(i)); b && Index-- == 0)
            return b;
    return nullptr;
}

// ------------------------------------------------------------------ stand-ins

TAnimate::TAnimate(TComponent *AOwner) : TWinControl(AOwner), FTimer(new QTimer)
{
    SetBounds(0, 0, 100, 80);
    FTimer->setSingleShot(true);
    QObject::connect(FTimer, &QTimer::timeout, [this] { NextFrame(); });
}

TAnimate::~TAnimate() { delete FTimer; }

// Reads the whole file into memory, one image and one delay per frame. A missing or unreadable
// file leaves no frames, and ShowFrame(0) then clears the picture.
void TAnimate::LoadFrames()
{
    FFrames.clear();
    FDelays.clear();
    if (!FFileName.isEmpty() && QFileInfo(FFileName).isFile()) {
        QMovie movie(FFileName);
        movie.setCacheMode(QMovie::CacheAll);
        for (bool more = movie.jumpToFrame(0); more; more = movie.jumpToNextFrame()) {
            FFrames << movie.currentImage();
            // The floor of 10 ms keeps a file with zero delays from firing the timer without
            // pause.
            FDelays << qMax(10, movie.nextFrameDelay());
            // QMovie reports 0 frames when the format cannot tell; the loop then ends at the first
            // jump that fails.
            if (movie.frameCount() > 0 && FFrames.size() >= movie.frameCount())
                break;
        }
    }
    ShowFrame(FFrames.isEmpty() ? 0 : qMin(FStartFrame, int(FFrames.size())));
}

void TAnimate::SetFileName(const QString &v)
{
    if (v == FFileName)
        return;
    // Stopped first, so the timer cannot step through frames of the old file while the new ones
    // load.
    Stop();
    FFileName = v;
    if (!ComponentState().Contains(csLoading))
        LoadFrames();
}

// Stop frame 0 means up to the end, and one past the end is cut: with 10 frames, both 0 and 20
// give 10.
int TAnimate::LastFrame() const { return FStopFrame > 0 ? qMin(FStopFrame, FrameCount()) : FrameCount(); }

void TAnimate::SetStartFrame(int v)
{
    FStartFrame = qMax(1, v);
    if (!FActive && FrameCount() > 0)
        ShowFrame(qMin(FStartFrame, FrameCount()));
}

void TAnimate::SetStopFrame(int v) { FStopFrame = qMax(0, v); }

void TAnimate::SetActive(bool v)
{
    // Loaded starts it; a designed animation keeps the value and plays nothing.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) {
        FActive = v;
        if (!ComponentState().Contains(csLoading))
            FTimer->stop();
        return;
    }
    if (v)
        Play(FStartFrame, FStopFrame, FRepetitions);
    else
        Stop();
}

void TAnimate::Loaded()
{
    TWinControl::Loaded();
    const bool active = std::exchange(FActive, false);
    LoadFrames();
    if (ComponentState().Contains(csDesigning))
        FActive = active;
    else if (active)
        SetActive(true);
}

// Frames count from 1. The arguments overwrite the properties, with the start cut to the file:
// starting at 5 in a file of three frames sets StartFrame to 3. With no frames it gives up without
// raising OnStart.
void TAnimate::Play(int FromFrame, int ToFrame, int Count)
{
    if (FrameCount() == 0) {
        FActive = false;
        return;
    }
    FStartFrame = qBound(1, FromFrame, FrameCount());
    FStopFrame = qMax(0, ToFrame);
    FRepetitions = Count;
    FPlayed = 0;
    FActive = true;
    ShowFrame(FStartFrame);
    TNotifyEvent::Call(OnStart, this);
    // Delays are stored from 0 and frames counted from 1, hence the -1; a frame without a stored
    // delay gets 100 ms.
    FTimer->start(FDelays.value(FCurrent - 1, 100));
}

void TAnimate::Stop()
{
    FTimer->stop();
    // The exchange makes OnStop fire once per run: stopping an idle animation raises nothing.
    if (!std::exchange(FActive, false))
        return;
    TNotifyEvent::Call(OnStop, this);
}

void TAnimate::NextFrame()
{
    // An OnStart handler may call Stop, yet Play starts the timer after the handler returns; that
    // stray tick ends here.
    if (!FActive)
        return;
    if (FCurrent >= LastFrame()) {
        // Repetitions 0 never reaches the count, so it loops until stopped. With 2 repetitions of
        // frames 1 to 3 it shows 1 2 3 1 2 3, and at the second 3 FPlayed becomes 2 and it stops
        // with that frame still showing.
        if (FRepetitions > 0 && ++FPlayed >= FRepetitions) {
            Stop();
            return;
        }
        ShowFrame(FStartFrame);
    } else {
        ShowFrame(FCurrent + 1);
    }
    FTimer->start(FDelays.value(FCurrent - 1, 100));
}

// The frame number is kept even without a label, so UpdatePeer can show the right picture once a
// peer exists. A number outside the loaded frames clears the label.
void TAnimate::ShowFrame(int Frame)
{
    FCurrent = Frame;
    if (auto *label = qobject_cast<QLabel *>(Peer()))
        label->setPixmap(Frame > 0 && Frame <= FFrames.size() ? QPixmap::fromImage(FFrames.at(Frame - 1)) : QPixmap());
}

QWidget *TAnimate::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *label = new QLabel(ParentWidget);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void TAnimate::UpdatePeer()
{
    TWinControl::UpdatePeer();
    ShowFrame(FCurrent);
}

TOleContainer::TOleContainer(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 121, 121);
}

QString OleUnavailableText(bool Control)
{
    return Control ? UserLanguageText("Элемент ActiveX\nв Linux недоступен", "Елемент ActiveX\nу Linux недоступний",
                                      "ActiveX control\nnot available on Linux")
                   : UserLanguageText("Объект OLE\nв Linux недоступен", "Об'єкт OLE\nу Linux недоступний",
                                      "OLE object\nnot available on Linux");
}

namespace {
QWidget *OleFrame(const QString &Text, QWidget *ParentWidget)
{
    auto *frame = new QLabel(Text, ParentWidget);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setAlignment(Qt::AlignCenter);
    frame->setWordWrap(true);
    frame->setStyleSheet(QStringLiteral("QLabel { color: #555; background: #f4f4f4; }"));
    return frame;
}
} // namespace

QWidget *TOleContainer::CreatePeerWidget(QWidget *ParentWidget) { return OleFrame(OleUnavailableText(false), ParentWidget); }

QWidget *TOleControl::CreatePeerWidget(QWidget *ParentWidget) { return OleFrame(OleUnavailableText(true), ParentWidget); }

// Returns false after the notice, since nothing is ever inserted.
bool TOleContainer::InsertObjectDialog()
{
    ShowMessage(UserLanguageText("Встраиваемые объекты не установлены.", "Вбудовувані об'єкти не встановлено.",
                                 "No embeddable objects are installed."));
    return false;
}

TMediaPlayer::TMediaPlayer(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 253, 30);
}

TMediaPlayer::~TMediaPlayer() { Close(); }

// Loads the file but does not start it. The player, sound output and video widget are made on the
// first call and kept until Close; a later call only changes the source.
void TMediaPlayer::Open()
{
    if (!QFileInfo(FFileName).isFile())
        throw EInOutError(QStringLiteral("Файл %1 не найден").arg(FFileName), 2);
    if (!FPlayer) {
        // Qt's FFmpeg back end, unless the user chose one: the GStreamer one crashes where
        // its plug-ins are missing.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        // The variable above must be set before this, because Qt picks its media back end when
        // multimedia is first used.
        FPlayer = std::make_unique<QMediaPlayer>();
        // Without a sound device the file still plays, silently (an output on none crashes
        // Qt's back ends).
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            FAudio = std::make_unique<QAudioOutput>();
            FPlayer->setAudioOutput(FAudio.get());
        }
        FVideo = new QVideoWidget;
        FVideo->setWindowTitle(QFileInfo(FFileName).fileName());
        FPlayer->setVideoOutput(FVideo.data());
        // The video widget is the context object, so this connection ends when the widget is
        // destroyed.
        QObject::connect(FPlayer.get(), &QMediaPlayer::hasVideoChanged, FVideo.data(), [this] { PlaceVideo(); });
        QObject::connect(FPlayer.get(), &QMediaPlayer::playbackStateChanged, [this] { TNotifyEvent::Call(OnNotify, this); });
    }
    // The path is made absolute because a relative one would give a URL without a full location.
    FPlayer->setSource(QUrl::fromLocalFile(QFileInfo(FFileName).absoluteFilePath()));
}

void TMediaPlayer::SetDisplay(TWinControl *Value)
{
    SetComponentReference(this, FDisplay, Value);
    PlaceVideo();
}

void TMediaPlayer::Notification(TComponent *AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDisplay) {
        FDisplay = nullptr;
        // The video widget may be a child of the display's peer and would be destroyed with it, so
        // it is taken out and hidden while the display is being removed.
        if (FVideo && FVideo->parentWidget()) {
            FVideo->hide();
            FVideo->setParent(nullptr);
        }
    }
}

QWidget *TMediaPlayer::VideoWidget() const { return FVideo.data(); }

// Over the whole of Display when there is one, else a window of its own once the file
// turns out to have pictures.
void TMediaPlayer::PlaceVideo()
{
    if (!FVideo)
        return;
    QWidget *display = FDisplay ? FDisplay->Peer() : nullptr;
    if (display) {
        if (FVideo->parentWidget() != display)
            FVideo->setParent(display);
        FVideo->setGeometry(display->rect());
        // Changing a widget's parent hides it, so it has to be shown again even if it was visible
        // before.
        FVideo->show();
    } else {
        if (FVideo->parentWidget())
            FVideo->setParent(nullptr);
        // A sound file has no pictures, so no empty window opens for it.
        if (FPlayer && FPlayer->hasVideo()) {
            FVideo->resize(320, 240);
            FVideo->show();
        } else {
            FVideo->hide();
        }
    }
}

void TMediaPlayer::Close()
{
    // The player goes first, because it still refers to the sound output and the video widget
    // deleted after it.
    FPlayer.reset();
    FAudio.reset();
    delete FVideo.data();
}

void TMediaPlayer::CheckOpen() const
{
    if (!FPlayer)
        throw EInOutError(QStringLiteral("Проигрыватель не открыт"), 103);
}

void TMediaPlayer::Play()
{
    CheckOpen();
    FPlayer->play();
}

void TMediaPlayer::Pause()
{
    CheckOpen();
    FPlayer->pause();
}

void TMediaPlayer::Stop()
{
    CheckOpen();
    FPlayer->pause();  // stays where it is, as the class library's player does
}

void TMediaPlayer::Rewind()
{
    CheckOpen();
    FPlayer->setPosition(0);
}

// In milliseconds. Reading the position or length of a closed player gives 0, while setting the
// position throws through CheckOpen.
int TMediaPlayer::Position() const { return FPlayer ? int(FPlayer->position()) : 0; }

void TMediaPlayer::SetPosition(int Value)
{
    CheckOpen();
    FPlayer->setPosition(qMax(0, Value));
}

int TMediaPlayer::Length() const { return FPlayer ? int(FPlayer->duration()) : 0; }

// Stop only pauses, so after it the mode is mpPaused; mpStopped is what a newly loaded file or one
// played to its end gives. mpOpen lasts while the media is still loading.
TMPModes TMediaPlayer::Mode() const
{
    if (!FPlayer)
        return mpNotReady;
    switch (FPlayer->playbackState()) {
    case QMediaPlayer::PlayingState: return mpPlaying;
    case QMediaPlayer::PausedState: return mpPaused;
    case QMediaPlayer::StoppedState: break;
    }
    return FPlayer->mediaStatus() == QMediaPlayer::LoadingMedia ? mpOpen : mpStopped;
}

void TMediaPlayer::Loaded()
{
    TWinControl::Loaded();
    if (FAutoOpen && !ComponentState().Contains(csDesigning))
        Open();
}

QWidget *TMediaPlayer::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *bar = new QWidget(ParentWidget);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    const struct {
        const char *Name;
        QStyle::StandardPixmap Icon;
        const char *Tip;
        void (TMediaPlayer::*Action)();
    } buttons[] = {
        {"btPlay", QStyle::SP_MediaPlay, "Воспроизвести", &TMediaPlayer::Play},
        {"btPause", QStyle::SP_MediaPause, "Пауза", &TMediaPlayer::Pause},
        {"btStop", QStyle::SP_MediaStop, "Стоп", &TMediaPlayer::Stop},
        {"btPrev", QStyle::SP_MediaSkipBackward, "В начало", &TMediaPlayer::Rewind},
        {"btEject", QStyle::SP_DialogCloseButton, "Закрыть", &TMediaPlayer::Close},
    };
    for (const auto &b : buttons) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(b.Name));
        button->setIcon(bar->style()->standardIcon(b.Icon));
        button->setToolTip(QString::fromUtf8(b.Tip));
        button->setAutoRaise(false);
        // The action is copied into the lambda because the button table is local and gone by the
        // time of a click.
        QObject::connect(button, &QToolButton::clicked, bar, [this, action = b.Action] {
            FromPeer([&] {
                // The first press opens the file, so Play, Pause, Stop and Rewind pass CheckOpen
                // without a separate Open. Close is left out, since it would open the file only to
                // shut it again.
                if (!FPlayer && action != &TMediaPlayer::Close)
                    Open();
                (this->*action)();
            });
        });
        row->addWidget(button);
    }
    row->addStretch();
    return bar;
}

} // namespace vel
