#pragma once
// The period editor of the document journal: two whole-day dates shown as one
// read-only, centred text "dd.mm.yyyy - dd.mm.yyyy".
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/DateUtils.h"

namespace vel {

class TOrnPeriodComboEdit : public TEdit {
    VEL_CLASS(TOrnPeriodComboEdit, TEdit)

public:
    explicit TOrnPeriodComboEdit(TComponent *AOwner);
    // The first and the last day; any time of day is dropped.
    TDateTime Date1() const { return FDate1; }
    void SetDate1(TDateTime v);
    TDateTime Date2() const { return FDate2; }
    void SetDate2(TDateTime v);
    // The period as it is shown.
    QString PeriodText() const;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;

private:
    void ShowPeriod();
    TDateTime FDate1, FDate2;
};

// The number of days of a month (1..12) in a year (1..9999); EConvertError otherwise.
int DaysInMonth(int Year, int Month);

void RegisterOrnPeriodClasses();

} // namespace vel
