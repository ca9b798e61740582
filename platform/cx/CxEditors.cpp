// The editor suite's text, button, date, calculator and spin edits and its combo box.
#include "platform/cx/CxEditors.h"
#include "platform/vcl/ClassRegistry.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>

namespace vel {

VEL_PUBLISHED(TcxTextEdit) {}

VEL_PUBLISHED(TcxButtonEdit)
{
    p.Event<TcxEditButtonClickEvent>("OnButtonClick", &TcxButtonEdit::OnButtonClick);
}

VEL_PUBLISHED(TcxDateEdit)
{
    // Not stored because the date is worked out from the text and has no field of its own.
    p.Property("Date", &TcxDateEdit::Date, &TcxDateEdit::SetDate).Type(TypeInfoDateTime()).Stored(false);
}

VEL_PUBLISHED(TcxCalcEdit)
{
    p.Property("Value", &TcxCalcEdit::Value, &TcxCalcEdit::SetValue).Stored(false);
}

VEL_PUBLISHED(TcxSpinEdit)
{
    p.Property("Increment", &TcxSpinEdit::Increment);
    p.Property("MaxValue", &TcxSpinEdit::MaxValue);
    p.Property("MinValue", &TcxSpinEdit::MinValue);
    p.Property("Value", &TcxSpinEdit::Value, &TcxSpinEdit::SetValue).Stored(false);
}

VEL_PUBLISHED(TcxComboBox) {}
VEL_PUBLISHED(TcxCheckBox) {}
VEL_PUBLISHED(TcxMemo) {}
VEL_PUBLISHED(TcxImage) {}
VEL_PUBLISHED(TcxLabel) {}

void TcxButtonEdit::ButtonClick(int ButtonIndex) { TcxEditButtonClickEvent::Call(OnButtonClick, this, ButtonIndex); }

bool TcxButtonEdit::DoKeyDown(Word &Key, TShiftState Shift)
{
    if (TcxTextEdit::DoKeyDown(Key, Shift))
        return true;
    // The base class gets the key first. Enter with Shift, Ctrl or Alt is left unhandled, so it
    // does not press the button.
    if (Key == VK_RETURN && Shift.Bits() == 0) {
        ButtonClick(0);
        return true;
    }
    return false;
}

QWidget *TcxButtonEdit::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *edit = static_cast<QLineEdit *>(TcxTextEdit::CreatePeerWidget(ParentWidget));
    QAction *button = edit->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                      QLineEdit::TrailingPosition);
    // A click on the button and the Enter key both end in ButtonClick(0).
    QObject::connect(button, &QAction::triggered, this, [this] { FromPeer([this] { ButtonClick(0); }); });
    return edit;
}

TDateTime TcxDateEdit::Date() const
{
    // 0 stands for no date both ways: SetDate(0) empties the text, and an empty text reads as 0.
    TDateTime value = 0;
    return TryStrToDate(Text().trimmed(), value) ? value : 0;
}

void TcxDateEdit::SetDate(TDateTime Value) { SetText(Value == 0 ? QString() : DateToStr(Value)); }

double TcxCalcEdit::Value() const
{
    bool ok = false;
    const double value = Text().trimmed().toDouble(&ok);
    return ok ? value : 0;
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
void TcxCalcEdit::SetValue(double Value) { SetText(QString::number(Value, 'g', 15)); }

void TcxSpinEdit::SetValue(double Value)
{
    // Equal bounds, such as the initial 0 and 0, mean no limit. The test also keeps std::clamp
    // from getting a minimum above its maximum, which is undefined.
    if (MinValue < MaxValue)
        Value = std::clamp(Value, MinValue, MaxValue);
    TcxCalcEdit::SetValue(Value);
}

bool TcxSpinEdit::DoKeyDown(Word &Key, TShiftState Shift)
{
    if (TcxCalcEdit::DoKeyDown(Key, Shift))
        return true;
    if (Key != VK_UP && Key != VK_DOWN)
        return false;
    // SetValue clamps the step: with a maximum of 10 and an increment of 1, Up at 9.5 gives 10.
    SetValue(Value() + (Key == VK_UP ? Increment : -Increment)); // the new text fires OnChange
    return true;
}

// An ItemIndex below 0 means no selection, and the item list is not touched then.
void *TcxComboBox::SelectedObject() const { return ItemIndex() >= 0 ? Items()->Objects(ItemIndex()) : nullptr; }

void RegisterCxEditorClasses()
{
    RegisterClasses<TcxTextEdit, TcxButtonEdit, TcxDateEdit, TcxCalcEdit, TcxSpinEdit, TcxComboBox, TcxCheckBox,
                    TcxMemo, TcxImage, TcxLabel>();
}

} // namespace vel
