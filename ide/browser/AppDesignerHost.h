#pragma once
// What the project browser needs of the main window; the main window implements it.
#include <QString>

class QAction;

namespace vel {

class TProjectItem;
class TRootItem;

class TAppDesignerHost {
public:
    virtual ~TAppDesignerHost() = default;

    // The main window's state.
    virtual TRootItem *CurrentProject() const = 0;
    virtual void SetCurrentItem(TProjectItem *Item) = 0;
    // The open project of that file name (exact, case-sensitive), or nil.
    virtual TRootItem *FindProject(const QString &FileName) const = 0;

    // The project and item commands.
    virtual void ActivateProject(TRootItem *Project) = 0;  // current project and item
    virtual void CloseProject(TRootItem *Project) = 0;
    virtual void CloseItem(TProjectItem *Item) = 0;
    virtual void OpenItem(TProjectItem *Item) = 0;  // with its designer
    // Puts the main window's five item event handlers on a new item.
    virtual void InstallItemEvents(TProjectItem *Item) = 0;
    // The script editor refreshes the item's tab (after a rename).
    virtual void RefreshEditorTab(TProjectItem *Item) {}
    // The main window's actions by name ("ProjectExport", "ProjectImport", "CommonEditCut",
    // "CommonEditCopy", "CommonEditPaste", "FileItemProps"); nil for one it has not.
    virtual QAction *MainAction(const QString &Name) const { return nullptr; }
};

} // namespace vel
