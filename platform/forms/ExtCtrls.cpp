// Panels, bevels, images and splitters.
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/PaintedWidget.h"
#include "platform/forms/PublishControl.h"
#include <QMouseEvent>
#include <QPainter>

namespace vel {

// Publishes the properties of panels, bevels, images and splitters, then implements how they paint
// and react. Setters store a value and repaint the Qt peer if there is one, so properties can be
// set before any widget exists; UpdatePeer brings an existing peer up to date. Panels, bevels and
// images draw themselves in Paint, with a painted widget as their peer. A splitter has a plain
// widget instead and turns mouse drags in PeerEvent into new sizes for the control beside it.
VEL_PUBLISHED(TCustomPanel) {}

VEL_PUBLISHED(TPanel)
{
    PublishControl(p, "Align");
    p.Property("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Default(taCenter);
    PublishControl(p, "Anchors");
    p.Property("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone);
    p.Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised);
    p.Property("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1);
    p.Property("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth).Default(0);
    p.Property("BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle).Type(TypeInfoBorderStyle()).Default(bsNone);
    PublishControl(p, "Caption Color Enabled Font ParentColor ParentFont ParentShowHint PopupMenu ShowHint TabOrder "
                      "TabStop Visible OnClick OnDblClick OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnResize");
}

VEL_PUBLISHED(TBevel)
{
    PublishControl(p, "Align Anchors ParentShowHint");
    p.Property("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
    PublishControl(p, "ShowHint");
    p.Property("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
    PublishControl(p, "Visible");
}

VEL_PUBLISHED(TImage)
{
    PublishControl(p, "Align Anchors");
    p.Property("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false);
    p.Property("Center", &TImage::Center, &TImage::SetCenter).Default(false);
    PublishControl(p, "ParentShowHint");
    p.Property("Picture", &TImage::Picture, &TImage::SetPicture);
    PublishControl(p, "PopupMenu");
    p.Property("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false);
    PublishControl(p, "ShowHint");
    p.Property("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
    p.Property("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
    PublishControl(p, "Visible OnClick OnDblClick OnMouseDown OnMouseMove OnMouseUp");
}

VEL_PUBLISHED(TSplitter)
{
    PublishControl(p, "Align");
    // This default and the next repeat what the TSplitter constructor sets, crHSplit and alLeft;
    // the two places must change together.
    p.Redefine("Cursor").Default(crHSplit);
    p.Redefine("Align").Default(alLeft);
    p.Property("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled).Default(false);
    PublishControl(p, "Color");
    p.Property("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30);
    PublishControl(p, "ParentColor");
    p.Property("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle).Default(rsPattern);
    PublishControl(p, "Visible");
    p.Event<TNotifyEvent>("OnMoved", &TSplitter::OnMoved);
}

// Draws rings of one pixel from the outside in, light at the top and left when raised, dark there
// when lowered. It stops early when no room is left: a 4 by 4 rectangle with Width 3 gets rings of
// 4 and 2 pixels, and no third.
void DrawBevelFrame(QPainter &Painter, const QRect &Rect, bool Raised, int Width)
{
    const QColor light = ColorToQColor(clBtnHighlight), shadow = ColorToQColor(clBtnShadow);
    QRect r = Rect;
    for (int i = 0; i < Width && r.width() > 1 && r.height() > 1; ++i) {
        Painter.setPen(Raised ? light : shadow);
        Painter.drawLine(r.topLeft(), r.topRight());
        Painter.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, so the bottom and right colour takes the two corners the lines share.
        Painter.setPen(Raised ? shadow : light);
        Painter.drawLine(r.bottomLeft(), r.bottomRight());
        Painter.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    }
}


// ------------------------------------------------------------------ TCustomPanel

TCustomPanel::TCustomPanel(TComponent *AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::Changed()
{
    if (FPeer)
        FPeer->update();
    // Borders and bevels change AlignRect, so the controls inside are aligned again, with or
    // without a peer.
    AlignControls();
}

void TCustomPanel::SetAlignment(TAlignment v) { FAlignment = v; Changed(); }
void TCustomPanel::SetBevelInner(TBevelCut v) { FBevelInner = v; Changed(); }
void TCustomPanel::SetBevelOuter(TBevelCut v) { FBevelOuter = v; Changed(); }
// At least 1, so a bevel cannot be hidden by its width; bvNone does that.
void TCustomPanel::SetBevelWidth(int v) { FBevelWidth = qMax(1, v); Changed(); }
void TCustomPanel::SetBorderWidth(int v) { FBorderWidth = qMax(0, v); Changed(); }
// Every style but bsNone is stored as bsSingle, so the painting and AlignRect need to test for
// just one value.
void TCustomPanel::SetBorderStyle(TBorderStyle v) { FBorderStyle = v == bsNone ? bsNone : bsSingle; Changed(); }

// The room left for aligned controls inside the frame that Paint draws. With BorderWidth 2, a
// raised outer bevel of width 1, no inner bevel and no border, the inset is 2 + 1 = 3 on each
// side; an inner bevel and a single border make it 5. A change to the frame in Paint needs the
// same change here.
QRect TCustomPanel::AlignRect() const
{
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone)
        inset += FBevelWidth;
    if (FBevelInner != bvNone)
        inset += FBevelWidth;
    if (FBorderStyle == bsSingle)
        inset += 1;
    return ClientRect().adjusted(inset, inset, -inset, -inset);
}

void TCustomPanel::Paint(QPainter &Painter) const
{
    // The rectangle shrinks as each layer is drawn: border line, outer bevel, the gap of
    // BorderWidth, then inner bevel. The order of the steps is therefore the order from the edge
    // inwards.
    QRect r(0, 0, Width(), Height());
    Painter.fillRect(r, ColorToQColor(Color()));
    if (FBorderStyle == bsSingle) {
        Painter.setPen(ColorToQColor(clWindowFrame));
        // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's size to
        // the right and below, hence the reduction by 1.
        Painter.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    if (FBevelOuter != bvNone) {
        DrawBevelFrame(Painter, r.adjusted(0, 0, -1, -1), FBevelOuter == bvRaised, FBevelWidth);
        r.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
    }
    r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    if (FBevelInner != bvNone)
        DrawBevelFrame(Painter, r.adjusted(0, 0, -1, -1), FBevelInner == bvRaised, FBevelWidth);
    if (!Caption().isEmpty()) {
        Painter.setFont(Font()->ToQFont());
        Painter.setPen(ColorToQColor(Font()->Color()));
        // Anything other than centred or right-justified is drawn at the left; vertically the
        // caption is always centred.
        const Qt::Alignment h = FAlignment == taCenter ? Qt::AlignHCenter
                                : FAlignment == taRightJustify ? Qt::AlignRight
                                                               : Qt::AlignLeft;
        Painter.drawText(r, int(h | Qt::AlignVCenter), Caption());
    }
}

void TCustomPanel::UpdatePeer()
{
    TCustomControl::UpdatePeer();
    if (!Peer())
        return;
    // Qt announces every new name to assistive technology, building the widget's record
    // for it; a panel without a caption (most of them) has nothing to announce.
    if (Peer()->accessibleName() != Caption())
        Peer()->setAccessibleName(Caption());
    // The panel paints its caption and colours itself: Qt repaints it only for changes of
    // the widget's own palette or font, which a new caption is not.
    Peer()->update();
}

QWidget *TCustomPanel::CreatePeerWidget(QWidget *ParentWidget)
{
    return new TPaintedWidget<TCustomPanel>(this, ParentWidget);
}

// ------------------------------------------------------------------ TBevel

TBevel::TBevel(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v)
{
    // Unlike a panel's setters this one only repaints: the shape affects no alignment.
    FShape = v;
    if (FPeer)
        FPeer->update();
}

void TBevel::SetStyle(TBevelStyle v)
{
    FStyle = v;
    if (FPeer)
        FPeer->update();
}

void TBevel::Paint(QPainter &Painter) const
{
    const QColor light = ColorToQColor(clBtnHighlight), shadow = ColorToQColor(clBtnShadow);
    // The first colour goes on the upper or left line and the second on the one beside it, so
    // swapping them turns a groove into a ridge.
    const QColor first = FStyle == bsLowered ? shadow : light, second = FStyle == bsLowered ? light : shadow;
    // These are the last column and row inside the control, not its size.
    const int w = Width() - 1, h = Height() - 1;
    switch (FShape) {
    case bsBox:
        DrawBevelFrame(Painter, QRect(0, 0, Width(), Height()), FStyle == bsRaised);
        break;
    case bsFrame:
        Painter.setPen(first);
        // Two outlines shifted by one pixel form the etched frame. At 50 by 50, w is 49: the first
        // covers pixels 0 to 48 and the second 1 to 49, so both stay inside the control.
        Painter.drawRect(0, 0, w - 1, h - 1);
        Painter.setPen(second);
        Painter.drawRect(1, 1, w - 1, h - 1);
        break;
    case bsTopLine:
        Painter.setPen(first);
        Painter.drawLine(0, 0, w, 0);
        Painter.setPen(second);
        Painter.drawLine(0, 1, w, 1);
        break;
    case bsBottomLine:
        Painter.setPen(first);
        // The pair takes the last two rows, 48 and 49 for a height of 50.
        Painter.drawLine(0, h - 1, w, h - 1);
        Painter.setPen(second);
        Painter.drawLine(0, h, w, h);
        break;
    case bsLeftLine:
        Painter.setPen(first);
        Painter.drawLine(0, 0, 0, h);
        Painter.setPen(second);
        Painter.drawLine(1, 0, 1, h);
        break;
    case bsRightLine:
        Painter.setPen(first);
        Painter.drawLine(w - 1, 0, w - 1, h);
        Painter.setPen(second);
        Painter.drawLine(w, 0, w, h);
        break;
    // A spacer only takes up room and draws nothing.
    case bsSpacer:
        break;
    }
}

QWidget *TBevel::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *w = new TPaintedWidget<TBevel>(this, ParentWidget);
    // The mouse goes to whatever lies beneath, so a bevel placed over other controls as a frame
    // does not keep clicks from them.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

void TBevel::UpdatePeer()
{
    TGraphicControl::UpdatePeer();
    // Needs an existing peer after the base update, while the setters may run without one.
    FPeer->update();
}

// ------------------------------------------------------------------ TImage

TImage::TImage(TComponent *AOwner) : TGraphicControl(AOwner), FPicture(new TPicture)
{
    SetBounds(0, 0, 105, 105);
    // Lets a change inside the picture itself, not just through the image's setters, resize and
    // repaint the control. The function holds `this`, which is sound because the image owns the
    // picture and deletes it.
    FPicture->OnChange = [this] { PictureChanged(); };
}

TImage::~TImage()
{
    // The peer goes first, because painting it reads FPicture.
    DestroyPeer();
    delete FPicture;
}

void TImage::PictureChanged()
{
    // An empty picture keeps the present size instead of shrinking the control to nothing, and
    // while loading the bounds being read are left alone.
    if (FAutoSize && !FPicture->Empty() && !IsLoading())
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
    if (FPeer)
        FPeer->update();
}

// Turning this on fits the control to its picture at once; turning it off leaves the size as it
// is.
void TImage::SetAutoSize(bool v) { FAutoSize = v; PictureChanged(); }
void TImage::SetCenter(bool v) { FCenter = v; PictureChanged(); }
void TImage::SetStretch(bool v) { FStretch = v; PictureChanged(); }
void TImage::SetProportional(bool v) { FProportional = v; PictureChanged(); }
void TImage::SetTransparent(bool v) { FTransparent = v; PictureChanged(); }

void TImage::Paint(QPainter &Painter) const
{
    const QImage image = FPicture->Image();
    if (image.isNull())
        return;
    QRect target(0, 0, image.width(), image.height());
    // Stretching fills the control, or with Proportional the largest size of the same shape that
    // fits. An image of 200 by 100 in a control of 105 by 105 is drawn at 105 by 105, or at 105 by
    // 52 when proportional. Smaller images are enlarged in the same way.
    if (FStretch) {
        QSize size(Width(), Height());
        if (FProportional)
            size = image.size().scaled(size, Qt::KeepAspectRatio);
        target.setSize(size);
    }
    // Done after scaling, so a proportional image sits in the middle of the room it leaves. One
    // larger than the control gets a negative origin and shows its middle part: 200 pixels wide in
    // 105, it starts at x = -47.
    if (FCenter)
        target.moveCenter(QPoint(Width() / 2, Height() / 2));
    Painter.drawImage(target, image);
}

QWidget *TImage::CreatePeerWidget(QWidget *ParentWidget)
{
    return new TPaintedWidget<TImage>(this, ParentWidget);
}

void TImage::UpdatePeer()
{
    TGraphicControl::UpdatePeer();
    FPeer->update();
}

// ------------------------------------------------------------------ TSplitter

TSplitter::TSplitter(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 3, 100);
    SetAlign(alLeft);
    SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool v)
{
    FBeveled = v;
    if (FPeer)
        FPeer->update();
}

// Finds the control a drag resizes: a visible sibling with the same alignment whose edge touches
// the splitter on the side it is aligned to. A left-aligned splitter at Left 120 matches a
// left-aligned control with Left 0 and Width 120. The edges must meet exactly; the first match
// wins, and without a parent or a match the result is null.
TControl *TSplitter::ResizeControl() const
{
    if (!Parent())
        return nullptr;
    for (TControl *c : Parent()->ControlList()) {
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        const bool against = (Align() == alLeft && c->Left() + c->Width() == Left()) ||
                             (Align() == alRight && c->Left() == Left() + Width()) ||
                             (Align() == alTop && c->Top() + c->Height() == Top()) ||
                             (Align() == alBottom && c->Top() == Top() + Height());
        if (against)
            return c;
    }
    return nullptr;
}

// Positive values move right or down. Controls aligned left or top grow by that, those aligned
// right or bottom shrink, as they lie on the far side: a right-aligned one of width 100 moved by
// 20 becomes 80. FMinSize is the lower limit, so with 30 a move by 90 stops at 30.
void TSplitter::MoveBy(int Delta)
{
    TControl *c = ResizeControl();
    if (!c || Delta == 0)
        return;
    switch (Align()) {
    case alLeft: c->SetWidth(qMax(FMinSize, c->Width() + Delta)); break;
    case alRight: c->SetWidth(qMax(FMinSize, c->Width() - Delta)); break;
    case alTop: c->SetHeight(qMax(FMinSize, c->Height() + Delta)); break;
    case alBottom: c->SetHeight(qMax(FMinSize, c->Height() - Delta)); break;
    default: return;
    }
    // Called for each step of a drag, not once at its end, and also when FMinSize held the size
    // unchanged.
    TNotifyEvent::Call(OnMoved, this);
}

QWidget *TSplitter::CreatePeerWidget(QWidget *ParentWidget)
{
    return new QWidget(ParentWidget);
}

void TSplitter::UpdatePeer()
{
    TGraphicControl::UpdatePeer();
    const bool vertical = Align() == alTop || Align() == alBottom;
    FPeer->setCursor(vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    // The peer is a plain widget without a Paint of ours, so its background is what makes it
    // visible.
    FPeer->setAutoFillBackground(true);
}

bool TSplitter::PeerEvent(QEvent *Event)
{
    const bool vertical = Align() == alTop || Align() == alBottom;
    auto along = [vertical](QMouseEvent *e) {
        // Measured in the window and not in the splitter, which itself moves as its neighbour is
        // resized; a local position would shift under the pointer.
        const QPointF p = e->scenePosition();
        return int(vertical ? p.y() : p.x());
    };
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        FDragging = true;
        FDragStart = along(static_cast<QMouseEvent *>(Event));
        break;
    case QEvent::MouseMove:
        if (FDragging) {
            const int now = along(static_cast<QMouseEvent *>(Event));
            // Passes only the distance since the last event, then starts from there: pressed at
            // 120 and moved to 125 and 123, it moves by 5 and then by -2.
            MoveBy(now - FDragStart);
            FDragStart = now;
            // A move that drags is consumed here, while presses, releases and other moves go on to
            // the base class.
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        FDragging = false;
        break;
    default:
        break;
    }
    return TGraphicControl::PeerEvent(Event);
}

} // namespace vel
