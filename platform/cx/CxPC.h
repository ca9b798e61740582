#pragma once
// The suite's page control and tab sheet (a page control whose tabs can be hidden), and its
// splitter, which can close the control it sits against and open it again.
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"

namespace vel {

class TcxTabSheet : public TTabSheet {
    VEL_CLASS(TcxTabSheet, TTabSheet)
public:
    explicit TcxTabSheet(TComponent *AOwner) : TTabSheet(AOwner) {}
};

class TcxPageControl : public TPageControl {
    VEL_CLASS(TcxPageControl, TPageControl)
public:
    explicit TcxPageControl(TComponent *AOwner) : TPageControl(AOwner) {}
    // The pages show without their tabs (the form switches pages itself).
    bool HideTabs() const { return FHideTabs; }
    void SetHideTabs(bool v);

protected:
    void UpdatePeer() override;

private:
    bool FHideTabs = false;
};

VEL_ENUM(TcxSplitterAlign, salBottom, salLeft, salRight, salTop)
VEL_ENUM(TcxSplitterState, ssOpened, ssClosed)

class TcxSplitter : public TSplitter {
    VEL_CLASS(TcxSplitter, TSplitter)
public:
    explicit TcxSplitter(TComponent *AOwner);
    TcxSplitterAlign AlignSplitter() const { return FAlignSplitter; }
    void SetAlignSplitter(TcxSplitterAlign v);
    // The control the splitter resizes, closes and opens.
    TControl *Control() const { return FControl; }
    void SetControl(TControl *v);
    TcxSplitterState State() const { return FState; }
    void SetState(TcxSplitterState v) { v == ssClosed ? CloseSplitter() : OpenSplitter(); }
    // Hides the control (keeping its size), or shows it again at that size.
    void CloseSplitter();
    void OpenSplitter();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TcxSplitterAlign FAlignSplitter = salLeft;
    TControl *FControl = nullptr;
    TcxSplitterState FState = ssOpened;
};

void RegisterCxLayoutClasses();

} // namespace vel
