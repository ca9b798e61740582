#pragma once
// TTreeViewForm ("Папки"): the folders of every open project under one entry "Проекты",
// docked beside the project browser's list.
#include "ide/desktop/DockForm.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace vel {

class TAppDesigner;
class TProjectItem;
class TRootItem;

class TTreeViewForm : public TDockableForm {
    Q_OBJECT

public:
    explicit TTreeViewForm(TAppDesigner *Browser);

    QTreeWidget *TreeView() const { return FTree; }
    QTreeWidgetItem *ProjectsEntry() const { return FProjects; }

    void AddProject(TRootItem *Project);
    void RemoveProject(TRootItem *Project);
    void RefreshFolder(TProjectItem *Item);
    void SelectFolder(TProjectItem *Item);
    void AddFolderNode(TProjectItem *Item);
    void RemoveItem(TProjectItem *Item);
    QTreeWidgetItem *FindTreeNode(TProjectItem *Item) const;
    void ResetImageIndex(int Index);
    // The entry's cut mark (drawn greyed).
    void SetCutMark(TProjectItem *Item, bool Cut);
    // Redraws the active project in bold.
    void Repaint();

    static TProjectItem *ItemOf(const QTreeWidgetItem *Entry);
    TProjectItem *SelectedItem() const;

private:
    void Fill(QTreeWidgetItem *Entry, TProjectItem *Item, bool OnlyContainers);
    QTreeWidgetItem *AddEntry(QTreeWidgetItem *Parent, TProjectItem *Item, const QString &Text);
    void SortEntry(QTreeWidgetItem *Entry);
    void UpdateFolderImages(QTreeWidgetItem *Entry);
    void SelectionChanged();

    TAppDesigner *FBrowser;
    QTreeWidget *FTree;
    QTreeWidgetItem *FProjects;
    bool FSelecting = false;
};

} // namespace vel
