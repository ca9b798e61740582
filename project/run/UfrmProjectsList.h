#pragma once
// The application list window: pick the application to start, or edit the list.
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/cx/CxTreeList.h"
#include "project/run/Uvelmora.h"

namespace vel {

class TfrmProjectsList : public TForm {
    VEL_CLASS(TfrmProjectsList, TForm)
public:
    // Reads the list file (AppListFileName) and focuses the first entry.
    explicit TfrmProjectsList(TComponent *AOwner);

    // Columns of the tree list: name, file (hidden), description.
    TcxTreeList *cxTreeList1;
    TButton *cxButton1, *cxButton2, *cxButton3, *cxButton4, *cxButton5, *cxButton6;

    void StartClick();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void ConfigClick();

protected:
    // Closing in any way keeps the list when it was changed (AppListSaveFileName).
    void DoClose(TCloseAction &Action) override;

private:
    TButton *MakeButton(const char *Name, int Left);
    void SetTexts();
    QStringList FocusedTexts() const;
    std::vector<TAppListEntry> Entries() const;

    std::vector<TAppListEntry> FRead; // the list as it was read
};

} // namespace vel
