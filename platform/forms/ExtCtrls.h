/*
 * Declares four kinds of control that keep their settings in private fields, apart from the Qt
 * widget that shows them. Property getters read those fields directly, so they answer the same
 * with or without a widget. The widget side goes through two overrides, CreatePeerWidget to make
 * it and UpdatePeer to bring it in line with the fields. Panel, bevel and image also declare a
 * const Paint, which draws from the fields without changing them; the splitter instead overrides
 * PeerEvent to see its widget's events.
 */
#pragma once
// Panels, bevels, images and splitters.
#include "platform/forms/Controls.h"

namespace vel {

VEL_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
VEL_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
VEL_ENUM(TBevelStyle, bsLowered, bsRaised)
VEL_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)

// Paints a bevel edge the classic way: light on the raised side, shadow on the other.
void DrawBevelFrame(class QPainter &Painter, const QRect &Rect, bool Raised, int Width = 1);

class TCustomPanel : public TCustomControl {
    VEL_CLASS(TCustomPanel, TCustomControl)

public:
    explicit TCustomPanel(TComponent *AOwner);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    // Paints the panel onto its widget (background, bevels, caption).
    void Paint(QPainter &Painter) const;

protected:
    // The painted caption is also the widget's accessible name (screen readers, tests).
    void UpdatePeer() override;
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    QRect AlignRect() const override;
    void Changed();

private:
    TAlignment FAlignment = taCenter;
    // The inner and outer cuts are chosen separately but share the single FBevelWidth, so one edge
    // cannot be given a different width from the other.
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
};

// Adds only a constructor and its own class identity; state, painting and peer handling all come
// from TCustomPanel.
class TPanel : public TCustomPanel {
    VEL_CLASS(TPanel, TCustomPanel)
public:
    explicit TPanel(TComponent *AOwner) : TCustomPanel(AOwner) {}
};

class TBevel : public TGraphicControl {
    VEL_CLASS(TBevel, TGraphicControl)

public:
    explicit TBevel(TComponent *AOwner);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape v);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle v);
    void Paint(QPainter &Painter) const;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

class TImage : public TGraphicControl {
    VEL_CLASS(TImage, TGraphicControl)

public:
    explicit TImage(TComponent *AOwner);
    ~TImage() override;
    TPicture *Picture() const { return FPicture; }
    // Copies through Assign into the picture object already held and does not keep the pointer v,
    // so Picture() returns the same object before and after the call.
    void SetPicture(TPicture *v) { FPicture->Assign(v); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool Center() const { return FCenter; }
    void SetCenter(bool v);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    void Paint(QPainter &Painter) const;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    void PictureChanged();
    // Has no initializer, so the constructor must set it before SetPicture calls through it.
    TPicture *FPicture;
    bool FAutoSize = false, FCenter = false, FStretch = false, FProportional = false, FTransparent = false;
};

class TSplitter : public TGraphicControl {
    VEL_CLASS(TSplitter, TGraphicControl)

public:
    explicit TSplitter(TComponent *AOwner);
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool v);
    int MinSize() const { return FMinSize; }
    // Raises anything below 1 to 1: 0 and -5 both store 1, while 45 is stored as given. Only the
    // limit changes here; no control is resized by the call.
    void SetMinSize(int v) { FMinSize = qMax(1, v); }
    TResizeStyle ResizeStyle() const { return FResizeStyle; }
    // Just stores the choice, with no widget refresh.
    void SetResizeStyle(TResizeStyle v) { FResizeStyle = v; }
    TMethod OnMoved;
    // The control this splitter resizes: the one aligned against it on its side.
    TControl *ResizeControl() const;
    // Moves the splitter by Delta pixels, resizing ResizeControl (bounded by MinSize).
    void MoveBy(int Delta);

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    bool PeerEvent(QEvent *Event) override;

private:
    bool FBeveled = false;
    // The starting value already lies in the range SetMinSize keeps, 1 or more.
    int FMinSize = 30;
    TResizeStyle FResizeStyle = rsPattern;
    bool FDragging = false;
    int FDragStart = 0;
};

} // namespace vel
