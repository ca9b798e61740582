// How the main window follows the project model's item events, the active designed form
// and the package loader.
#include "ide/core/IdeMain.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/Dialogs.h"
#include "project/app/KRApp.h"
#include "project/model/ItemFactory.h"
#include "project/model/Projects.h"

namespace vel {

// Keeps the window's editor, browser, debugger and designer list in step with the project model.
// InitIDE hangs the item handlers on the item manager, ItemMoved puts them on a replacement item,
// and HookPackageLoader wires the package handlers. They share FCurrentItem and FDesignedItems,
// which hold plain pointers, so a handler must drop or replace an item there before the item goes
// away. Before a package unloads, its designed forms are closed first and then its items and
// projects, and a refusal at either stage stops the unload.
void TIDEForm::ItemSaving(TProjectItem *Item)
{
    if (!Item->Contents().Contains(icCode))
        return;
    if (FParts.Editor->HasTab(Item))
        FParts.Editor->CommitText(Item);
    if (Options().StoreDebugInfo)
        Item->WriteDebugInfo();
    if (FParts.Editor->NavigatorShows(Item))
        FParts.Editor->NavigatorShowItem(Item);
}

void TIDEForm::ItemClosing(TProjectItem *Item)
{
    if (FDesignedItems.removeAll(Item))
        FParts.Debugger->RemoveItemBreakpoints(Item);
    if (Item->Contents().Contains(icCode)) {
        FParts.Editor->NavigatorClear();
        FParts.Debugger->ClearLists();
        FParts.Editor->CloseEditor(Item);
    }
    // Only a project that is its own root leaves the browser here. Its file enters the recent
    // list, from which OpenProjectFile takes it again.
    if (auto *root = dynamic_cast<TRootItem *>(Item); root && Item->GetRoot() == Item) {
        FParts.Browser->RemoveProject(root);
        AddRecentFile(root->FileName());
    }
    // The current item falls back to its project. A root has nothing above it here and stays as it
    // is.
    if (FCurrentItem == Item && Item->GetRoot() != Item)
        SetCurrentItem(Item->GetRoot());
    Item->SetState(isNone);
}

void TIDEForm::ItemDeleted(TProjectItem *Item)
{
    FParts.Debugger->DetachProjectDebugging(Item);
    if (Item->Options().Contains(ioContainer))
        FParts.Browser->RemoveContainer(Item);
    FParts.Browser->RemoveItemRow(Item);
    if (FCurrentItem == Item)
        SetCurrentItem(Item->Parent());
    // An entry left behind would make CloseVisualItems try to close an item that no longer exists.
    FDesignedItems.removeAll(Item);
}

void TIDEForm::ItemRenamed(TProjectItem *Item)
{
    FParts.Browser->RefreshItem(Item);
    // An item that is not loaded needs only its browser row refreshed.
    if (Item->Contents().Contains(icCode) && Item->Loaded()) {
        if (Item->Designer() && Item->Designer()->HasCodeDesigner())
            Item->Designer()->RenameModule(QString(), Item->Name());
        if (FParts.Editor->ActiveItem() == Item)
            FParts.Editor->RefreshTab(Item);
        if (FParts.Editor->NavigatorShows(Item))
            FParts.Editor->NavigatorShowItem(Item);
    }
}

void TIDEForm::ItemMoved(TProjectItem *Item, TProjectItem *NewItem, bool CopyLoadedState)
{
    SetItemEvents(NewItem);
    FParts.Browser->RefreshItem(NewItem);
    SetCurrentItem(NewItem);
    if (!CopyLoadedState)
        return;
    if (NewItem->Contents().Contains(icCode) && NewItem->Loaded()) {
        NewItem->LoadDebugInfo();
        FParts.Debugger->ClearLists();
        FParts.Debugger->ShowItem(NewItem);
        // Asked before MoveEntry, because the question is about the old item and the answer
        // decides whether the navigator follows to the new one.
        const bool navigated = FParts.Editor->NavigatorShows(Item);
        FParts.Editor->MoveEntry(Item, NewItem);
        FParts.Editor->Activate(NewItem);
        if (navigated)
            FParts.Editor->NavigatorShowItem(NewItem);
    }
    if (NewItem->Contents().Contains(icVisual) && NewItem->Loaded()) {
        // The new item takes the old one's place in the list, so the order of the designed items
        // is kept.
        const int at = FDesignedItems.indexOf(Item);
        if (at >= 0)
            FDesignedItems[at] = NewItem;
        if (NewItem->Designer())
            NewItem->Designer()->OnCloseForm = [this] { ItemFormClose(); };
        NewItem->ShowDesigner();
    }
}

void TIDEForm::ItemFormClose()
{
    // The closed form is taken to be the current item's. Without an editor tab there is nothing to
    // return to, and the state stays unchanged.
    TProjectItem *item = FCurrentItem;
    if (!item || !FParts.Editor->HasTab(item))
        return;
    item->SetState(isEditing);
    FParts.Editor->Activate(item);
}

TProjectItem *TIDEForm::ItemOfDesignForm(TFormDesigner *Designer) const
{
    if (!Designer)
        return nullptr;
    // Searches from the end, so the item designed last wins.
    for (int i = int(FDesignedItems.size()) - 1; i >= 0; --i) {
        TProjectItem *item = FDesignedItems[i];
        if (item->Designer() && item->Designer()->FormDesigner() == Designer)
            return item;
    }
    return nullptr;
}

void TIDEForm::ActiveDesignerChanged(TFormDesigner *Designer)
{
    // Set before ActiveInspector is asked, since that call is given no designer and has to find
    // the active one itself.
    FActiveDesigner = Designer;
    FInspectorWindow->SetInspector(ActiveInspector());
    // With no designer, or one that belongs to no listed item, the current item stays as it was.
    if (TProjectItem *item = ItemOfDesignForm(Designer)) {
        SetCurrentItem(item);
        item->SetState(isDesigning);
    }
}

// ---------------------------------------------------------------- packages

bool TIDEForm::PackageLoaderBeforeUnload(TModuleHandle Package)
{
    if (!FDesignedItems.isEmpty()) {
        if (MessageDlg(QStringLiteral("Перед выгрузкой библиотеки будут закрыты все формы.\r\nПродолжать?"), mtWarning,
                       TMsgDlgButtons{mbYes, mbCancel}) != mrYes)
            return false;
        if (!CloseVisualItems())
            return false;
    }
    // An error closing the package's items refuses the unload and goes on to the caller.
    ClosePackageItems(Package);
    return true;
}

namespace {

bool FromPackage(const TProjectItem *Item, TModuleHandle Package)
{
    // An item without a factory belongs to no package.
    return Item->Factory() && Item->Factory()->Module == Package;
}

} // namespace

void TIDEForm::ClosePackageItems(TModuleHandle Package)
{
    if (!Projects)
        return;
    const std::function<void(TProjectItem *)> closeIn = [&](TProjectItem *Parent) {
        // Runs backwards because deleting a child shortens the list: with children 0, 1, 2,
        // removing 2 leaves 0 and 1 where they were.
        for (int i = Parent->GetItemCount() - 1; i >= 0; --i) {
            TProjectItem *child = Parent->Children().at(i);
            if (!FromPackage(child, Package)) {
                // An item from elsewhere stays, but the package's items may lie deeper below it.
                closeIn(child);
                continue;
            }
            CloseItem(child);
            // Still being loaded is how a refused close shows. The exception ends the whole pass,
            // and items deleted before it stay deleted.
            if (child->Loaded())
                throw Exception(QStringLiteral("Элемент '%1' не закрыт.").arg(child->Caption()));
            if (child->Options().Contains(ioContainer))
                FParts.Browser->RemoveContainer(child);
            FParts.Browser->RemoveItemRow(child);
            if (FCurrentItem == child)
                SetCurrentItem(Parent);
            // The model's own operation takes the child out of its parent and frees what is below it.
            delete child;
        }
    };
    // Works on a copy, since closing a project changes the Projects list; the check below skips
    // any that has left it meanwhile.
    const QList<TRootItem *> open = *Projects;
    for (int i = int(open.size()) - 1; i >= 0; --i) {
        TRootItem *project = open[i];
        if (!Projects->contains(project))
            continue;
        if (FromPackage(project, Package)) {
            if (!DoCloseProject(project))
                throw Exception(QStringLiteral("Проект '%1' не закрыт.").arg(project->Caption()));
        } else {
            closeIn(project);
        }
    }
}

void TIDEForm::PackageLoaderPackageChanged()
{
    // The pages a package's registration entries added, or its unloading took away.
    if (FPaletteWidget)
        FPaletteWidget->Refresh();
    if (Projects)
        for (TRootItem *project : *Projects)
            FParts.Browser->RebuildProject(project);
    FParts.Browser->RebuildCreateMenus();
    // Rebuilding the projects replaced the browser's contents, so a current container is selected
    // again.
    if (FCurrentItem && FCurrentItem->Options().Contains(ioContainer))
        FParts.Browser->SelectItem(FCurrentItem);
}

} // namespace vel
