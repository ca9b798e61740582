#pragma once
#include <QImage>
#include <memory>
#include <QPointer>

class QAudioOutput;
class QMediaPlayer;
class QRadioButton;
class QTimer;
class QVideoWidget;
// Controls of the form designer's standard pages that the system's own forms had not
// needed: a radio group, a shape, a paint box, a rich-text edit, a tool bar with its
// buttons, and the stand-ins for what Linux does not have (an AVI animation, an OLE
// container, an OLE control, a media player): those keep their properties and show an
// empty frame.
#include "platform/forms/Colors.h"
#include "platform/forms/Controls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/vcl/Events.h"
#include <QPainter>

namespace vel {

class TRadioGroup : public TCustomControl {
    VEL_CLASS(TRadioGroup, TCustomControl)
public:
    explicit TRadioGroup(TComponent *AOwner);
    ~TRadioGroup() override;
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    TStrings *Items() const { return FItems; }
    void SetItems(TStrings *v) { FItems->Assign(v); }
    // -1: none chosen; an index outside the items is taken as -1.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int v);
    int Columns() const { return FColumns; }
    void SetColumns(int v);
    TMethod OnClick;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    void ItemsChanged(const TStringsChange &What);
    // One change of the items on the shown buttons; false when they are to be made again.
    bool ShowItemChange(const TStringsChange &What);
    QRadioButton *NewButton(const QString &Text);
    void PlaceButtons();
    void CheckButton();
    QString FCaption;
    TStrings *FItems;
    QList<QPointer<QRadioButton>> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
};

VEL_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)
VEL_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)

class TBrush : public TPersistent {
    VEL_CLASS(TBrush, TPersistent)
public:
    explicit TBrush(std::function<void()> Changed = {}) : FChanged(std::move(Changed)) {}
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; Notify(); }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v) { FStyle = v; Notify(); }
    void Assign(TPersistent *Source) override;

private:
    void Notify() { if (FChanged) FChanged(); }
    std::function<void()> FChanged;
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

class TPen : public TPersistent {
    VEL_CLASS(TPen, TPersistent)
public:
    explicit TPen(std::function<void()> Changed = {}) : FChanged(std::move(Changed)) {}
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; Notify(); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = qMax(0, v); Notify(); }
    void Assign(TPersistent *Source) override;

private:
    void Notify() { if (FChanged) FChanged(); }
    std::function<void()> FChanged;
    TColor FColor = clBlack;
    int FWidth = 1;
};

class TShape : public TGraphicControl {
    VEL_CLASS(TShape, TGraphicControl)
public:
    explicit TShape(TComponent *AOwner);
    ~TShape() override;
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType v);
    TBrush *Brush() const { return FBrush; }
    void SetBrush(TBrush *v) { FBrush->Assign(v); }
    TPen *Pen() const { return FPen; }
    void SetPen(TPen *v) { FPen->Assign(v); }
    void Paint(QPainter &Painter) const;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    TShapeType FShape = stRectangle;
    TBrush *FBrush;
    TPen *FPen;
};

// What OnPaint handlers draw with: the paint box's painter while it paints.
class TCanvas : public TPersistent {
    VEL_CLASS(TCanvas, TPersistent)
public:
    TBrush *Brush() const { return FBrush.get(); }
    TPen *Pen() const { return FPen.get(); }
    // Outside a paint these draw nothing.
    void MoveTo(int X, int Y) { FPos = QPoint(X, Y); }
    void LineTo(int X, int Y);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void FillRect(int X1, int Y1, int X2, int Y2);
    void TextOut(int X, int Y, const QString &Text);
    QPainter *Painter() const { return FPainter; }
    void SetPainter(QPainter *Painter) { FPainter = Painter; }

private:
    void ApplyPen() const;
    void ApplyBrush() const;
    // A shape drawn with the pen and filled with the brush: false without a painter.
    bool BeginShape() const;
    std::unique_ptr<TBrush> FBrush = std::make_unique<TBrush>();
    std::unique_ptr<TPen> FPen = std::make_unique<TPen>();
    QPainter *FPainter = nullptr;
    QPoint FPos;
};

class TPaintBox : public TGraphicControl {
    VEL_CLASS(TPaintBox, TGraphicControl)
public:
    explicit TPaintBox(TComponent *AOwner);
    TCanvas *Canvas() const { return FCanvas.get(); }
    // Raises OnPaint with the canvas drawing through Painter.
    void Paint(QPainter &Painter) const;
    TMethod OnPaint;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;

private:
    std::unique_ptr<TCanvas> FCanvas = std::make_unique<TCanvas>();
};

// Rich text on Qt's rich-text edit: Lines hold the text; PlainText false reads rich
// text (HTML) as such.
class TRichEdit : public TWinControl {
    VEL_CLASS(TRichEdit, TWinControl)
public:
    explicit TRichEdit(TComponent *AOwner);
    ~TRichEdit() override;
    TStrings *Lines() const { return FLines; }
    void SetLines(TStrings *v) { FLines->Assign(v); }
    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    QString Text() const { return FLines->Text(); }
    TMethod OnChange;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    void LinesChanged(const TStringsChange &What);
    // The change leaves the text shown as plain text, as it was.
    bool StaysPlain(const TStringsChange &What) const;
    TStrings *FLines;
    bool FShownRich = false;
    bool FPlainText = false;
    bool FReadOnly = false;
    bool FWordWrap = true;
};

