#include "platform/cx/CxEditors.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

VEL_PUBLISHED(TcxTextEdit) {}

VEL_PUBLISHED(TcxDateEdit)
{
    p.Property("Date", &TcxDateEdit::Date, &TcxDateEdit::SetDate).Type(TypeInfoDateTime()).Stored(false);
}

VEL_PUBLISHED(TcxCalcEdit)
{
    p.Property("Value", &TcxCalcEdit::Value, &TcxCalcEdit::SetValue).Stored(false);
}

VEL_PUBLISHED(TcxCheckBox) {}

TDateTime TcxDateEdit::Date() const
{
    TDateTime value = 0;
    return TryStrToDate(Text().trimmed(), value) ? value : 0;
}

void TcxDateEdit::SetDate(TDateTime Value)
{
    SetText(Value == 0 ? QString() : DateToStr(Value));
}

double TcxCalcEdit::Value() const
{
    bool ok = false;
    const double value = Text().trimmed().toDouble(&ok);
    return ok ? value : 0;
}

void TcxCalcEdit::SetValue(double Value)
{
    SetText(QString::number(Value, 'g', 15));
}

void RegisterCxEditorClasses()
{
    RegisterClasses<TcxTextEdit, TcxDateEdit, TcxCalcEdit, TcxCheckBox>();
}

} // namespace vel
