#pragma once
// The editor suite's controls on the standard ones: text, button, date, calculator and spin
// edits, combo box (a fixed list when its style is a drop-down list; items may carry
// objects, as the fields combo's carry fields), check box, memo, image and label.
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/DateUtils.h"

namespace vel {

class TcxTextEdit : public TEdit {
    VEL_CLASS(TcxTextEdit, TEdit)
public:
    explicit TcxTextEdit(TComponent *AOwner) : TEdit(AOwner) {}
};

VEL_EVENT(TcxEditButtonClickEvent, void(TObject *Sender, qint32 AButtonIndex))

// A text edit with a button at its end; Enter presses the button too.
class TcxButtonEdit : public TcxTextEdit {
    VEL_CLASS(TcxButtonEdit, TcxTextEdit)
public:
    explicit TcxButtonEdit(TComponent *AOwner) : TcxTextEdit(AOwner) {}
    TMethod OnButtonClick;
    void ButtonClick(int ButtonIndex = 0);
    bool DoKeyDown(Word &Key, TShiftState Shift) override;
    bool WantsKey(Word Key) const override { return Key == VK_RETURN; }

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
};

// Shows a date in the short date format; an empty or unreadable text is no date (0).
class TcxDateEdit : public TEdit {
    VEL_CLASS(TcxDateEdit, TEdit)
public:
    explicit TcxDateEdit(TComponent *AOwner) : TEdit(AOwner) {}
    TDateTime Date() const;
    void SetDate(TDateTime Value);
};

// A number edit; an unreadable text reads as 0.
class TcxCalcEdit : public TEdit {
    VEL_CLASS(TcxCalcEdit, TEdit)
public:
    explicit TcxCalcEdit(TComponent *AOwner) : TEdit(AOwner) {}
    double Value() const;
    void SetValue(double Value);
};

// A number edit the up and down keys step, kept between MinValue and MaxValue (when they differ).
class TcxSpinEdit : public TcxCalcEdit {
    VEL_CLASS(TcxSpinEdit, TcxCalcEdit)
public:
    explicit TcxSpinEdit(TComponent *AOwner) : TcxCalcEdit(AOwner) {}
    double MinValue = 0, MaxValue = 0, Increment = 1;
    void SetValue(double Value);
    bool DoKeyDown(Word &Key, TShiftState Shift) override;
};

class TcxComboBox : public TComboBox {
    VEL_CLASS(TcxComboBox, TComboBox)
public:
    explicit TcxComboBox(TComponent *AOwner) : TComboBox(AOwner) {}
    // The object attached to the selected item, or nullptr.
    void *SelectedObject() const;
};

class TcxCheckBox : public TCheckBox {
    VEL_CLASS(TcxCheckBox, TCheckBox)
public:
    explicit TcxCheckBox(TComponent *AOwner) : TCheckBox(AOwner) {}
};

class TcxMemo : public TMemo {
    VEL_CLASS(TcxMemo, TMemo)
public:
    explicit TcxMemo(TComponent *AOwner) : TMemo(AOwner) {}
};

class TcxImage : public TImage {
    VEL_CLASS(TcxImage, TImage)
public:
    explicit TcxImage(TComponent *AOwner) : TImage(AOwner) {}
};

class TcxLabel : public TLabel {
    VEL_CLASS(TcxLabel, TLabel)
public:
    explicit TcxLabel(TComponent *AOwner) : TLabel(AOwner) {}
};

void RegisterCxEditorClasses();

} // namespace vel
