#pragma once
// The flat reference book: a search panel over one grid of the list, the list commands,
// and a picker bar for modal use.
#include "stdforms/GuideCommon.h"

namespace vel {

class TfrmGuide : public stdforms::TReferenceBook {
    VEL_CLASS(TfrmGuide, stdforms::TReferenceBook)

public:
    explicit TfrmGuide(TComponent *AOwner);

    void ShowSearchPanel(int Flag) override;
    void SetResources(int Lang) override;

    // Handlers the layout names beyond the shared ones.
    void FormKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void CheckOnTopClick(TObject *Sender);
};

namespace stdforms {
// The entries every reference book shares (the flat book's own wording).
extern const TResourceTable GuideEntries;
} // namespace stdforms

} // namespace vel
