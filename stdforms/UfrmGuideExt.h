#pragma once
// The reference book with a navigation bar: view choice and search fields on the left over
// the group tree, the list with its detail pages on the right.
#include "stdforms/GuideCommon.h"

namespace vel {

class TfrmGuideExt : public TKRForm {
    VEL_CLASS(TfrmGuideExt, TKRForm)

public:
    explicit TfrmGuideExt(TComponent *AOwner);

    bool CloseQuery() override;
    void ShowSearchPanel(int Flag) override;
    void SetResources(int Lang) override;
    QString GetSearchtext() override;

    // Handlers the layout names (dxOutlookViewClick is offered to the application unbound).
    void PrintExecute(TObject *Sender);
    void GridListDblClick(TObject *Sender);
    void dxOutlookDetailsClick(TObject *Sender);
    void dxOutlookViewClick(TObject *Sender);

protected:
    TfrmGuideExt(TComponent *AOwner, const QString &Layout);
    stdforms::TSearchColumns FSearchColumns;
};

namespace stdforms {
// The navigation-bar form's entries beyond the shared ones, and the shared ones it leaves out.
extern const TResourceTable GuideExtEntries;
extern const QStringList GuideExtSkipped;
} // namespace stdforms

} // namespace vel
