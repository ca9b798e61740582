// The period editor of the document journal.
#include "kernel/OrnPeriodComboEdit.h"
#include "kernel/KREnvironment.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ClassRegistry.h"
#include <QLineEdit>

namespace vel {

VEL_PUBLISHED(TOrnPeriodComboEdit)
{
    // The properties go through the setters, so a value set this way also loses its time of day
    // and refreshes the text.
    p.Property("Date1", &TOrnPeriodComboEdit::Date1, &TOrnPeriodComboEdit::SetDate1).Type(TypeInfoDateTime());
    p.Property("Date2", &TOrnPeriodComboEdit::Date2, &TOrnPeriodComboEdit::SetDate2).Type(TypeInfoDateTime());
}

TOrnPeriodComboEdit::TOrnPeriodComboEdit(TComponent *AOwner) : TEdit(AOwner)
{
    // A new editor shows today as both the first and the last day.
    FDate1 = FDate2 = DateOf(Date());
    // The text is derived from the two dates and is not parsed back, so typing into it could not
    // change the period.
    SetReadOnly(true);
    ShowPeriod();
}

void TOrnPeriodComboEdit::SetDate1(TDateTime v)
{
    FDate1 = DateOf(v);
    ShowPeriod();
}

void TOrnPeriodComboEdit::SetDate2(TDateTime v)
{
    FDate2 = DateOf(v);
    ShowPeriod();
}

QString TOrnPeriodComboEdit::PeriodText() const
{
    const QString f = QStringLiteral("dd.mm.yyyy");
    return FormatDateTime(f, FDate1) + QStringLiteral(" - ") + FormatDateTime(f, FDate2);
}

void TOrnPeriodComboEdit::ShowPeriod()
{
    SetText(PeriodText());
}

// The alignment belongs to the Qt widget, so it is set each time a peer is created. The cast skips
// it if the base class supplies a widget that is no QLineEdit.
QWidget *TOrnPeriodComboEdit::CreatePeerWidget(QWidget *ParentWidget)
{
    QWidget *w = TEdit::CreatePeerWidget(ParentWidget);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setAlignment(Qt::AlignCenter);
    return w;
}

int DaysInMonth(int Year, int Month)
{
    // The range is tested before DaysInAMonth is called: month 13 or year 0 raises EConvertError
    // with both numbers in the text.
    if (Month < 1 || Month > 12 || Year < 1 || Year > 9999)
        throw EConvertError(KernelText("Нет месяца %1 в году %2", "Немає місяця %1 у році %2", "No month %1 in year %2")
                                .arg(Month)
                                .arg(Year));
    return DaysInAMonth(Year, Month);
}

void RegisterOrnPeriodClasses()
{
    RegisterClasses<TOrnPeriodComboEdit>();
}

} // namespace vel
