// The environment's command table, each command once with its caption, shortcut, category, hint,
// enabling rule and handler, and the action list made from it.
#include "ide/core/StandardActions.h"
#include "ide/core/IdeAbout.h"
#include "ide/core/IdeMain.h"
#include "ide/core/WindowList.h"
#include "ide/debugger/KRDebug.h"
#include "kernel/CommonEditActions.h"
#include "platform/designer/DesignerDialogs.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/designer/FormDesigner.h"
#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/rtl/DroppedError.h"
#include "project/app/KRApp.h"
#include "project/model/Projects.h"
#include <QAction>
#include <QFile>
#include <QIcon>
#include <algorithm>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QUrl>
#include <QVariant>

namespace vel {

namespace {

using R = TEnableKind;

// ---- the enabling rules ----
bool HasProject(TIDEForm &I) { return I.CurrentProject(); }
// The null test comes first, so Loaded() is asked only of an item that exists. Rules and handlers
// that build on this one read CurrentItem() again without testing it.
bool ItemLoaded(TIDEForm &I) { return I.CurrentItem() && I.CurrentItem()->Loaded(); }
// The && stops at the first false, so Contents() is read only from a loaded item.
bool LoadedCode(TIDEForm &I) { return ItemLoaded(I) && I.CurrentItem()->Contents().Contains(icCode); }
// Only DelphiScript compiles.
bool CompilesProject(TIDEForm &I)
{
    // The comparison is exact and case sensitive, so a project whose language reads "delphiscript"
    // fails the rule.
    return HasProject(I) && I.CurrentProject()->ScriptLanguage() == QLatin1String("DelphiScript");
}
// Tests each link of the chain from the item to its form designer, because the handlers under this
// rule go through ItemDesigner(), which follows the same chain with no tests of its own.
bool DesignerActive(TIDEForm &I)
{
    TProjectItem *item = I.CurrentItem();
    return item && item->Designer() && item->Designer()->Active() && item->Designer()->FormDesigner();
}
bool EditorHasTab(TIDEForm &I) { return I.Parts().Editor->HasOpenTab(); }
// The break is asked of the main window, not of the item, so both must hold: a current item and a
// program stopped in a break.
bool ItemInBreak(TIDEForm &I) { return I.CurrentItem() && I.InBreak(); }

// Precondition: DesignerActive() has just answered true. Neither the current item nor its
// Designer() is tested here, so a row that uses this function needs that rule.
TFormDesigner *ItemDesigner(TIDEForm &I) { return I.CurrentItem()->Designer()->FormDesigner(); }

// Window has to match the name the desktop knows the dockable window by, as "TLogForm" or
// "TEvalForm". It is passed on as Latin-1 text.
void ShowDock(TIDEForm &I, const char *Window)
{
    I.Parts().Desktop->ShowDockable(QString::fromLatin1(Window), true);
}

// Every control of the form, its place and size by the factor in percent.
void ScaleDialog(TIDEForm &I)
{
    // The box opens with 100, the factor that changes nothing, so accepting it untouched ends at
    // the early return below.
    QString text = QStringLiteral("100");
    if (!InputQuery(QStringLiteral("Масштаб"), QStringLiteral("Коэффициент масштабирования (%):"), text))
        return;
    bool ok = false;
    const int percent = text.toInt(&ok);
    // Text that is not a whole number, such as "12.5" or "50%", leaves ok false and ends quietly.
    // Zero or less would collapse or mirror the controls, and 100 would open an edit with nothing
    // to change.
    if (!ok || percent <= 0 || percent == 100)
        return;
    TFormDesigner *d = ItemDesigner(I);
    // The whole loop goes to the designer as a single Edit() call, so the scaling of all the
    // controls reaches it as one change and not as one per control.
    d->Edit([d, percent] {
        // Goes through the root's components, so the root itself keeps its size, and components
        // that are not controls fail the cast and are passed over. Multiplying before dividing
        // matters in whole numbers: a width of 30 at 75 percent is 2250 / 100 = 22, while 75 / 100
        // first would give 0. The fraction is dropped, so 25 scaled by 50 and then by 200 comes
        // back as 12 and then 24.
        for (int i = 0; i < d->Root()->ComponentCount(); ++i)
            if (auto *c = dynamic_cast<TControl *>(d->Root()->Components(i)))
                c->SetBounds(c->Left() * percent / 100, c->Top() * percent / 100, c->Width() * percent / 100,
                             c->Height() * percent / 100);
    });
}

// Takes the caption by value because remove() changes the string in place. "&Найти..." becomes
// "Найти...", with its dots kept, and the blank at the end of "О программе " goes.
QString Plain(QString Caption) { return Caption.remove(QLatin1Char('&')).trimmed(); }

// Builds the table that the rest of this code reads by name. The order of the rows is also the
// order in which the actions are made and later refreshed.
std::vector<TActionRow> MakeRows()
{
    // Wraps a named rule in the function type the row holds, so several rows can share one rule by
    // name while others write their own lambda in place.
    const auto rule = [](bool (*F)(TIDEForm &)) { return std::function<bool(TIDEForm &)>(F); };
    // The fields go by position: name, caption, shortcut, enabling kind, rule, handler, hint, tag,
    // visible. A Rule row must give a rule, since it is called without a test; Always, Never and
    // Focus rows leave it empty. To set a tag or the visible flag, the hint before it has to be
    // written too, as {} when there is none.
    std::vector<TActionRow> r = {
        // ---- File ----
        {"FileNew", "Создать...", "", R::Always, {}, [](TIDEForm &I) { I.NewCommand(); }},
        {"FileOpen", "&Открыть...", "Ctrl+O", R::Rule, rule(HasProject), [](TIDEForm &I) { I.BrowseCommand(-1); },
         "Открыть документ"},
        {"FileSave", "&Сохранить", "Ctrl+S", R::Rule,
         [](TIDEForm &I) { return ItemLoaded(I) && I.CurrentItem()->Modified(); },
         [](TIDEForm &I) { I.SaveItem(I.CurrentItem()); }, "Сохранить документ"},
        {"FileSaveAs", "Сохранить &как...", "", R::Rule,
         [](TIDEForm &I) {
             // The pointer may be null here. It is read only after ItemLoaded() has answered true,
             // so that test must stay first in the return.
             TProjectItem *i = I.CurrentItem();
             return ItemLoaded(I) && !i->Contents().Empty() && i->Options().Contains(ioCanMove);
         },
         [](TIDEForm &I) { I.SaveAsCommand(); }},
        {"FileClose", "Закрыть", "Ctrl+F4", R::Rule, rule(ItemLoaded),
         [](TIDEForm &I) { I.CloseItem(I.CurrentItem()); }},
        {"FileItemProps", "Свойства...", "", R::Rule, [](TIDEForm &I) { return I.CurrentItem() != nullptr; },
         [](TIDEForm &I) { I.CurrentItem()->EditProps(); }},
        {"OpenProject", "Открыть проект...", "", R::Always, {}, [](TIDEForm &I) { I.OpenProjectCommand(); }},
        {"SaveProject", "Сохранить проект", "", R::Rule,
         [](TIDEForm &I) {
             // Either flag is enough: a project whose own data is unchanged can still be saved
             // when its children have changed.
             TRootItem *p = I.CurrentProject();
             return p && (p->Modified() || p->ChildrenChanged());
         },
         [](TIDEForm &I) { I.SaveProjectCommand(); }},
        {"SaveProjectAs", "Сохранить проект как...", "", R::Rule, rule(HasProject),
         [](TIDEForm &I) { I.SaveProjectAsCommand(); }},
        {"FilePrint", "&Печать", "", R::Rule, rule(LoadedCode),
         [](TIDEForm &I) { I.Parts().Editor->Print(I.CurrentItem()); }},
        {"FilePrintSetup",
         "Настройка печати...",
         "",
         R::Always,
         {},
         [](TIDEForm &I) { I.Parts().Editor->PrintSetup(); }},
        {"CloseProject", "Закрыть проект", "", R::Rule, rule(HasProject),
         [](TIDEForm &I) { I.DoCloseProject(I.CurrentProject()); }},
        {"CloseAll", "Закрыть всё", "", R::Rule, [](TIDEForm &) { return Projects && !Projects->isEmpty(); },
         [](TIDEForm &I) { I.CloseAllProjects(); }},
        {"BrowseUnits", "Выбрать модуль", "Ctrl+F12", R::Rule, rule(HasProject),
         [](TIDEForm &I) { I.BrowseCommand(2); }},
        {"BrowseForms", "Выбрать форму", "Shift+F12", R::Rule, rule(HasProject),
         [](TIDEForm &I) { I.BrowseCommand(0); }},
        {"Switch", "Форма / модуль", "F12", R::Rule,
         [](TIDEForm &I) {
             // Switching needs two sides to switch between, so the item must hold both a visual
             // part and code, and it must not be running. As above, the pointer is read only once
             // ItemLoaded() has passed.
             TProjectItem *i = I.CurrentItem();
             return ItemLoaded(I) && i->Contents().Contains(icVisual) && i->Contents().Contains(icCode) &&
                    i->State() != isRunning;
         },
         [](TIDEForm &I) { I.SwitchCommand(); }},
        {"UpperFolder", "Вверх", "", R::Never, {}, {}, "Верхний уровень"},
        // ---- Common Edit Actions: by the focused control ----
        {"CommonEditUndo", "Отменить", "Ctrl+Z", R::Focus, {}, {}},
        {"CommonEditRedo", "&Повторить", "Shift+Ctrl+Z", R::Focus, {}, {}},
        {"CommonEditCut", "&Вырезать", "Ctrl+X", R::Focus, {}, {}},
        {"CommonEditCopy", "&Копировать", "Ctrl+C", R::Focus, {}, {}},
        {"CommonEditPaste", "&Вставить", "Ctrl+V", R::Focus, {}, {}},
        {"CommonEditDelete", "&Удалить", "Ctrl+Del", R::Focus, {}, {}},
        {"CommonEditSelectAll", "Выбрать всё", "Ctrl+A", R::Focus, {}, {}},
        // ---- Designer ----
        {"EditAlignToGrid", "Выровнять по сетке", "", R::Rule, rule(DesignerActive),
         [](TIDEForm &I) { ItemDesigner(I)->AlignToGrid(); }},
        {"EditBringToFront", "На передний план", "", R::Rule, rule(DesignerActive),
         [](TIDEForm &I) { ItemDesigner(I)->BringToFront(); }},
        {"EditSendToBack", "На задний план", "", R::Rule, rule(DesignerActive),
         [](TIDEForm &I) { ItemDesigner(I)->SendToBack(); }},
        {"EditAlign", "Выравнивание...", "", R::Rule, rule(DesignerActive),
         [](TIDEForm &I) { AlignDialog(ItemDesigner(I)); }},
        {"EditScale", "Масштаб...", "", R::Rule, rule(DesignerActive), ScaleDialog},
        {"EditSize", "Размер...", "", R::Rule, rule(DesignerActive), [](TIDEForm &I) { SizeDialog(ItemDesigner(I)); }},
        {"EditTabOrder", "Порядок перехода...", "", R::Rule, rule(DesignerActive),
         [](TIDEForm &I) { TabOrderDialog(ItemDesigner(I)); }},
        {"EditCreateOrder", "Порядок создания...", "", R::Rule, rule(DesignerActive),
         [](TIDEForm &I) { CreationOrderDialog(ItemDesigner(I)); }},
        {"EditLock", "Запретить перемещение", "", R::Rule, rule(DesignerActive),
         [](TIDEForm &I) { ItemDesigner(I)->SetLocked(!ItemDesigner(I)->Locked()); }},
        // ---- Find ----
        {"Find", "&Найти...", "Ctrl+F", R::Rule, rule(EditorHasTab), [](TIDEForm &I) { I.Parts().Editor->Find(); }},
        {"FindNext", "Найти &далее", "F3", R::Rule, rule(EditorHasTab),
         [](TIDEForm &I) { I.Parts().Editor->FindNext(); }},
        {"Replace", "&Замена...", "Ctrl+R", R::Rule, rule(EditorHasTab),
         [](TIDEForm &I) { I.Parts().Editor->Replace(); }},
        // ---- View ----
        {"ViewAdm",
         "Администратор",
         "Ctrl+Alt+F11",
         R::Always,
         {},
         [](TIDEForm &I) { I.Parts().Browser->Show(); },
         "Администратор проектов"},
        {"ViewObjIsp",
         "Инспектор",
         "F11",
         R::Always,
         {},
         [](TIDEForm &I) {
             // show() does nothing for an inspector that is already open but covered by other
             // windows; raise() is what brings that one to the front.
             I.InspectorWindow()->show();
             I.InspectorWindow()->raise();
         },
         "Инспектор объектов"},
        {"ViewAlignPalette", "Палитра выравнивания", "", R::Rule, rule(DesignerActive),
         [](TIDEForm &I) {
             // One palette for a form's window, beside it, brought forward when asked again.
             QWidget *form = I.DesignerWindow(I.CurrentItem());
             // The palette is made as a direct child of the form's window, so searching that
             // window's direct children by type finds the one already open for this form and not
             // one belonging to another form.
             auto *palette =
                 form ? form->findChild<TAlignPaletteWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
             if (!palette) {
                 palette = new TAlignPaletteWidget(ItemDesigner(I), form);
                 // A widget with a parent is otherwise drawn inside it. The tool flag makes the
                 // palette a floating window that still belongs to the form. It is set before
                 // show() because changing window flags hides a widget.
                 palette->setWindowFlag(Qt::Tool);
                 // Closing destroys the palette, so the next request finds none and builds and
                 // places a new one. Without this a closed palette would remain as a hidden child
                 // and come back at its old place.
                 palette->setAttribute(Qt::WA_DeleteOnClose);
                 // Takes the wider of what the contents ask for and what the title needs, as a
                 // narrow palette could otherwise cut its own caption short.
                 palette->resize(std::max(palette->sizeHint().width(), TitleFitWidth(palette)),
                                 palette->sizeHint().height());
                 // Clear of the form, the inspector and the main window; over the editor if
                 // nothing else is free.
                 QList<QRect> clear;
                 // The casts give the three pointers one type, which the braced list needs. A
                 // window that is null or hidden adds no rectangle, so it keeps no space free.
                 for (QWidget *w : {form, static_cast<QWidget *>(I.InspectorWindow()), static_cast<QWidget *>(&I)})
                     if (w && w->isVisible())
                         clear << w->frameGeometry();
                 // topRight() of a QRect is the last column inside it, so one more pixel is the
                 // first column beside the form: a frame at x 100 with width 400 ends at 499, and
                 // the palette asks for 500. With no form window the corner of the work area is
                 // used.
                 PlaceInWorkArea(palette, form ? form->frameGeometry().topRight() + QPoint(1, 0) : WorkArea().topLeft(),
                                 clear);
             }
             palette->show();
             palette->raise();
             palette->activateWindow();
         }},
        {"ViewEdit", "Редактор", "", R::Rule, rule(EditorHasTab),
         [](TIDEForm &I) { I.Parts().Editor->Activate(I.Parts().Editor->ActiveItem()); }},
        {"ViewCodeExpl", "Навигатор кода", "", R::Always, {}, [](TIDEForm &I) { ShowDock(I, "TCodeNavigator"); }},
        {"ViewDebugProjects",
         "Выполняемые приложения",
         "",
         R::Always,
         {},
         [](TIDEForm &I) { ShowDock(I, "TDebuggerView"); }},
        {"ViewBreakPoints",
         "Контрольные точки",
         "Ctrl+Alt+B",
         R::Always,
         {},
         [](TIDEForm &I) { ShowDock(I, "TBPListForm"); }},
        {"ViewWatches",
         "Контрольные значения",
         "Ctrl+Alt+W",
         R::Always,
         {},
         [](TIDEForm &I) { ShowDock(I, "TWatchListForm"); }},
        {"ViewCallStack",
         "Очередь вызовов",
         "Ctrl+Alt+S",
         R::Always,
         {},
         [](TIDEForm &I) { ShowDock(I, "TCallStackForm"); }},
        {"ViewMessages",
         "Протокол",
         "Ctrl+Alt+E",
         R::Always,
         {},
         [](TIDEForm &I) { ShowDock(I, "TLogForm"); },
         "Протокол сообщений"},
        // ---- Project ----
        {"ProjectImport",
         "Импорт...",
         "",
         R::Never,
         {},
         [](TIDEForm &) { ShowMessage(QStringLiteral("В стадии разработки.")); },
         "Импорт элемента"},
        {"ProjectExport", "Экспорт...", "", R::Always, {}, [](TIDEForm &I) { I.ExportCommand(); }, "Экспорт элемента"},
        {"ProjectAddToRepository", "Поместить в репозитарий", "", R::Never, {}, {}},
        {"ProjectCheckSyntax", "Проверить", "Ctrl+F9", R::Rule, rule(LoadedCode),
         [](TIDEForm &I) { I.CheckSyntaxCommand(); }},
        {"ProjectCheckAll", "Проверить всё", "", R::Rule, rule(HasProject), [](TIDEForm &I) { I.CheckAllCommand(); }},
        {"ProjectCompile", "Компилировать", "Shift+F9", R::Rule, rule(CompilesProject), {}, {}, 0, false},
        {"ProjectBuildAll", "Компилировать всё", "", R::Rule, rule(CompilesProject), {}, {}, 0, false},
        {"ProjectViewMain", "Главный элемент", "", R::Rule, rule(HasProject),
         [](TIDEForm &I) { I.OpenItem(I.CurrentProject(), true); }},
        {"ProjectProps", "Свойства...", "", R::Rule, rule(HasProject),
         [](TIDEForm &I) { I.CurrentProject()->EditProps(); }},
        {"ProjectAbout", "О программе ", "", R::Rule, rule(HasProject), [](TIDEForm &I) { I.AboutCommand(); },
         "Настройка диалога 'О программе'"},
        // ---- Debug ----
        {"DebugRun",
         "Пуск",
         "F9",
         R::Rule,
         [](TIDEForm &I) { return I.InBreak() || (HasProject(I) && I.CurrentProject()->Options().Contains(ioCanRun)); },
         [](TIDEForm &I) { I.RunCurrentProject(); },
         {},
         5},
        {"DebugMode",
         "Режим отладки",
         "Ctrl+D",
         R::Always,
         {},
         [](TIDEForm &I) { I.Parts().Debugger->SetConnected(!I.Parts().Debugger->Connected()); }},
        {"DebugRefresh", "Обновить отладчик", "Ctrl+Alt+D", R::Rule,
         [](TIDEForm &I) { return I.Parts().Debugger->Connected(); },
         [](TIDEForm &I) { I.Parts().Debugger->Reconnect(); }},
        {"DebugReset", "Прекратить отладку", "F2", R::Rule,
         [](TIDEForm &I) { return HasProject(I) && I.Parts().Debugger->DebugNodeCount(I.CurrentProject()) > 0; },
         [](TIDEForm &I) { I.Parts().Debugger->DetachProjectDebugging(I.CurrentProject()); }},
        {"DebugStepOver",
         "Следующая инструкция",
         "F8",
         R::Rule,
         rule(ItemInBreak),
         [](TIDEForm &I) { I.Parts().Debugger->ResumeDebugging(ide::braStepOver); },
         {},
         1},
        {"DebugStepIn",
         "Войти в инструкцию",
         "F7",
         R::Rule,
         rule(ItemInBreak),
         [](TIDEForm &I) { I.Parts().Debugger->ResumeDebugging(ide::braStepInto); },
         {},
         2},
        {"DebugStepOut",
         "Выйти из инструкции",
         "Ctrl+F8",
         R::Rule,
         rule(ItemInBreak),
         [](TIDEForm &I) { I.Parts().Debugger->ResumeDebugging(ide::braStepOut); },
         {},
         3},
        {"DebugStop", "&Прервать инструкцию", "Ctrl+F2", R::Rule, rule(ItemInBreak),
         [](TIDEForm &I) { I.Parts().Debugger->ResumeDebugging(ide::braAbort); }, "Прервать выполнение инструкции", 4},
        {"DebugRunToCursor", "Выполнить до курсора", "F4", R::Rule, rule(ItemInBreak), [](TIDEForm &) {}, {}, 0, false},
        {"DebugShowExecutionPoint", "Текущая инструкция", "", R::Rule, rule(ItemInBreak),
         [](TIDEForm &I) { I.Parts().Debugger->ShowExecutionPoint(); }, "Показать текущую инструкцию"},
        {"DebugCauseBreak", "Остановить на ближайшей инструкции", "", R::Rule,
         [](TIDEForm &I) { return HasProject(I) && I.CurrentProject()->DebugLockCount() > 0; },
         [](TIDEForm &I) { I.Parts().Debugger->CauseBreak(); }},
        {"DebugEvaluate", "Вычислить выражение", "Ctrl+F7", R::Rule, rule(LoadedCode),
         [](TIDEForm &I) { ShowDock(I, "TEvalForm"); }},
        {"DebugAddWatch", "Контрольное значение", "Ctrl+F5", R::Rule, rule(LoadedCode),
         [](TIDEForm &I) { I.Parts().Debugger->AddWatch(); }, "Добавить контрольное значение"},
        {"DebugAddBreakPoint", "Контрольная точка", "", R::Rule, rule(LoadedCode),
         [](TIDEForm &I) { I.Parts().Debugger->AddBreakPoint(); }, "Добавить контрольную точку"},
        // ---- Windows, Help ----
        {"SelectWindow", "Найти окно...", "", R::Always, {}, [](TIDEForm &) { ShowWindowList(); }},
        {"SmartHelp", "SmartHelp", "F1", R::Always, {}, [](TIDEForm &I) { I.Parts().Options->SmartHelp(QString()); }},
    };
    // Runs after the table is written, so a hint given in a row wins: "FileSave" keeps "Сохранить
    // документ", while "FileOpen" would get its caption only if its own hint were empty. DebugMode
    // and SmartHelp are left with an empty hint on purpose of the two name tests.
    for (TActionRow &row : r)
        if (row.Hint.isEmpty() && QLatin1String(row.Name) != QLatin1String("DebugMode") &&
            QLatin1String(row.Name) != QLatin1String("SmartHelp"))
            row.Hint = Plain(row.Caption);
    return r;
}

// The last return takes whatever name is left, which among the present Focus rows is
// CommonEditSelectAll alone. A new Focus row needs its own branch here, or it would be made as a
// select-all action.
TAction *MakeCommonEdit(const QString &Name, TComponent *Owner)
{
    if (Name == QLatin1String("CommonEditUndo"))
        return new TCommonEditUndo(Owner);
    if (Name == QLatin1String("CommonEditRedo"))
        return new TCommonEditRedo(Owner);
    if (Name == QLatin1String("CommonEditCut"))
        return new TCommonEditCut(Owner);
    if (Name == QLatin1String("CommonEditCopy"))
        return new TCommonEditCopy(Owner);
    if (Name == QLatin1String("CommonEditPaste"))
        return new TCommonEditPaste(Owner);
    if (Name == QLatin1String("CommonEditDelete"))
        return new TCommonEditDelete(Owner);
    return new TCommonEditSelectAll(Owner);
}

} // namespace

// The table is built on the first call and kept until the program ends. Row() hands out pointers
// into it, so its rows must stay where they are and unchanged.
const std::vector<TActionRow> &ActionRows()
{
    static const std::vector<TActionRow> rows = MakeRows();
    return rows;
}

// Derives the category from the command's name, mostly by prefix: "EditScale" gives "Designer",
// "DebugRun" gives "Debug". "CommonEditCut" does not begin with "Edit", so the two edit groups
// stay apart. A name that fits no test gets an empty category, so a new command should follow a
// prefix or be added here.
QString ActionCategory(const QString &Name)
{
    // The File commands whose names do not begin with "File" have to be listed one by one;
    // "OpenProject", for one, matches none of the prefixes below.
    static const QStringList file{"OpenProject", "SaveProject", "SaveProjectAs", "CloseProject", "CloseAll",
                                  "BrowseUnits", "BrowseForms", "Switch",      "UpperFolder"};
    if (Name.startsWith(QLatin1String("CommonEdit")))
        return QStringLiteral("Common Edit Actions");
    if (Name.startsWith(QLatin1String("File")) || file.contains(Name))
        return QStringLiteral("File");
    if (Name == QLatin1String("Find") || Name == QLatin1String("FindNext") || Name == QLatin1String("Replace"))
        return QStringLiteral("Find");
    if (Name.startsWith(QLatin1String("Debug")))
        return QStringLiteral("Debug");
    if (Name.startsWith(QLatin1String("Project")))
        return QStringLiteral("Project");
    if (Name.startsWith(QLatin1String("View")))
        return QStringLiteral("View");
    if (Name.startsWith(QLatin1String("Edit")))
        return QStringLiteral("Designer");
    if (Name == QLatin1String("SelectWindow"))
        return QStringLiteral("Windows");
    if (Name == QLatin1String("SmartHelp"))
        return QStringLiteral("Help");
    return {};
}

// Makes two objects for each row: a TAction that holds the state, rule and handler, and a QAction
// peer that Qt's menus, tool bars and keys use. Both are kept under the row's name. The loop ends
// in Sync(), which asks the debugger for its state, so the main window's Parts() must already be
// filled in when this runs.
TStandardActions::TStandardActions(TIDEForm *Ide, TComponent *Owner) : FIde(Ide)
{
    FList = new TActionList(Owner);
    FList->SetName(QStringLiteral("StandardActions"));
    for (const TActionRow &row : ActionRows()) {
        const QString name = QString::fromLatin1(row.Name);
        // Focus rows get the class library's own edit actions, which bring their behaviour with
        // them; the rest are plain actions that take their behaviour from the row.
        TAction *action = row.Kind == TEnableKind::Focus ? MakeCommonEdit(name, Owner) : new TAction(Owner);
        action->SetName(name);
        action->SetActionList(FList);
        action->SetCaption(row.Caption);
        action->SetHint(row.Hint);
        action->SetCategory(ActionCategory(name));
        action->SetTag(row.Tag);
        action->SetVisible(row.Visible);
        // A Never row is switched off once here and gets no OnUpdate, so no rule in this class
        // turns it on again.
        if (row.Kind == TEnableKind::Never)
            action->SetEnabled(false);
        if (row.Kind == TEnableKind::Rule) {
            // The handler keeps its own copy of the rule and reads the main window through FIde at
            // each call, so the answer is that of the moment. It also holds this object, which
            // must therefore outlive the action's use.
            const auto enabled = row.Enabled;
            action->OnUpdate = TNotifyEvent::FromFunction([this, action, enabled](TObject *) {
                action->SetEnabled(enabled(*FIde));
            });
        }
        // Rows without a handler get none set, and Execute() tests for the same thing before
        // running one. Focus rows have no handler in the table and rely on what their action class
        // does.
        if (row.Execute) {
            const auto execute = row.Execute;
            action->SetOnExecute(TNotifyEvent::FromFunction([this, execute](TObject *) { execute(*FIde); }));
        }
        FActions.insert(name, action);
        // The main window is the peer's parent and so frees it, whereas the TAction belongs to
        // Owner.
        auto *peer = new QAction(row.Caption, Ide);
        peer->setObjectName(name);
        // Looks at the first character, which is the closing zero for an empty text, so a command
        // without a key gets no shortcut. The field must not be null. Portable text makes "Ctrl+O"
        // read the same whatever the language of the system.
        if (*row.ShortCut)
            peer->setShortcut(QKeySequence(QString::fromLatin1(row.ShortCut), QKeySequence::PortableText));
        // The commands' keys act from every window of the environment (the editor, the designers,
        // the inspector, floating tool windows); the editing keys stay with the window that has
        // the focus, whose own control handles them.
        peer->setShortcutContext(row.Kind == TEnableKind::Focus ? Qt::WindowShortcut : Qt::ApplicationShortcut);
        peer->setToolTip(row.Hint);
        // The tool bars show the picture alone; the hint names the command.
        if (const QString image = QStringLiteral(":/tools/%1.svg").arg(name); QFile::exists(image))
            peer->setIcon(QIcon(image));
        // Qt flips the check of a checkable action by itself on a click. Execute() ends by
        // refreshing all commands, and Sync() then sets the check to the debugger's real state, so
        // a switch that did not succeed does not stay ticked.
        peer->setCheckable(name == QLatin1String("DebugMode"));
        // Menu, tool bar and key all arrive here and go through Execute(), which asks the rule
        // again before running. Qt drops the connection when the main window is destroyed, but the
        // lambda uses this object, which has to live for as long as the peers can fire.
        QObject::connect(peer, &QAction::triggered, Ide, [this, name] { Execute(name); });
        // A shortcut works only while its action belongs to some widget. Adding the peer to the
        // main window keeps the key alive for commands that no menu or tool bar holds.
        Ide->addAction(peer);
        FPeers.insert(name, peer);
        // Comes after both inserts because Sync() looks the pair up by name. The rules have not
        // been asked yet; the first UpdateActions() does that.
        Sync(row);
    }
}

TStandardActions::~TStandardActions() = default;

// An unknown name gives null, here and in Peer(), so callers with a name from elsewhere must test
// the result.
TAction *TStandardActions::Action(const QString &Name) const { return FActions.value(Name); }
QAction *TStandardActions::Peer(const QString &Name) const { return FPeers.value(Name); }

// A plain search by exact name through the table. The pointer stays good for the life of the
// program, since the table is static, and is null when no row has the name.
const TActionRow *TStandardActions::Row(const QString &Name) const
{
    for (const TActionRow &row : ActionRows())
        if (Name == QLatin1String(row.Name))
            return &row;
    return nullptr;
}

// Copies the state one way, from the TAction to its peer, so a change made straight to the peer is
// lost at the next refresh. Both lookups are used without a test, which holds for rows the
// constructor has already been through.
void TStandardActions::Sync(const TActionRow &Row)
{
    const QString name = QString::fromLatin1(Row.Name);
    TAction *action = FActions.value(name);
    QAction *peer = FPeers.value(name);
    // DebugMode is an Always row with no rule to set its check, so the state is fetched from the
    // debugger here. It must come before the lines below, which carry the check over to the peer.
    if (name == QLatin1String("DebugMode"))
        action->SetChecked(FIde->Parts().Debugger->Connected());
    peer->setEnabled(action->Enabled());
    peer->setVisible(action->Visible());
    peer->setChecked(action->Checked());
}

namespace {

// A common edit command on an edit interface: its rule and its operation.
struct TEditCommand {
    const char *Name;
    // Member pointers let one table serve whichever edit target is current; the object is supplied
    // at the call, as in (target->*Can)().
    bool (IClipboard::*Can)();
    void (IClipboard::*Run)();
};
// The names must match the Focus rows of the command table, as EditCommand() pairs them by text.
// Cut and Copy share the rule CanCopy, and Delete is carried out by Clear.
constexpr TEditCommand EditCommands[] = {
    {"CommonEditUndo", &IClipboard::CanUndo, &IClipboard::Undo},
    {"CommonEditRedo", &IClipboard::CanRedo, &IClipboard::Redo},
    {"CommonEditCut", &IClipboard::CanCopy, &IClipboard::Cut},
    {"CommonEditCopy", &IClipboard::CanCopy, &IClipboard::Copy},
    {"CommonEditPaste", &IClipboard::CanPaste, &IClipboard::Paste},
    {"CommonEditDelete", &IClipboard::CanClear, &IClipboard::Clear},
    {"CommonEditSelectAll", &IClipboard::CanSelectAll, &IClipboard::SelectAll},
};

// Null means that the command does not go to an IClipboard target. UpdateAction() and Execute()
// take the class library's way for such a row.
const TEditCommand *EditCommand(const TActionRow &Row)
{
    if (Row.Kind != TEnableKind::Focus)
        return nullptr;
    for (const TEditCommand &c : EditCommands)
        if (QLatin1String(c.Name) == QLatin1String(Row.Name))
            return &c;
    return nullptr;
}

} // namespace

// Brings one action's enabled state up to date and reports who decided it. True means the
// environment's edit target answered and must also do the work; false means the action updated
// itself and is to be run through its own Execute().
bool TStandardActions::UpdateAction(const TActionRow &Row, TAction *Action)
{
    // The environment's own edit target (a designer window, the browser), else the focused
    // control of the class library's forms.
    if (const TEditCommand *command = EditCommand(Row))
        if (IClipboard *target = FIde->EditTarget()) {
            // The result does not say whether the command is on: with a target that cannot paste,
            // CommonEditPaste is switched off and the function still returns true.
            Action->SetEnabled((target->*command->Can)());
            return true;
        }
    // For a Rule row this leads to the OnUpdate set in the constructor, which calls the rule. An
    // exception from the rule passes out of here to the caller.
    Action->Update();
    return false;
}

// Asks all the rules in table order. It runs whenever a menu opens and after each command that
// Execute() finds, so a rule should be quick and change nothing.
void TStandardActions::UpdateActions()
{
    for (const TActionRow &row : ActionRows()) {
        TAction *action = FActions.value(QString::fromLatin1(row.Name));
        // The try stands inside the loop, so a rule that throws costs only its own command and the
        // rows after it are still judged. Sync() follows the catch, which greys the peer as well.
        try {
            UpdateAction(row, action);
        } catch (...) {
            DropError("a rule that cannot be answered keeps the command off");
            action->SetEnabled(false);
        }
        Sync(row);
    }
}

// Runs a command by name, for the peers and for code alike. The rule is asked again first, because
// a key can be pressed long after the last refresh. An unknown name returns false at once;
// otherwise the result is true if the command ran or ended in one of the errors caught below, and
// false if it was off or had nothing to run.
bool TStandardActions::Execute(const QString &Name)
{
    TAction *action = FActions.value(Name);
    const TActionRow *row = Row(Name);
    if (!action || !row)
        return false;
    bool ran = false;
    try {
        // A true answer guarantees that both the edit target and the table entry exist, which is
        // why the call below uses them without testing. If the target has the command switched
        // off, nothing runs and the class library's way is not tried instead.
        if (UpdateAction(*row, action)) {
            if (action->Enabled()) {
                (FIde->EditTarget()->*EditCommand(*row)->Run)();
                ran = true;
            }
        } else if (action->Enabled() && (row->Execute || row->Kind == TEnableKind::Focus)) {
            ran = action->Execute();
        }
    } catch (const Exception &e) {
        // An error counts as handled, so the caller gets true and does not treat the command as
        // unavailable. If there is no Application object the message is left out but the result is
        // the same.
        ran = true;
        if (Application)
            Application->ShowException(e);
    } catch (const std::exception &e) {
        // The text of a standard exception is read in the system's local encoding and wrapped in
        // an Exception, so it is shown in the same manner. Anything that is neither of these two
        // types goes on to the caller.
        ran = true;
        if (Application)
            Application->ShowException(Exception(QString::fromLocal8Bit(e.what())));
    }
    // A command can change what other rules see: after "FileClose" there may be no loaded item,
    // and "FileSave" must go off. The refresh also follows a command that failed, since it may
    // have done part of its work.
    UpdateActions();
    return ran;
}

void TStandardActions::FillToolBar(QToolBar *Bar, const QStringList &Names)
{
    // An empty name in the list stands for a separator, unlike the menus below, which use "-". The
    // other names must be commands of the table, as the peer is added without a test.
    Bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const QString &name : Names)
        if (name.isEmpty())
            Bar->addSeparator();
        else
            Bar->addAction(FPeers.value(name));
}