VEL_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider)

class TToolBar;

class TToolButton : public TGraphicControl {
    VEL_CLASS(TToolButton, TGraphicControl)
public:
    explicit TToolButton(TComponent *AOwner);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; Invalidate(); }
    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle v) { FStyle = v; Invalidate(); }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v) { FImageIndex = v; }
    void Paint(QPainter &Painter) const;
    TMethod OnClick;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;

private:
    QString FCaption;
    TToolButtonStyle FStyle = tbsButton;
    int FImageIndex = -1;
};

class TToolBar : public TWinControl {
    VEL_CLASS(TToolBar, TWinControl)
public:
    explicit TToolBar(TComponent *AOwner);
    int ButtonCount() const;
    TToolButton *Buttons(int Index) const;
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool v) { FShowCaptions = v; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool v) { FFlat = v; }

private:
    bool FShowCaptions = false;
    bool FFlat = false;
};

// A clip player: the frames of an animated picture file (GIF, animated PNG or WebP, MNG,
// whatever QMovie reads) from StartFrame to StopFrame (0: the last), Repetitions times
// (0: until stopped). Not playing, it shows StartFrame. Frames count from 1.
class TAnimate : public TWinControl {
    VEL_CLASS(TAnimate, TWinControl)
public:
    explicit TAnimate(TComponent *AOwner);
    ~TAnimate() override;
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &v);
    bool Active() const { return FActive; }
    void SetActive(bool v);
    int StartFrame() const { return FStartFrame; }
    void SetStartFrame(int v);
    int StopFrame() const { return FStopFrame; }
    void SetStopFrame(int v);
    int Repetitions() const { return FRepetitions; }
    void SetRepetitions(int v) { FRepetitions = v; }
    int FrameCount() const { return int(FFrames.size()); }
    // The frame shown (0 when the file has none).
    int CurrentFrame() const { return FCurrent; }
    void Play(int FromFrame, int ToFrame, int Count);
    void Stop();
    void Loaded() override;
    TMethod OnStart, OnStop;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    void LoadFrames();
    void ShowFrame(int Frame);
    void NextFrame();
    int LastFrame() const;

    QString FFileName;
    bool FActive = false;
    int FStartFrame = 1, FStopFrame = 0, FRepetitions = 0;
    QList<QImage> FFrames;
    QList<int> FDelays;  // milliseconds before the next frame
    int FCurrent = 0, FPlayed = 0;
    QTimer *FTimer;
};

// An embedded OLE object's place: there are no OLE servers here, so it never holds one.
class TOleContainer : public TWinControl {
    VEL_CLASS(TOleContainer, TWinControl)
public:
    explicit TOleContainer(TComponent *AOwner);
    bool AllowInPlace() const { return FAllowInPlace; }
    void SetAllowInPlace(bool v) { FAllowInPlace = v; }
    bool AutoActivateOnDblClick() const { return FAutoActivate; }
    void SetAutoActivateOnDblClick(bool v) { FAutoActivate = v; }
    bool HasObject() const { return false; }
    QStringList ObjectVerbs() const { return {}; }
    // The insert-object dialog: no object kinds to offer.
    bool InsertObjectDialog();

protected:
    // A frame that says OLE is not there, in the interface language.
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;

private:
    bool FAllowInPlace = true;
    bool FAutoActivate = true;
};

// The base of ActiveX controls on forms: none are installed here.
class TOleControl : public TWinControl {
    VEL_CLASS(TOleControl, TWinControl)
public:
    explicit TOleControl(TComponent *AOwner) : TWinControl(AOwner) {}
    QStringList ObjectVerbs() const { return {}; }
    void DoObjectVerb(int) {}

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
};

// What the frame of an OLE container (or, with Control, of an ActiveX control) says.
QString OleUnavailableText(bool Control);

VEL_ENUM(TMPModes, mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen)

// A sound or video file player through Qt Multimedia, with its row of buttons (play,
// pause, stop, to the start, close). Video shows in Display, else in a window of its own.
// Positions and lengths are milliseconds.
class TMediaPlayer : public TWinControl {
    VEL_CLASS(TMediaPlayer, TWinControl)
public:
    explicit TMediaPlayer(TComponent *AOwner);
    ~TMediaPlayer() override;
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &v) { FFileName = v; }
    bool AutoOpen() const { return FAutoOpen; }
    void SetAutoOpen(bool v) { FAutoOpen = v; }
    // Opens FileName (EInOutError naming the file when it is not there).
    void Open();
    void Close();
    void Play();
    void Pause();
    void Stop();
    void Rewind();
    int Position() const;
    void SetPosition(int Value);
    int Length() const;
    TMPModes Mode() const;
    TWinControl *Display() const { return FDisplay; }
    void SetDisplay(TWinControl *Value);
    // Where the video shows (nullptr before a file with video is opened).
    QWidget *VideoWidget() const;
    void Loaded() override;
    TMethod OnNotify;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void PlaceVideo();
    void CheckOpen() const;
    QString FFileName;
    bool FAutoOpen = false;
    std::unique_ptr<QMediaPlayer> FPlayer;
    std::unique_ptr<QAudioOutput> FAudio;
    QPointer<QVideoWidget> FVideo;  // a child of Display's widget, or a window of its own
    TWinControl *FDisplay = nullptr;
};

// The classes above, for streams.
void RegisterPaletteControlClasses();

} // namespace vel
