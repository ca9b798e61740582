#pragma once
// The command table of the environment: every command once, with its caption, shortcut,
// category, hint, tag, enabling rule and handler. The actions are components of one action
// list (`StandardActions`) on the main window; each has a Qt action as its peer in the menus
// and tool bars, whose shortcut acts in the main window only, so that a key the editor or a
// designer also uses reaches one command in each window.
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace vel {

class TAction;
class TActionList;
class TComponent;
class TIDEForm;

// How a command's enabled state is decided.
enum class TEnableKind { Always, Never, Rule, Focus };

struct TActionRow {
    const char *Name;
    QString Caption;
    const char *ShortCut;  // portable key text ("Ctrl+Alt+F11"), "" for none
    TEnableKind Kind;
    std::function<bool(TIDEForm &)> Enabled;  // for Rule
    std::function<void(TIDEForm &)> Execute;  // empty: the command has no handler
    QString Hint{};                           // empty: the caption without its accelerator mark
    int Tag = 0;
    bool Visible = true;
};

// The rows in the order of the table.
const std::vector<TActionRow> &ActionRows();
// The category of an action by its name.
QString ActionCategory(const QString &Name);

class TStandardActions {
public:
    TStandardActions(TIDEForm *Ide, TComponent *Owner);
    ~TStandardActions();

    TActionList *List() const { return FList; }
    TAction *Action(const QString &Name) const;
    QAction *Peer(const QString &Name) const;
    const TActionRow *Row(const QString &Name) const;
    // Runs every enabling rule (what the idle time does) and brings the peers up to date.
    void UpdateActions();
    // Updates, then runs the command when it is enabled; false when it did not run.
    // An error of the command is shown as the application shows errors.
    bool Execute(const QString &Name);

    void BuildMenus(QMenuBar *Bar);
    QMenu *ReopenMenu() const { return FReopen; }
    // Names, "" for a separator.
    void FillToolBar(QToolBar *Bar, const QStringList &Names);
    // The menu items without an action (by caption): "Выход", "О программе...", ...
    QAction *MenuCommand(const QString &Caption) const { return FMenuCommands.value(Caption); }

private:
    void Sync(const TActionRow &Row);
    // Runs the command's enabling rule; true when the environment's edit target answered it.
    bool UpdateAction(const TActionRow &Row, TAction *Action);
    TIDEForm *FIde;
    TActionList *FList;
    QHash<QString, TAction *> FActions;
    QHash<QString, QAction *> FPeers;
    QHash<QString, QAction *> FMenuCommands;
    QMenu *FReopen = nullptr;
};

} // namespace vel