// Fills the bar from the same peers that the tool bars show, so one Sync() changes a command in
// all places at once. The peers come from the constructor, and entries appear in the order in
// which they are added here.
void TStandardActions::BuildMenus(QMenuBar *Bar)
{
    Bar->setObjectName(QStringLiteral("MainMenuBar"));
    // A name without a peer is passed over silently, so a misspelt one shows up as a missing entry
    // and not as an error.
    const auto add = [this](QMenu *menu, const QStringList &names) {
        for (const QString &n : names)
            if (n == QLatin1String("-"))
                menu->addSeparator();
            else if (FPeers.contains(n))
                menu->addAction(FPeers.value(n));
    };
    // For entries that are not in the command table. They have no rule, key or TAction and do not
    // pass through Execute(), so the lambda needs its own catch to show an Exception.
    const auto command = [this](QMenu *menu, const QString &caption, std::function<void()> run) {
        QAction *a = menu->addAction(caption);
        // The function is moved into the connection, which then owns it, as the parameter is gone
        // once this helper returns. The main window is the context, so the connection ends with
        // it.
        QObject::connect(a, &QAction::triggered, FIde, [run = std::move(run)] {
            try {
                run();
            } catch (const Exception &e) {
                if (Application)
                    Application->ShowException(e);
            }
        });
        // The key is the caption as written, with its ampersand: "&Среда разработки" is not found
        // without it. Two entries with the same caption would leave just the later one in the map.
        FMenuCommands.insert(caption, a);
    };
    // A local copy lets the lambdas below capture the window itself and not this object.
    TIDEForm *ide = FIde;
    QMenu *file = Bar->addMenu(QStringLiteral("&Файл"));
    add(file, {"FileNew", "-", "FileOpen", "FileSave", "FileSaveAs", "FileClose", "-", "FileItemProps", "-", "OpenProject"});
    // Added between two calls of add() because a menu grows at its end; this is what puts the
    // submenu straight after "OpenProject".
    FReopen = file->addMenu(QStringLiteral("Открыть снова"));
    // A submenu's line in its parent menu is its menuAction(), so that is what gets hidden. The
    // submenu is empty at this point and would otherwise open onto nothing.
    FReopen->menuAction()->setVisible(false);
    add(file, {"-", "SaveProject", "SaveProjectAs", "-", "FilePrint", "FilePrintSetup", "-", "CloseProject", "CloseAll", "-"});
    // close() sends the window a close event, which it may refuse, so this entry ends the same way
    // as the window's own close button.
    command(file, QStringLiteral("Выход"), [ide] { ide->close(); });
    add(Bar->addMenu(QStringLiteral("&Правка")),
        {"CommonEditUndo", "CommonEditRedo", "-", "CommonEditCut", "CommonEditCopy", "CommonEditPaste", "CommonEditDelete",
         "CommonEditSelectAll", "-", "EditAlignToGrid", "EditBringToFront", "EditSendToBack", "EditAlign", "EditScale",
         "EditSize", "EditTabOrder", "EditCreateOrder", "-", "EditLock"});
    add(Bar->addMenu(QStringLiteral("П&оиск")), {"Find", "FindNext", "Replace"});
    add(Bar->addMenu(QStringLiteral("&Вид")),
        {"ViewAdm", "ViewObjIsp", "ViewAlignPalette", "ViewEdit", "ViewCodeExpl", "-", "ViewDebugProjects",
         "ViewBreakPoints", "ViewWatches", "ViewCallStack", "ViewMessages", "-", "Switch", "BrowseForms", "BrowseUnits"});
    add(Bar->addMenu(QStringLiteral("Пр&оект")),
        {"ProjectImport", "ProjectExport", "ProjectAddToRepository", "-", "ProjectCheckSyntax", "ProjectCheckAll",
         "ProjectCompile", "ProjectBuildAll", "-", "ProjectViewMain", "ProjectProps", "-", "ProjectAbout"});
    add(Bar->addMenu(QStringLiteral("О&тладка")),
        {"DebugRun", "DebugMode", "DebugRefresh", "DebugReset", "-", "DebugStepOver", "DebugStepIn", "DebugStepOut",
         "DebugStop", "DebugRunToCursor", "DebugShowExecutionPoint", "DebugCauseBreak", "-", "DebugEvaluate",
         "DebugAddWatch", "DebugAddBreakPoint"});
    QMenu *tools = Bar->addMenu(QStringLiteral("Н&астройки"));
    command(tools, QStringLiteral("&Среда разработки"), [ide] { ide->Parts().Options->ShowEnvironmentOptions(); });
    command(tools, QStringLiteral("С&хемы синтаксиса"), [ide] { ide->Parts().Editor->ShowSyntaxSetup(); });
    command(tools, QStringLiteral("&Пакеты / ActiveX"), [ide] { ide->Parts().Options->ShowPackages(); });
    add(Bar->addMenu(QStringLiteral("&Окна")), {"SelectWindow"});
    QMenu *help = Bar->addMenu(QStringLiteral("&?"));
    command(help, QStringLiteral("О программе..."), [ide] {
        TMyAboutBox box(ide);
        box.Ask();
    });
    command(help, QStringLiteral("Справка"), [ide] {
        // The help topic is the object name of the active window. Qt returns null when no window
        // of the program is active, and the main window's name is used then.
        QWidget *active = QApplication::activeWindow();
        ide->Parts().Options->ContextHelp(active ? active->objectName() : ide->objectName());
    });
    help->addSeparator();
    command(help, QStringLiteral("&Поддержка..."), [] {
        // The environment variable replaces the built-in address. The default applies only when
        // the variable is not set at all; one that is set but empty gives an empty address.
        const QString url = qEnvironmentVariable("VELMORA_SUPPORT_URL", QStringLiteral("https://velmora.example/support"));
        if (!OpenWebPage(QUrl(url)))
            ShowMessage(QStringLiteral("Адрес страницы поддержки \"%1\" не адрес веб-страницы.").arg(url));
    });
    // A menu shows each command as the rules judge it when the menu opens.
    for (QMenu *menu : Bar->findChildren<QMenu *>())
        QObject::connect(menu, &QMenu::aboutToShow, FIde, [this] { UpdateActions(); });
}

} // namespace vel
