#pragma once
// TAppDesigner ("Администратор проекта"): the project browser. A list of one folder's items
// with their item-class images, beside the folder tree of every open project; it opens,
// closes, renames, deletes, creates, copies, cuts and pastes items through the project
// model, changes their creation order and switches the active project.
#include "project/dialogs/ProjectImages.h"
#include "ide/desktop/SiteFrm.h"
#include "kernel/CommonEditActions.h"
#include <QList>
#include <functional>

class QAction;
class QListView;
class QMenu;
class QToolBar;
class QModelIndex;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace vel {

class TAppDesignerHost;
class TProjectItem;
class TRootItem;
class TTreeViewForm;

class TAppDesigner : public TDockSiteForm, public IClipboard {
    Q_OBJECT

public:
    enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

    // Reads its settings, installs the shell registration hook of the item classes and
    // makes the folder tree; Host may be nil (no main window: nothing is opened).
    explicit TAppDesigner(TAppDesignerHost *Host, QWidget *Parent = nullptr);
    ~TAppDesigner() override;

    TAppDesignerHost *Host() const { return FHost; }
    TTreeViewForm *TreeViewForm() const { return FTreeForm; }
    const TProjectImages &Images() const { return ProjectImages(); }
    QStandardItemModel *ListModel() const { return FModel; }
    QListView *IconView() const { return FIconView; }
    QTreeView *ReportView() const { return FReportView; }

    TProjectItem *SelectedItem() const { return FSelectedItem; }
    TProjectItem *Folder() const { return FFolder; }
    const QList<TProjectItem *> &ClipboardItems() const { return FClipboardItems; }
    bool CutMode() const { return FCutMode; }
    bool Deleting() const { return FDeleting; }
    int SortType() const { return FSortType; }
    void SetSortType(int Value);
    int ViewStyle() const { return FViewStyle; }
    void SetViewStyle(int Value);

    // ---- what the main window calls ----
    void OpenFolder(TProjectItem *NewFolder);
    void SelectItem(TProjectItem *Item);
    // The row of an item of Folder (added when missing), -1 for another item.
    int UpdateRow(TProjectItem *Item);
    void ShowItemRow(TProjectItem *Item);
    void RowDeleted(TProjectItem *Item);
    void BuildCreateMenus();
    void ShowTree(bool Show);
    bool CanPasteItems() const;
    // Open and close of projects (the folder tree's entries).
    void ProjectOpened(TRootItem *Project);
    void ProjectClosed(TRootItem *Project);
    // The browser's part of the main window's item event handlers.
    void ItemDeleted(TProjectItem *Item);
    void ItemRenamed(TProjectItem *Item);
    void ItemMoved(TProjectItem *OldItem, TProjectItem *NewItem);

    // ---- rows ----
    int RowOf(const TProjectItem *Item) const;
    TProjectItem *RowItem(int Row) const;
    QStringList RowCaptions() const;
    int RowCount() const;
    bool RowIsCut(int Row) const;
    // The items of the selected rows in row order.
    QList<TProjectItem *> SelectedRowItems() const;
    // Selects exactly the rows of Items; the first becomes SelectedItem.
    void SetSelectedRowItems(const QList<TProjectItem *> &Items);
    void RemoveRow(TProjectItem *Item);

    // ---- commands ----
    // One clipboard line: the project's file name, "::", the item's path.
    static QString ClipboardLine(TProjectItem *Item);
    // Asks, then deletes SelectedItem and the other selected rows' items.
    void DeleteItems();
    // Creates an item of the class at that index of the class manager in Folder (-1: nothing).
    TProjectItem *CreateItem(int ClassIndex);
    // The accepted in-place edit of an item's caption.
    void AcceptRename(TProjectItem *Item, const QString &NewCaption);
    void StartRename();
    void OpenSelected();
    void Upper();
    void RefreshFolder();
    void ActivateSelectedProject();
    void CloseSelectedProject();
    void CloseSelectedItem();
    // Asks for the new order of Folder's children (the editor hook), then applies it.
    void CreationOrder();
    // Line i names the child that gets index i.
    void ApplyCreationOrder(const QStringList &Captions);
    // The creation-order editor: true on OK with Lines in their new order (by default the
    // designer's order dialog).
    std::function<bool(QStringList &Lines)> EditCreationOrder;
    // The main window's actions exist now: the tool bar and the menus are made again with them.
    void HostActionsReady() { MakeMenus(); }

    QAction *Action(const QString &Name) const;
    QMenu *ListMenu() const { return FListMenu; }
    QMenu *ItemMenu() const { return FItemMenu; }
    QMenu *TreeMenu() const { return FTreeMenu; }
    // Enables the "Создать" entries for Folder (the list menu's rule).
    void UpdateCreateMenu();
    // Enables and shows the actions by their rules.
    void UpdateActions();

    // ---- IClipboard ----
    HRESULT QueryInterface(const TGUID &Iid, void **Obj) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool CanRedo() override { return false; }
    bool CanUndo() override { return FCutMode; }
    bool CanCopy() override;
    bool CanPaste() override { return CanPasteItems(); }
    bool CanClear() override;
    bool CanSelectAll() override { return true; }
    void Copy() override;
    void Cut() override;
    void Paste() override;
    void Clear() override { DeleteItems(); }
    void Undo() override;
    void Redo() override {}
    void SelectAll() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool event(QEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    QString RowCaption(TProjectItem *Item) const;
    void FillRow(int Row, TProjectItem *Item);
    void FillList();
    void SortRows();
    void SetRowCut(int Row, bool Cut);
    void ClearCut();
    void PutOnClipboard();
    void ListSelectionChanged();
    void RowEdited(QStandardItem *Cell);
    void UnlockRootOf(TProjectItem *Item);
    bool ListHasFocus() const;
    bool TreeHasFocus() const;
    void MakeActions();
    void MakeMenus();
    void FitToolBar();
    void AddCreateEntry(QMenu *Menu, const QString &Caption, const QIcon &Icon, int Tag);
    void ShowListMenu(const QPoint &Pos);

    TAppDesignerHost *FHost;
    TTreeViewForm *FTreeForm = nullptr;
    QStandardItemModel *FModel;
    QStackedWidget *FViews;
    QListView *FIconView;
    QTreeView *FReportView;
    TProjectItem *FSelectedItem = nullptr;
    TProjectItem *FFolder = nullptr;
    QList<TProjectItem *> FClipboardItems;
    bool FCutMode = false;
    bool FDeleting = false;
    bool FFilling = false;
    int FSortType = 2;
    int FViewStyle = 0;
    QList<QAction *> FActions;
    QMenu *FListMenu = nullptr, *FItemMenu = nullptr, *FTreeMenu = nullptr;
    QMenu *FListCreate = nullptr, *FTreeCreate = nullptr;
    QToolBar *FToolBar = nullptr;
};

} // namespace vel
