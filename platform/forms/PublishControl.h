/*
 * Turns a space-separated list of names into property and event registrations on a class builder,
 * so that control classes sharing a member register it with the same accessors, default and stored
 * rule. PublishControl walks the names from left to right, registers those that belong to TControl
 * itself and hands the rest to PublishWinControl, which covers what TWinControl adds. A name that
 * neither knows ends in RaiseUnknownSharedProperty, which does not return. Registration follows
 * the order of the names, so a class that mixes in properties of its own splits its list over
 * several calls.
 */
#pragma once
// The published properties many controls share, declared once. A control class
// names the ones it publishes, in the order the streams write them:
//   PublishControl(p, "Align Caption Color Font ParentFont TabOrder OnClick", {clWindow, true});
#include "platform/forms/ActnList.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menus.h"
#include "platform/vcl/Published.h"

namespace vel {

// The defaults that differ from class to class. They should match what the control's constructor
// sets, since a default here describes the value a new control already has and does not set it.
struct TControlDefaults {
    TColor Color = clBtnFace;
    bool TabStop = false;
};

[[noreturn]] void RaiseUnknownSharedProperty(const QString &name);

// The properties only windowed controls have; false for a name it does not know.
template <typename C> bool PublishWinControl(TClassBuilder<C> &p, const QString &n, const TControlDefaults &d)
{
    // The test is made at compile time because the builder would otherwise be given TWinControl
    // members for a class that does not derive from it. For a graphic control such as TLabel the
    // whole chain drops out.
    if constexpr (std::is_base_of_v<TWinControl, C>) {
        if (n == u"TabOrder")
            p.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
        else if (n == u"TabStop")
            p.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(d.TabStop);
        else if (n == u"OnEnter")
            p.template Event<TNotifyEvent>("OnEnter", &TWinControl::OnEnter);
        else if (n == u"OnExit")
            p.template Event<TNotifyEvent>("OnExit", &TWinControl::OnExit);
        else if (n == u"OnKeyDown")
            p.template Event<TKeyEvent>("OnKeyDown", &TWinControl::OnKeyDown);
        else if (n == u"OnKeyPress")
            p.template Event<TKeyPressEvent>("OnKeyPress", &TWinControl::OnKeyPress);
        else if (n == u"OnKeyUp")
            p.template Event<TKeyEvent>("OnKeyUp", &TWinControl::OnKeyUp);
        else
            return false;
        return true;
    } else {
        // For a class without a window even a valid name such as TabOrder counts as unknown, so
        // PublishControl raises an error for it.
        return false;
    }
}

// The defaults hold for one call. A class that publishes Color in one call and TabStop in another
// must pass them to both.
template <typename C> void PublishControl(TClassBuilder<C> &p, const char *names, TControlDefaults d = {})
{
    // Empty parts are skipped, so doubled or trailing spaces in the list do no harm.
    for (const QString &n : QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (n == u"Action")
            p.Property("Action", &TControl::Action, &TControl::SetAction);
        else if (n == u"Align")
            p.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
        else if (n == u"Anchors")
            p.Property("Anchors", &TControl::Anchors, &TControl::SetAnchors).Default(TAnchors{akLeft, akTop});
        else if (n == u"Caption")
            p.Property("Caption", &TControl::Caption, &TControl::SetCaption);
        else if (n == u"Text")
            p.Property("Text", &TControl::GetText, &TControl::SetText);
        else if (n == u"Color")
            p.Property("Color", &TControl::Color, &TControl::SetColor)
                .Type(TypeInfoColor())
                .Default(d.Color)
                .Stored(&TControl::IsColorStored);
        else if (n == u"Enabled")
            p.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
        else if (n == u"Font")
            p.Property("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
        else if (n == u"ParentColor")
            p.Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(false);
        else if (n == u"ParentFont")
            p.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
        else if (n == u"ParentShowHint")
            p.Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
        else if (n == u"PopupMenu")
            p.Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
        else if (n == u"ShowHint")
            p.Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored);
        else if (n == u"Visible")
            p.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
        else if (n == u"OnClick")
            p.template Event<TNotifyEvent>("OnClick", &TControl::OnClick);
        else if (n == u"OnDblClick")
            p.template Event<TNotifyEvent>("OnDblClick", &TControl::OnDblClick);
        else if (n == u"OnMouseDown")
            p.template Event<TMouseEvent>("OnMouseDown", &TControl::OnMouseDown);
        else if (n == u"OnMouseMove")
            p.template Event<TMouseMoveEvent>("OnMouseMove", &TControl::OnMouseMove);
        else if (n == u"OnMouseUp")
            p.template Event<TMouseEvent>("OnMouseUp", &TControl::OnMouseUp);
        else if (n == u"OnResize")
            p.template Event<TNotifyEvent>("OnResize", &TControl::OnResize);
        else if (!PublishWinControl(p, n, d))
            RaiseUnknownSharedProperty(n);
    }
}

} // namespace vel
