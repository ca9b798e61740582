#pragma once
// The document journal: documents of one kind over a period of days, grouped by a group tree,
// laid out as the navigation-bar reference book with a period choice added.
#include "stdforms/UfrmGuideExt.h"

namespace vel {

class TfrmPeriodList : public TfrmGuideExt {
    VEL_CLASS(TfrmPeriodList, TfrmGuideExt)

public:
    explicit TfrmPeriodList(TComponent *AOwner);

    void SetResources(int Lang) override;

    // Handlers the layout names.
    void ComboPeriodFastChange(TObject *Sender);
    // Sets ComboPeriod's dates for the fast choice relative to Today.
    void ApplyPeriod(const QDate &Today);
};

} // namespace vel
