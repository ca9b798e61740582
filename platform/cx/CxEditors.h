#pragma once
// Stand-ins for the editor suite's controls that the form-variable panel builds:
// text, date and calculator edits and a check box, shown as the plain Qt edits.
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/DateUtils.h"

namespace vel {

class TcxTextEdit : public TEdit {
    VEL_CLASS(TcxTextEdit, TEdit)
public:
    explicit TcxTextEdit(TComponent *AOwner) : TEdit(AOwner) {}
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

class TcxCheckBox : public TCheckBox {
    VEL_CLASS(TcxCheckBox, TCheckBox)
public:
    explicit TcxCheckBox(TComponent *AOwner) : TCheckBox(AOwner) {}
};

void RegisterCxEditorClasses();

} // namespace vel
