#pragma once
// The reference book with groups: a group tree on the left, the list of the current group
// on the right, detail pages below it.
#include "stdforms/GuideCommon.h"

namespace vel {

class Tfrmtreeguide : public TKRForm {
    VEL_CLASS(Tfrmtreeguide, TKRForm)

public:
    explicit Tfrmtreeguide(TComponent *AOwner);

    bool CloseQuery() override;
    void ShowSearchPanel(int Flag) override;
    void SetResources(int Lang) override;
    QString GetSearchtext() override;

    // Handlers the layout names.
    void PrintExecute(TObject *Sender);
    void GridListDblClick(TObject *Sender);
    void AddRootAfterExecute(TObject *Sender);
    void EditNodeAfterExecuteAsk(TObject *Sender, bool &Apply);
    void dxOutlookDetailsClick(TObject *Sender);

private:
    stdforms::TSearchColumns FSearchColumns;
};

} // namespace vel
