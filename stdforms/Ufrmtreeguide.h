#pragma once
// The reference book with groups: a group tree on the left, the list of the current group
// on the right, detail pages below it.
#include "stdforms/GuideCommon.h"

namespace vel {

class Tfrmtreeguide : public stdforms::TReferenceBook {
    VEL_CLASS(Tfrmtreeguide, stdforms::TReferenceBook)

public:
    explicit Tfrmtreeguide(TComponent *AOwner);

    void ShowSearchPanel(int Flag) override;
    void SetResources(int Lang) override;

    // Handlers the layout names beyond the shared ones.
    void AddRootAfterExecute(TObject *Sender);
    void EditNodeAfterExecuteAsk(TObject *Sender, bool &Apply);
};

} // namespace vel
