/*
 * Gives forms their basic controls as property-holding objects, each with a Qt widget as its peer.
 * Property values live in fields of the control, so the inline getters answer without asking the
 * widget. CreatePeerWidget makes the widget for a given parent, and UpdatePeer is the hook for
 * carrying the fields over to it. Memos, combo boxes and list boxes also own up to a string list
 * that callers edit directly; TControlStrings reports such edits back through a callback. Edits,
 * check and radio boxes, and item lists each share an intermediate base class for their common
 * state.
 */
#pragma once
// The standard controls: label, button, edit, memo, check and radio boxes,
// combo and list boxes, group box.
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/StringList.h"

namespace vel {

VEL_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
VEL_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
VEL_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
VEL_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
VEL_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

// A string list that tells its control after every change.
class TControlStrings : public TStringList {
public:
    // The callback must be non-empty, since calling an empty std::function throws
    // std::bad_function_call at the first change. Whatever it refers to has to stay valid for as
    // long as the list can still change.
    explicit TControlStrings(std::function<void()> changed)
    {
        // Captured by value because the parameter is gone once the constructor returns. This takes
        // up the list's OnChange: assigning another handler later would cut the control off from
        // its own list.
        OnChange = [changed](TStrings *) { changed(); };
    }
};

// Derives from TGraphicControl, while the other controls here descend from TWinControl.
// FocusControl takes a TWinControl, so it names a different control and not the label itself.
class TLabel : public TGraphicControl {
    VEL_CLASS(TLabel, TGraphicControl)

public:
    explicit TLabel(TComponent *AOwner);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    TWinControl *FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl *v);
    void SetText(const QString &v) override;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    void FontChanged() override;
    // A caption and font read from a stream size the label once the stream is read.
    void Loaded() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    // Caption and font both bear on the label's size, so SetText, FontChanged and Loaded are all
    // overridden; a new property that affects the size has to be considered here too.
    void AdjustBounds();
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    bool FTransparent = false;
    // Null when no control is linked. A plain pointer does not keep its target alive, so it has to
    // be cleared before that control is destroyed, or FocusControl() would return a dangling
    // pointer.
    TWinControl *FFocusControl = nullptr;
};

class TButton : public TWinControl {
    VEL_CLASS(TButton, TWinControl)

public:
    explicit TButton(TComponent *AOwner);
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }
    // Sets the form's ModalResult to the button's, then runs the click.
    void Click() override;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    bool ClicksFromMouse() const override { return false; }

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

// Holds what single-line and multi-line edits share. It does not override CreatePeerWidget; TEdit
// and TMemo each supply their own widget.
class TCustomEdit : public TWinControl {
    VEL_CLASS(TCustomEdit, TWinControl)

public:
    explicit TCustomEdit(TComponent *AOwner);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    // A bare public member: assigning a handler runs no code of the control, unlike a property
    // with a setter.
    TMethod OnChange;
    // Fires OnChange (not while the control is being read).
    virtual void Change();

protected:
    TBorderStyle FBorderStyle = bsSingle;

private:
    int FMaxLength = 0;
    bool FReadOnly = false;
};

class TEdit : public TCustomEdit {
    VEL_CLASS(TEdit, TCustomEdit)

public:
    explicit TEdit(TComponent *AOwner);
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar v);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool v) { FAutoSelect = v; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v) { FAutoSize = v; }
    void SetText(const QString &v) override;
    void SelectAll();

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    // Returns the result as a new string and, being const, leaves the edit unchanged, so the
    // caller has to use the returned value.
    QString Cased(const QString &v) const;
    // Starts as the null character, QChar's default, which isNull() tells apart from a real
    // character.
    QChar FPasswordChar;
    TEditCharCase FCharCase = ecNormal;
    bool FAutoSelect = true;
    bool FAutoSize = true;
};

class TMemo : public TCustomEdit {
    VEL_CLASS(TMemo, TCustomEdit)

public:
    explicit TMemo(TComponent *AOwner);
    ~TMemo() override;
    // Hands out the live list, not a copy, so edits made through the pointer change the memo's own
    // lines.
    TStrings *Lines() const { return FLines; }
    // Passes v to Assign and keeps no pointer to it. FLines itself stays the same object, so
    // pointers obtained earlier from Lines() still refer to the memo's list.
    void SetLines(TStrings *v) { FLines->Assign(v); }
    QString GetText() const override;
    void SetText(const QString &v) override;
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v) { FWantReturns = v; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v) { FAlignment = v; }
    // Reads FWantReturns at each call, so SetWantReturns needs only to store the flag. Return
    // gives true while the flag is set and false otherwise; another key, Tab included, gives false
    // whatever FWantTabs holds.
    bool WantsKey(Word Key) const override { return Key == VK_RETURN && FWantReturns; }

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    void LinesChanged();
    // Has no initializer, so the constructor must set it before Lines() or SetLines() is used;
    // SetLines dereferences it without a null check.
    TControlStrings *FLines;
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
    TAlignment FAlignment = taLeftJustify;
};

