#pragma once
// A data module: a non-visual container of components with its create and
// destroy events, listed by the screen.
#include "platform/forms/Messages.h"
#include "platform/vcl/Component.h"

namespace vel {

class TDataModule : public TComponent {
    VEL_CLASS(TDataModule, TComponent)

public:
    explicit TDataModule(TComponent *AOwner);
    ~TDataModule() override;
    void BeforeDestruction() override;

    // Fires OnCreate; the application calls it once the module is built (and read).
    virtual void DoCreate();
    virtual void DoDestroy();

    // Where the designer placed the module's window.
    int Left() const { return FLeft; }
    void SetLeft(int v) { FLeft = v; }
    int Top() const { return FTop; }
    void SetTop(int v) { FTop = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    int Height() const { return FHeight; }
    void SetHeight(int v) { FHeight = v; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool v) { FOldCreateOrder = v; }

    TMethod OnCreate, OnDestroy;

    // Handle of the module's hidden window (private messages reach WndProc).
    HWND Handle();
    virtual void WndProc(TMessage &Message) {}

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;

private:
    // A new module has a size to design on.
    int FLeft = 0, FTop = 0, FWidth = 215, FHeight = 150;
    bool FOldCreateOrder = false;
    bool FCreated = false;
    bool FDestroyFired = false;
    HWND FHandle = 0;
};

} // namespace vel
