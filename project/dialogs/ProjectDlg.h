#pragma once
// The item browser "Обзор": the current folder in a folder box with a drop-down tree of the
// whole project, the folder's children in a list filtered by item class, the name of the
// chosen or a new item. The development environment opens items and picks places with it.
#include "project/dialogs/DialogRun.h"
#include "project/dialogs/ItemViews.h"
#include "project/model/ItemTypes.h"

namespace vel {

class TItemFactory;

class TProjectDialogForm : public TForm {
    VEL_CLASS(TProjectDialogForm, TForm)

public:
    explicit TProjectDialogForm(TComponent *AOwner);

    // A container is shown in the trees only when its options hold all of IncludeOptions,
    // and left out when they hold all of ExcludeOptions.
    TItemOptions IncludeOptions;
    TItemOptions ExcludeOptions;
    // -1: every child; else only children of the class at that place of the type list
    // (0 = the first class after "Все").
    int FilterIndex = -1;

    // Shows the browser over Item's project; the modal result (OK = 1).
    int BrowseProject(TProjectItem *Item);
    void SetFilterForItemClass(TProjectItem *Item);
    TProjectItem *GetSelectedFolder() const { return FFolder; }
    TProjectItem *GetSelectedItem() const;
    QString GetItemName() const { return NameEdit->Text(); }
    void SetSelectedFolder(TProjectItem *Item);
    void SetSelectedItem(TProjectItem *Item);
    void SetImages(const QList<QIcon> &Images);

    // The item class of each type-list entry after "Все".
    const QList<TItemFactory *> &TypeClasses() const { return FTypeClasses; }

    // What the controls do (the Qt view calls these; tests call them directly).
    void ChooseEntry();                 // double click, OK, Enter in the list, folder box or name edit
    void CancelKey();                   // Escape in those controls
    void TypeChange(int Index);         // another entry of TypeCombo
    void ListSelect(int Index);         // a list entry selected
    void DropDown();                    // the drop button, or a click on the folder box
    void DropTreeHover(TItemTree::TNode *Node);
    void DropTreeRelease();
    void DropTreeExit();
    void UpperClick();
    void RootClick();
    void SetReportView(bool Report);    // ListButton (false) and TableButton (true)

    TItemTree *SelView = nullptr;
    TButton *DropButton = nullptr;
    TItemTree *DropDownTree = nullptr;
    TButton *UpperButton = nullptr, *RootButton = nullptr, *NewFolderButton = nullptr;
    TButton *ListButton = nullptr, *TableButton = nullptr;
    TItemList *List = nullptr;
    TPanel *BottomPanel = nullptr;
    TEdit *NameEdit = nullptr;
    TComboBox *TypeCombo = nullptr;
    TButton *OpenButton = nullptr, *CancelBtn = nullptr;

protected:
    void Resize() override;

private:
    void FillList();
    void FillTypeCombo();
    TProjectItem *FRoot = nullptr;
    TProjectItem *FFolder = nullptr;
    TItemTree::TNode *FMarked = nullptr;
    QList<TItemFactory *> FTypeClasses;
};

extern TProjectDialogForm *ProjectDialogForm;

} // namespace vel