// Lets code read and set the checked state without knowing which kind of button it has. The state
// is left to the descendants because they store it differently: TCheckBox has three values,
// TRadioButton a bool.
class TButtonControl : public TWinControl {
    VEL_CLASS(TButtonControl, TWinControl)
public:
    explicit TButtonControl(TComponent *AOwner) : TWinControl(AOwner) {}
    virtual bool Checked() const = 0;
    virtual void SetChecked(bool v) = 0;

protected:
    bool ClicksFromMouse() const override { return false; }
};

class TCheckBox : public TButtonControl {
    VEL_CLASS(TCheckBox, TButtonControl)

public:
    explicit TCheckBox(TComponent *AOwner);
    // A grayed box counts as not checked: cbUnchecked and cbGrayed both give false, so use State()
    // to tell them apart.
    bool Checked() const override { return FState == cbChecked; }
    // Goes through SetState, so a real change also runs the click. SetChecked(false) on a grayed
    // box moves it from cbGrayed to cbUnchecked, a change of state even though Checked() was false
    // before and after.
    void SetChecked(bool v) override { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    // A change of state runs the click, as the class library does.
    void SetState(TCheckBoxState v);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool v);
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight v);

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TLeftRight FAlignment = taRightJustify;
};

class TRadioButton : public TButtonControl {
    VEL_CLASS(TRadioButton, TButtonControl)

public:
    explicit TRadioButton(TComponent *AOwner);
    bool Checked() const override { return FChecked; }
    // Checking one unchecks the other radio buttons of its parent.
    void SetChecked(bool v) override;
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight v) { FAlignment = v; }

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    // Change it through SetChecked, which also unchecks the siblings; writing the field alone
    // could leave two buttons of one parent checked.
    bool FChecked = false;
    TLeftRight FAlignment = taRightJustify;
};

// Combo and list boxes: a list of items with the selected one.
class TCustomListControl : public TWinControl {
    VEL_CLASS(TCustomListControl, TWinControl)

public:
    explicit TCustomListControl(TComponent *AOwner);
    ~TCustomListControl() override;
    TStrings *Items() const { return FItems; }
    // Fills the existing list and does not adopt v, so FItems and its change callback stay in
    // place.
    void SetItems(TStrings *v) { FItems->Assign(v); }
    int ItemIndex() const { return FItemIndex; }
    virtual void SetItemIndex(int v);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool v);
    void Loaded() override;

protected:
    // Virtual so that combo and list boxes can react in their own way. During this class's
    // constructor or destructor a call resolves to this version, so the descendants' overrides do
    // not see list changes made then.
    virtual void ItemsChanged();
    TControlStrings *FItems;
    // -1 lies below the first index, 0, and stands for no selected item; check for it before using
    // ItemIndex() to index Items().
    int FItemIndex = -1;

private:
    bool FSorted = false;
};

class TComboBox : public TCustomListControl {
    VEL_CLASS(TComboBox, TCustomListControl)

public:
    explicit TComboBox(TComponent *AOwner);
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle v);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int v) { FDropDownCount = v; }
    // A combo box is not a TCustomEdit, so it has its own MaxLength, OnChange and Change();
    // changes made to those in TCustomEdit do not reach it.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v) { FMaxLength = v; }
    void SetItemIndex(int v) override;
    void SetText(const QString &v) override;
    TMethod OnChange, OnSelect, OnDropDown, OnCloseUp;
    virtual void Change();
    virtual void Select();

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    void ItemsChanged() override;

private:
    TComboBoxStyle FStyle = csDropDown;
    int FDropDownCount = 8;
    int FMaxLength = 0;
};

class TListBox : public TCustomListControl {
    VEL_CLASS(TListBox, TCustomListControl)

public:
    explicit TListBox(TComponent *AOwner);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v);
    int ItemHeight() const { return FItemHeight; }
    // Like SetColumns and SetBorderStyle below, stores the value without calling UpdatePeer, so
    // the call itself does not touch an existing widget.
    void SetItemHeight(int v) { FItemHeight = v; }
    int Columns() const { return FColumns; }
    void SetColumns(int v) { FColumns = v; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v) { FBorderStyle = v; }
    bool Selected(int Index) const;
    void SetSelected(int Index, bool v);
    int SelCount() const;
    void SetItemIndex(int v) override;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    void ItemsChanged() override;

private:
    bool FMultiSelect = false;
    int FItemHeight = 13;
    int FColumns = 0;
    TBorderStyle FBorderStyle = bsSingle;
    // Kept beside the inherited FItemIndex, since one index cannot describe several selected
    // items. Code that changes the items or the selection has to consider both.
    QList<int> FSelected;
};

// Adds no fields of its own; it differs from TWinControl only in its constructor and in how its
// widget is made and updated.
class TGroupBox : public TWinControl {
    VEL_CLASS(TGroupBox, TWinControl)

public:
    explicit TGroupBox(TComponent *AOwner);

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
};

} // namespace vel
