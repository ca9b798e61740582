// Controls: TControl and TWinControl; modal results and cursors.
#include "project/bindings/ClassLibraryImp.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Graphics.h"

namespace vel {

namespace {
// Binds what scripts may do with controls: showing, hiding and repainting, parent, visibility and
// enabling on the control base, and focus, child controls and the window handle on windowed
// controls. It also supplies the modal result constants and the cursor names. Controls_imp hands
// Body to the unit.
void Body(TBindingUnit &u)
{
    const TClass control = TControl::StaticClass();
    const TClass win = TWinControl::StaticClass();
    u.Classes({control, win});
    u.Method<&TControl::Show>(control, "Show");
    u.Method<&TControl::Hide>(control, "Hide");
    u.Method<&TControl::Repaint>(control, "Repaint");
    u.Method<&TControl::BringToFront>(control, "BringToFront");
    u.Property<&TControl::Parent, &TControl::SetParent>(control, "Parent");
    u.Property<&TControl::Visible, &TControl::SetVisible>(control, "Visible");
    u.Property<&TControl::Enabled, &TControl::SetEnabled>(control, "Enabled");
    u.Method<&TWinControl::SetFocus>(win, "SetFocus", bfVirtual);
    u.Method<&TWinControl::CanFocus>(win, "CanFocus", bfVirtual);
    // Controls and ControlCount are bound without setters; a script moves a control to another
    // container by assigning its Parent.
    u.IndexedProperty<&TWinControl::Controls>(win, "Controls");
    u.Property<&TWinControl::ControlCount>(win, "ControlCount");
    // The window id messages reach it by (SendMessage, LOCKWINDOWUPDATE).
    u.Property<&TWinControl::Handle>(win, "Handle");

    u.Consts({{"mrNone", Variant(mrNone)}, {"mrOk", Variant(mrOk)}, {"mrCancel", Variant(mrCancel)},
              {"mrAbort", Variant(mrAbort)}, {"mrRetry", Variant(mrRetry)}, {"mrIgnore", Variant(mrIgnore)},
              {"mrYes", Variant(mrYes)}, {"mrNo", Variant(mrNo)}, {"mrAll", Variant(mrAll)},
              {"mrNoToAll", Variant(mrNoToAll)}, {"mrYesToAll", Variant(mrYesToAll)}});
    // Cursor constants are taken from the type information instead of being listed here, so the
    // two cannot drift apart.
    u.TypeConsts(TypeInfoCursor());
}
} // namespace

TBindingUnit &Controls_imp()
{
    // One unit for the whole run, made on first use.
    static TBindingUnit unit(QStringLiteral("Controls_imp"), Body);
    return unit;
}

} // namespace vel
