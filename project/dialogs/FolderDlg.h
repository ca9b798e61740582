#pragma once
// The folder picker "Обзор папок": the project's containers as a tree; OK once one is chosen.
#include "project/dialogs/DialogRun.h"
#include "project/dialogs/ItemViews.h"
#include "project/model/ItemTypes.h"

namespace vel {

class TFolderDialog : public TForm {
    VEL_CLASS(TFolderDialog, TForm)

public:
    explicit TFolderDialog(TComponent *AOwner);

    TItemOptions IncludeOptions;
    TItemOptions ExcludeOptions;
    // The class id of the item to be placed (the development environment sets it).
    TGUID ItemClassID{};

    int BrowseProject(TProjectItem *Item);
    TProjectItem *GetSelectedFolder() const;
    void SetSelectedFolder(TProjectItem *Item);
    void SetImages(const QList<QIcon> &Images) { SelView->SetImages(Images); }

    // A node selected; Enter or a double click; Escape.
    void NodeSelected();
    void ChooseSelected();
    void CancelKey() { SetModalResult(mrCancel); }

    TItemTree *SelView = nullptr;
    TButton *OKBtn = nullptr, *CancelBtn = nullptr;

protected:
    void Resize() override;
};

extern TFolderDialog *FolderDialog;

} // namespace vel
