// The suite's page control and tab sheet, and the splitter that closes and opens the control
// beside it.
#include "platform/cx/CxPC.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentReference.h"
#include "platform/vcl/Published.h"
#include <QTabBar>

namespace vel {

// Ties the published properties of the page control and splitter to their setters, which carry
// each change on to the widget or the layout. HideTabs is kept in a field and applied to the Qt
// tab bar whenever UpdatePeer runs. The splitter turns its alignment into an align and a cursor,
// and its open or closed state into the visibility of the linked control.
VEL_PUBLISHED(TcxTabSheet) {}

VEL_PUBLISHED(TcxPageControl)
{
    p.Property("HideTabs", &TcxPageControl::HideTabs, &TcxPageControl::SetHideTabs).Default(false);
}

VEL_PUBLISHED(TcxSplitter)
{
    p.Redefine("Align").Stored(false); // both follow AlignSplitter
    p.Redefine("Cursor").Stored(false);
    p.Property("AlignSplitter", &TcxSplitter::AlignSplitter, &TcxSplitter::SetAlignSplitter).Default(salLeft);
    p.Property("Control", &TcxSplitter::Control, &TcxSplitter::SetControl);
}

void TcxPageControl::SetHideTabs(bool v)
{
    FHideTabs = v;
    // UpdatePeer reads the field, so the field is set first; with no peer, only the field changes.
    if (FPeer)
        UpdatePeer();
}

void TcxPageControl::UpdatePeer()
{
    TPageControl::UpdatePeer();
    if (auto *bar = FPeer ? FPeer->findChild<QTabBar *>() : nullptr)
        bar->setVisible(!FHideTabs);
}

TcxSplitter::TcxSplitter(TComponent *AOwner) : TSplitter(AOwner) {}

void TcxSplitter::SetAlignSplitter(TcxSplitterAlign v)
{
    FAlignSplitter = v;
    // Indexed by TcxSplitterAlign, so the order must match that enum: salRight is 2 and picks
    // alRight.
    static const TAlign aligns[] = {alBottom, alLeft, alRight, alTop};
    SetAlign(aligns[v]);
    SetCursor(v == salLeft || v == salRight ? crHSplit : crVSplit);
}

void TcxSplitter::SetControl(TControl *v)
{
    SetComponentReference(this, FControl, v);
}

void TcxSplitter::Notification(TComponent *AComponent, TOperation Operation)
{
    TSplitter::Notification(AComponent, Operation);
    // Drops the link when the control is removed, so a later close or open does not use a dead
    // pointer.
    if (Operation == opRemove && AComponent == FControl)
        FControl = nullptr;
}

void TcxSplitter::CloseSplitter()
{
    if (FState == ssClosed)
        return;
    FState = ssClosed;
    if (FControl)
        FControl->SetVisible(false);
}

void TcxSplitter::OpenSplitter()
{
    if (FState == ssOpened)
        return;
    FState = ssOpened;
    if (FControl)
        FControl->SetVisible(true);
    // The splitter stays next to the control it opens.
    if (Parent())
        Parent()->AlignControls();
}

void RegisterCxLayoutClasses()
{
    RegisterClasses<TcxPageControl, TcxTabSheet, TcxSplitter>();
}

} // namespace vel
