// TCodeNavigator ("Навигатор кода"): the routines of the current script item as a sorted tree that
// opens the editor or the designer.
#include "ide/editor/CodeNavigator.h"
#include "ide/editor/ScriptEditor.h"
#include "project/model/ProjectItem.h"
#include <QEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vel {

namespace {
// Shows the routines of one script item in a tree and passes double clicks on to the editor or the
// designer. ShowItem() rebuilds everything from the editor's routine names and sets FItem only
// when there is something to show; OpenEntry() relies on that. Each show event refreshes the tree
// from the editor's current item, and a style change rebuilds it with new icons.
constexpr int ImageRole = Qt::UserRole + 1;
}

TCodeNavigator::TCodeNavigator(TScriptEditor *Editor, QWidget *Parent) : QWidget(Parent), FEditor(Editor)
{
    setObjectName(QStringLiteral("CodeNavigator"));
    setWindowTitle(QStringLiteral("Навигатор кода"));
    FTree = new QTreeWidget(this);
    FTree->setHeaderHidden(true);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setSortingEnabled(true);
    FTree->sortByColumn(0, Qt::AscendingOrder);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTree);
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Entry, int) { OpenEntry(Entry); });
    if (FEditor)
        FEditor->SetNavigator(this);
}

void TCodeNavigator::Clear()
{
    FRoutines.clear();
    FTree->clear();
    // FItem is a plain pointer, so this has to run before the shown item is deleted.
    FItem = nullptr;
}

void TCodeNavigator::ShowItem(TProjectItem *Item)
{
    FTree->setUpdatesEnabled(false);
    // With sorting on, the tree would re-sort as entries arrive; it is switched back on once after
    // filling.
    FTree->setSortingEnabled(false);
    FTree->clear();
    FRoutines.clear();
    FItem = nullptr;
    QStringList names;
    // The order guards the calls: the item and editor are checked for null before use, and
    // RoutineNames() fills names last. If any test fails the tree stays empty.
    if (Item && Item->Contents().Contains(icCode) && FEditor && FEditor->MemoOf(Item) &&
        FEditor->RoutineNames(Item, names)) {
        if (FRoutineIcon.isNull())
            LookUpIcons();
        auto *root = new QTreeWidgetItem(FTree, {Item->Name()});
        root->setData(0, ImageRole, RootImage);
        root->setIcon(0, FRootIcon);
        // Keeps the source order, which the sorted tree loses.
        FRoutines = names;
        // Built apart and added at once, sorted once: a unit may hold thousands of routines.
        QList<QTreeWidgetItem *> entries;
        entries.reserve(names.size());
        for (const QString &name : names) {
            auto *entry = new QTreeWidgetItem({name});
            entry->setData(0, ImageRole, RoutineImage);
            entry->setIcon(0, FRoutineIcon);
            entries << entry;
        }
        root->addChildren(entries);
        root->setExpanded(true);
        FItem = Item;
    }
    FTree->setSortingEnabled(true);
    FTree->sortByColumn(0, Qt::AscendingOrder);
    FTree->setUpdatesEnabled(true);
}

void TCodeNavigator::LookUpIcons()
{
    FRootIcon = style()->standardIcon(QStyle::SP_FileIcon, nullptr, this);
    FRoutineIcon = style()->standardIcon(QStyle::SP_ArrowRight, nullptr, this);
}

void TCodeNavigator::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::StyleChange) {
        // Null icons make the next ShowItem() look them up again, even when no item is shown now.
        FRootIcon = FRoutineIcon = QIcon();
        if (FItem)
            ShowItem(FItem);
    }
}

void TCodeNavigator::OpenEntry(QTreeWidgetItem *Entry)
{
    if (!Entry || !FItem)
        return;
    // Only routines have a parent; the top entry stands for the item itself.
    if (Entry->parent()) {
        // FEditor needs no check, since FItem is set only when there is an editor.
        FEditor->ShowMethod(FItem, Entry->text(0));
        return;
    }
    if (FItem->Contents().Contains(icVisual))
        FItem->ShowDesigner();
}

void TCodeNavigator::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    if (FEditor)
        ShowItem(FEditor->Host()->CurrentItem());
}

} // namespace vel
