#pragma once
// The reference book that is a group tree itself: a tree page and a search page.
#include "stdforms/GuideCommon.h"

namespace vel {

class TfrmTreeGuidsim : public stdforms::TReferenceBook {
    VEL_CLASS(TfrmTreeGuidsim, stdforms::TReferenceBook)

public:
    explicit TfrmTreeGuidsim(TComponent *AOwner);

    bool CloseQuery() override;
    void ShowSearchPanel(int Flag) override;
    void SetResources(int Lang) override;

    // Handlers the layout names.
    void GroupsTreeListDblClick(TObject *Sender);
    void GridListDblClick(TObject *Sender);
    void AddRootAfterExecute(TObject *Sender);
    void AddRootBeforeExecuteAsk(TObject *Sender, bool &Apply);
    void EditNodeAfterExecuteAsk(TObject *Sender, bool &Apply);

private:
    bool TreePageActive() const;
    void Pick();
};

} // namespace vel
