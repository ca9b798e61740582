#pragma once
// The reference book with a navigation bar: view choice and search fields on the left over
// the group tree, the list with its detail pages on the right.
#include "stdforms/GuideCommon.h"

namespace vel {

class TfrmGuideExt : public stdforms::TReferenceBook {
    VEL_CLASS(TfrmGuideExt, stdforms::TReferenceBook)

public:
    explicit TfrmGuideExt(TComponent *AOwner);

    void ShowSearchPanel(int Flag) override;
    void SetResources(int Lang) override;

    // Offered to the application unbound.
    void dxOutlookViewClick(TObject *Sender);

protected:
    TfrmGuideExt(TComponent *AOwner, const QString &Layout);
};

namespace stdforms {
// The navigation-bar form's entries beyond the shared ones, and the shared ones it leaves out.
extern const TResourceTable GuideExtEntries;
extern const QStringList GuideExtSkipped;
} // namespace stdforms

} // namespace vel
