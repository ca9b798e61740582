#pragma once
// The flat reference book: a search panel over one grid of the list, the list commands,
// and a picker bar for modal use.
#include "stdforms/GuideCommon.h"

namespace vel {

class TfrmGuide : public TKRForm {
    VEL_CLASS(TfrmGuide, TKRForm)

public:
    explicit TfrmGuide(TComponent *AOwner);

    bool CloseQuery() override;
    void ShowSearchPanel(int Flag) override;
    void SetResources(int Lang) override;
    QString GetSearchtext() override;

    // Handlers the layout names.
    void PrintExecute(TObject *Sender);
    void GridListDblClick(TObject *Sender);
    void FormKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void CheckOnTopClick(TObject *Sender);

private:
    stdforms::TSearchColumns FSearchColumns;
};

namespace stdforms {
// The entries every reference book shares (the flat book's own wording).
extern const TResourceTable GuideEntries;
// The print preview of dxComponentPrinter1's current link.
void PrintPreview(TComponent *Form);
} // namespace stdforms

} // namespace vel
