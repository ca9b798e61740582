#pragma once
// TCodeNavigator ("Навигатор кода"): the routines of the current script item as a tree
// sorted by name under the item's entry; a double click opens the editor at a routine, or
// the designer of a visual item on the item's entry. The main window docks it (in the
// editor's left panel by default).
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace vel {

class TProjectItem;
class TScriptEditor;

class TCodeNavigator : public QWidget {
    Q_OBJECT
public:
    static constexpr int RootImage = 69;
    static constexpr int RoutineImage = 85;

    explicit TCodeNavigator(TScriptEditor *Editor, QWidget *Parent = nullptr);

    // Lists the item's routines when it holds code and has an editor tab whose language
    // has a code designer; otherwise the navigator is empty.
    void ShowItem(TProjectItem *Item);
    void Clear();
    TProjectItem *Item() const { return FItem; }
    // The routine names of the shown item, in source order.
    const QStringList &Routines() const { return FRoutines; }
    QTreeWidget *Tree() const { return FTree; }
    // What a double click on the entry does.
    void OpenEntry(QTreeWidgetItem *Entry);

protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    TScriptEditor *FEditor;
    QTreeWidget *FTree;
    TProjectItem *FItem = nullptr;
    QStringList FRoutines;
    // Looked up once and shared by every entry (a style's icon lookup is costly).
    QIcon FRootIcon, FRoutineIcon;
    void LookUpIcons();
};

} // namespace vel
