// The environment as a person uses it, on a private desktop with a window manager: velmoraide's
// real windows driven by clicks and keys on the widgets found by what they show. Nothing here
// calls into the environment's objects after it has started; what is checked is what is on
// the screen (windows, their titles, the focus, the texts of rows).
#include "ide/core/IdeWiring.h"
#include "ide/core/tests/desktop/IdeOnDesktop.h"
#include "ide/core/tests/desktop/DesktopPerson.h"
#include "ide/core/tests/desktop/SavedDesktop.h"
#include "ide/editor/KRIdeRes.h"
#include "ide/options/IdeOpt.h"
#include "platform/db/testing/IsqlDatabase.h"
#include "platform/forms/testing/LinesDialog.h"
#include "platform/forms/testing/ScreenReader.h"
#include "platform/designer/DesignerWidgets.h"
#include "project/model/Projects.h"
#include "project/run/VelStdInit.h"
#include "platform/forms/testing/OnScreen.h"
#include <Qsci/qsciscintilla.h>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>
#include <QDockWidget>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeWidgetItemIterator>
#include <QHeaderView>
#include <QListView>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

using namespace vel;
using namespace vel::test;
using namespace vel::desktop;

namespace {

int LineStarting(QsciScintilla *Memo, const QString &Text);

class IdeDesktop : public IdeDesktopSession {
protected:
    QWidget *EditorWindow() { return Visible<QWidget>([](QWidget *w) { return w->isWindow() && w->objectName() == "ScriptEditor"; }).value(0); }
    QsciScintilla *Memo()
    {
        QWidget *e = EditorWindow();
        return e ? Visible<QsciScintilla>([e](QsciScintilla *m) { return m->window() == e; }).value(0) : nullptr;
    }
    QWidget *Designer(const QString &Form)
    {
        return Visible<QWidget>([&](QWidget *w) { return w->isWindow() && w->windowTitle() == Form && w->findChild<TDesignSurfaceWidget *>(); })
            .value(0);
    }
    TDesignSurfaceWidget *Surface(const QString &Form)
    {
        QWidget *w = Designer(Form);
        return w ? w->findChild<TDesignSurfaceWidget *>() : nullptr;
    }
    QWidget *Inspector() { return WindowTitled(QStringLiteral("Инспектор объектов")); }
    // The shop with its package list (beside it, as the loader reads it) holding the entry.
    QString ShopWithPackage(const char *Entry)
    {
        const QString project = MakeShopFile();
        QFile ini(QFileInfo(project).path() + QLatin1Char('/') + QFileInfo(project).completeBaseName() +
                  QStringLiteral(".ini"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Packages]\r\n") + Entry + "\r\n");
        return project;
    }
    // The inspector's page by its tab, shown.
    QTreeWidget *InspectorPage(const QString &Tab)
    {
        QWidget *inspector = Inspector();
        if (!inspector)
            return nullptr;
        QTabBar *bar = inspector->findChild<QTabBar *>();
        if (!bar)
            return nullptr;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == Tab && bar->currentIndex() != i)
                Click(bar, bar->tabRect(i).center());
        return Visible<QTreeWidget>([inspector](QTreeWidget *t) { return t->window() == inspector; }).value(0);
    }
    static QTreeWidgetItem *Row(QTreeWidget *Page, const QString &Name)
    {
        const auto found = Page ? Page->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive, 0) : QList<QTreeWidgetItem *>{};
        return found.value(0);
    }
    // The project browser's entry showing Text, double-clicked.
    void OpenFromBrowser(const QString &Text)
    {
        const auto find = [] {
            return Visible<QWidget>([](QWidget *w) { return w->isWindow() && w->objectName() == "AppDesigner"; }).value(0);
        };
        if (!find())
            ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Администратор")});
        ASSERT_TRUE(WaitUntil([&] { return find() != nullptr; }, 5000)) << "the project browser is not on screen";
        QWidget *browser = find();
        browser->raise();
        for (QAbstractItemView *view : Visible<QAbstractItemView>([browser](QAbstractItemView *v) {
                 return v->window() == browser && (qobject_cast<QListView *>(v) || qobject_cast<QTreeView *>(v));
             })) {
            const QModelIndexList hits =
                view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, Text, 1, Qt::MatchExactly);
            if (hits.isEmpty())
                continue;
            view->scrollTo(hits.first());
            const QPoint at = view->visualRect(hits.first()).center();
            DoubleClick(view->viewport(), at);
            return;
        }
        FAIL() << "the browser shows no " << Text.toStdString();
    }
    // The editor window, on screen with the item's path as its title and its text focused.
    void ExpectEditorShowing(const QString &ItemPath, const char *How)
    {
        ASSERT_TRUE(WaitUntil([&] { return EditorWindow() != nullptr; }, 5000)) << How << ": no editor window";
        EXPECT_EQ(EditorWindow()->windowTitle(), ItemPath) << How;
        ASSERT_TRUE(Memo()) << How << ": no text on screen";
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Memo(); }, 5000)) << How << ": the text has no focus";
    }
    void HideEditor()
    {
        if (QWidget *e = EditorWindow()) {
            e->close();
            WaitUntil([&] { return EditorWindow() == nullptr; }, 3000);
        }
        ASSERT_FALSE(EditorWindow());
    }

    // A double click on the value of the event's row on the events page.
    void DoubleClickEvent(const QString &Event)
    {
        QTreeWidget *events = InspectorPage(QStringLiteral("События"));
        ASSERT_TRUE(events);
        QTreeWidgetItem *row = Row(events, Event);
        ASSERT_TRUE(row) << Event.toStdString();
        const QPoint at(events->header()->sectionPosition(1) + 10, events->visualItemRect(row).center().y());
        Click(events->viewport(), at);
        Pause(300);
        DoubleClick(events->viewport(), at);
    }

    // A component of the class placed from the palette at the point of the surface (no class:
    // the form itself clicked there), its event's handler made on the events page: the line of
    // the handler's header in the editor (titled EditorTitle); -1, with the failure said, where
    // a step failed.
    int PlaceWithHandler(TDesignSurfaceWidget *Form, const QString &Class, QPoint At, const QString &Event,
                         const QString &Header, const QString &EditorTitle)
    {
        if (!Class.isEmpty()) {
            QAbstractButton *palette = PaletteButton(Class);
            if (!palette) {
                ADD_FAILURE() << Class.toStdString() << " is not on the palette";
                return -1;
            }
            Click(palette);
        }
        Click(Form, At);
        DoubleClickEvent(Event);
        if (HasFatalFailure())
            return -1;
        ExpectEditorShowing(EditorTitle, "the new handler");
        if (HasFatalFailure())
            return -1;
        const int line = LineStarting(Memo(), Header);
        if (line < 0)
            ADD_FAILURE() << "no " << Header.toStdString() << " in\n" << Memo()->text().toStdString();
        return line;
    }

    // The property's row selected by a click on its name, the text typed, Enter.
    void TypeValue(const QString &Name, const QString &Text)
    {
        QTreeWidget *properties = InspectorPage(QStringLiteral("Свойства"));
        ASSERT_TRUE(properties);
        QTreeWidgetItem *row = Row(properties, Name);
        ASSERT_TRUE(row) << Name.toStdString();
        properties->scrollToItem(row);
        Click(properties->viewport(), QPoint(10, properties->visualItemRect(row).center().y()));
        Type(Text);
        Press(Qt::Key_Return);
        row = Row(InspectorPage(QStringLiteral("Свойства")), Name);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(1), Text) << Name.toStdString();
    }
    // The property's drop-down opened by a click on its value, Choice clicked in its list; what
    // the list offered.
    QStringList ChooseValue(const QString &Name, const QString &Choice)
    {
        QTreeWidget *properties = InspectorPage(QStringLiteral("Свойства"));
        QTreeWidgetItem *row = properties ? Row(properties, Name) : nullptr;
        EXPECT_TRUE(row) << Name.toStdString();
        if (!row)
            return {};
        properties->scrollToItem(row);
        const QPoint value(properties->header()->sectionPosition(1) + 8, properties->visualItemRect(row).center().y());
        Click(properties->viewport(), value);
        QComboBox *combo = nullptr;
        WaitUntil(
            [&] {
                combo = Visible<QComboBox>([properties](QComboBox *c) { return properties->isAncestorOf(c); }).value(0);
                return combo != nullptr;
            },
            3000);
        EXPECT_TRUE(combo) << Name.toStdString() << " has no drop-down";
        if (!combo)
            return {};
        QStringList offered;
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        Click(combo);
        QAbstractItemView *list = combo->view();
        EXPECT_TRUE(WaitUntil([&] { return list->isVisible(); }, 3000))
            << Name.toStdString() << ": the list did not open";
        const int at = combo->findText(Choice);
        EXPECT_GE(at, 0) << Choice.toStdString() << " is not offered for " << Name.toStdString();
        if (at < 0)
            return offered;
        const QModelIndex index = list->model()->index(at, combo->modelColumn());
        list->scrollTo(index);
        // The list takes no click as quick as a double click's second one after it opened.
        Pause(QApplication::doubleClickInterval() + 100);
        Click(list->viewport(), list->visualRect(index).center());
        Pause(200);
        row = Row(InspectorPage(QStringLiteral("Свойства")), Name);
        EXPECT_TRUE(row && row->text(1) == Choice)
            << Name.toStdString() << " shows " << (row ? row->text(1).toStdString() : "");
        return offered;
    }
    // A string list: a double click on its name opens the lines' dialog, where the lines are
    // typed and OK clicked.
    void TypeLines(const QString &Name, const QString &Text)
    {
        QTreeWidget *properties = InspectorPage(QStringLiteral("Свойства"));
        ASSERT_TRUE(properties);
        QTreeWidgetItem *row = Row(properties, Name);
        ASSERT_TRUE(row) << Name.toStdString();
        properties->scrollToItem(row);
        onscreen::TLinesDialogTyper typer(Text);
        const QPoint name(properties->header()->sectionSize(0) / 2, properties->visualItemRect(row).center().y());
        Click(properties->viewport(), name);
        Pause(QApplication::doubleClickInterval() + 100);
        DoubleClick(properties->viewport(), name);
        EXPECT_TRUE(WaitUntil([&] { return typer.Typed(); }, 5000)) << Name.toStdString() << ": no lines dialog came up";
        Pause(200);
    }
};

} // namespace

// The script editor comes up every usual way, on screen, with the item's path as its title.
TEST_F(IdeDesktop, TheScriptEditorComesUpEveryUsualWay)
{
    Start(MakeShopFile());
    ASSERT_TRUE(WaitUntil([&] { return Main->isActiveWindow() || Main->isVisible(); }));

    OpenFromBrowser(QStringLiteral("Calc"));
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Calc"), "a unit opened from the browser"));

    HideEditor();
    ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Редактор")});
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Calc"), "Вид → Редактор"));

    HideEditor();
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; })) << "no designer for the form";
    Click(Surface(QStringLiteral("Payment")), QPoint(150, 120));
    ASSERT_TRUE(WaitUntil([&] { return HasFocus(Designer(QStringLiteral("Payment"))); }));
    Press(Qt::Key_F12);
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Payment"), "F12 in the designer"));

    HideEditor();
    Click(Surface(QStringLiteral("Payment")), QPoint(150, 120));
    QAbstractButton *toggle = ButtonShowing(QStringLiteral("Форма / модуль"), Main.get());
    ASSERT_TRUE(toggle);
    Click(toggle);
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Payment"), "the \"Форма / модуль\" button"));

    // A button placed from the palette, its OnClick made from the events page.
    HideEditor();
    QAbstractButton *button = PaletteButton(QStringLiteral("TButton"));
    ASSERT_TRUE(button) << "no button on the palette";
    Click(button);
    Click(Surface(QStringLiteral("Payment")), QPoint(40, 40));
    ASSERT_NO_FATAL_FAILURE(DoubleClickEvent(QStringLiteral("OnClick")));
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Payment"), "a double click on OnClick"));
    EXPECT_TRUE(Memo()->text().contains(QStringLiteral("Button1Click"))) << Memo()->text().toStdString();
}

namespace {

// The text of every visible list, tree and text box of the window.
QStringList TextsOf(QWidget *Window)
{
    QStringList out;
    if (!Window)
        return out;
    for (QAbstractItemView *view : Window->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->model())
            for (int r = 0; r < view->model()->rowCount(); ++r)
                out << view->model()->index(r, 0).data().toString();
    for (QsciScintilla *memo : Window->findChildren<QsciScintilla *>())
        out << memo->text().split(QLatin1Char('\n'));
    return out;
}

} // namespace

// The command keys act from the editor, the designer and the inspector; a handler made on the
// events page is kept by a save, shown again when the project is opened again and kept by
// the save after a control is moved.
TEST_F(IdeDesktop, CommandKeysWorkEverywhereAndAHandlerSurvivesSaveAndReopen)
{
    const QString shop = MakeShopFile();
    Start(shop);
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; }));
    QAbstractButton *button = PaletteButton(QStringLiteral("TButton"));
    ASSERT_TRUE(button);
    Click(button);
    Click(Surface(QStringLiteral("Payment")), QPoint(40, 40));
    ASSERT_NO_FATAL_FAILURE(DoubleClickEvent(QStringLiteral("OnClick")));
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Payment"), "the new handler"));

    // The syntax check by its key, from the editor: the log says the script is sound.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_F9));
    EXPECT_TRUE(WaitUntil([&] {
        for (QWidget *w : Visible<QDockWidget>())
            if (TextsOf(w).contains(QStringLiteral("Payment - OK")))
                return true;
        return TextsOf(EditorWindow()).contains(QStringLiteral("Payment - OK"));
    })) << "Ctrl+F9 in the editor checked nothing";

    // A change in the designer saved by its key there.
    const QDateTime before = QFileInfo(shop).lastModified();
    Pause(1100);
    TDesignSurfaceWidget *surface = Surface(QStringLiteral("Payment"));
    Drag(surface, QPoint(50, 50), QPoint(58, 58));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(shop).lastModified() > before; })) << "Ctrl+S in the designer saved nothing";

    // A change typed in the inspector saved by its key there.
    Click(surface, QPoint(60, 60));
    QTreeWidget *properties = InspectorPage(QStringLiteral("Свойства"));
    ASSERT_TRUE(properties);
    QTreeWidgetItem *caption = Row(properties, QStringLiteral("Caption"));
    ASSERT_TRUE(caption);
    const QDateTime second = QFileInfo(shop).lastModified();
    Pause(1100);
    Click(properties->viewport(), QPoint(10, properties->visualItemRect(caption).center().y()));
    Type(QStringLiteral("Оплата"));
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return HasFocus(Inspector()); }));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(shop).lastModified() > second; })) << "Ctrl+S in the inspector saved nothing";
    Quit();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "opened again" : "opened after a control was moved");
        Start(shop);
        OpenFromBrowser(QStringLiteral("Payment"));
        ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; }));
        surface = Surface(QStringLiteral("Payment"));
        Click(surface, QPoint(60 + round * 20, 60 + round * 20));
        QTreeWidget *events = InspectorPage(QStringLiteral("События"));
        ASSERT_TRUE(events);
        QTreeWidgetItem *onClick = Row(events, QStringLiteral("OnClick"));
        ASSERT_TRUE(onClick);
        EXPECT_EQ(onClick->text(1), QStringLiteral("Button1Click"));
        if (round == 1)
            break;
        // The button moved by the mouse, then saved by the key.
        Drag(surface, QPoint(60, 60), QPoint(76, 76));
        Press(QKeyCombination(Qt::ControlModifier, Qt::Key_S));
        Pause(300);
        Quit();
    }
}

// What the inspector shows and what the designer shows are one form: a width typed on the
// row sizes the window, the window sized by the window manager changes the rows; names are
// whole; the pages are named in the interface language; a data module has a size.
TEST_F(IdeDesktop, TheInspectorAndTheDesignerAgree)
{
    Start(MakeShopFile());
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; }));
    TDesignSurfaceWidget *surface = Surface(QStringLiteral("Payment"));
    Click(surface, QPoint(100, 100));
    QTreeWidget *properties = InspectorPage(QStringLiteral("Свойства"));
    ASSERT_TRUE(properties);
    QTabBar *tabs = Inspector()->findChild<QTabBar *>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Свойства"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("События"));

    // The row selected by its name, then typed into.
    QTreeWidgetItem *width = Row(properties, QStringLiteral("Width"));
    ASSERT_TRUE(width);
    properties->scrollToItem(width);
    Click(properties->viewport(), QPoint(10, properties->visualItemRect(width).center().y()));
    Type(QStringLiteral("640"));
    Press(Qt::Key_Return);
    width = Row(InspectorPage(QStringLiteral("Свойства")), QStringLiteral("Width"));
    ASSERT_TRUE(width);
    EXPECT_EQ(width->text(1), QStringLiteral("640"));
    const auto clientWidth = [&] {
        QTreeWidgetItem *row = Row(InspectorPage(QStringLiteral("Свойства")), QStringLiteral("ClientWidth"));
        return row ? row->text(1).toInt() : -1;
    };
    EXPECT_TRUE(WaitUntil([&] { return surface->width() == clientWidth(); }))
        << "the window shows " << surface->width() << ", the form is " << clientWidth();
    EXPECT_GT(surface->width(), 600);

    // The window sized as the window manager sizes it.
    QWidget *window = Designer(QStringLiteral("Payment"));
    if (!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(window->winId()),
                                                      QStringLiteral("500"), QStringLiteral("300")});
        EXPECT_TRUE(WaitUntil([&] { return surface->width() == 500; }));
        EXPECT_TRUE(WaitUntil([&] { return clientWidth() == 500; })) << "the inspector still says " << clientWidth();
    }

    // Every name whole.
    properties = InspectorPage(QStringLiteral("Свойства"));
    int widest = 0;
    for (QTreeWidgetItemIterator it(properties); *it; ++it)
        widest = std::max(widest, properties->fontMetrics().horizontalAdvance((*it)->text(0)));
    EXPECT_GE(properties->header()->sectionSize(0), widest);

    // A data module: a size the inspector and the window agree on.
    OpenFromBrowser(QStringLiteral("Store"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Store")) != nullptr; }));
    TDesignSurfaceWidget *module = Surface(QStringLiteral("Store"));
    Click(module, QPoint(100, 100));
    properties = InspectorPage(QStringLiteral("Свойства"));
    QTreeWidgetItem *moduleWidth = Row(properties, QStringLiteral("Width"));
    QTreeWidgetItem *moduleHeight = Row(properties, QStringLiteral("Height"));
    ASSERT_TRUE(moduleWidth && moduleHeight);
    EXPECT_GT(moduleWidth->text(1).toInt(), 0);
    EXPECT_EQ(module->width(), moduleWidth->text(1).toInt());
    EXPECT_EQ(module->height(), moduleHeight->text(1).toInt());
}

// New windows open where they can be used: inside the work area with their frames, the
// designer clear of the main window and the inspector.
TEST_F(IdeDesktop, NewWindowsOpenInsideTheWorkAreaClearOfEachOther)
{
    Start(MakeShopFile());
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; }));
    QWidget *designer = Designer(QStringLiteral("Payment"));
    const QRect area = designer->screen()->availableGeometry();
    // The window manager has framed them once the frames are wider than the clients.
    ASSERT_TRUE(WaitUntil([&] { return designer->frameGeometry() != designer->geometry() && Main->frameGeometry() != Main->geometry(); }));
    for (QWidget *w : {static_cast<QWidget *>(Main.get()), designer, Inspector()}) {
        // The title bar whole on the screen; of the side borders at most their own width off it.
        const QRect frame = w->frameGeometry(), client = w->geometry();
        EXPECT_GE(frame.top(), area.top()) << w->windowTitle().toStdString() << ": its title bar is off the screen";
        EXPECT_GE(client.left(), area.left()) << w->windowTitle().toStdString();
        EXPECT_LE(client.right(), area.right()) << w->windowTitle().toStdString();
    }
    EXPECT_FALSE(designer->frameGeometry().intersects(Main->frameGeometry())) << "the designer covers the main window";
    EXPECT_FALSE(designer->frameGeometry().intersects(Inspector()->frameGeometry())) << "the designer covers the inspector";
    Shot(QStringLiteral("new_windows"));
}

// The first layout leaves every title bar in sight once the window manager has framed the
// windows: the tool windows below the main window's frame, the inspector above the window of
// running applications under it.
TEST_F(IdeDesktop, TheFirstLayoutLeavesEveryTitleBarInSight)
{
    Start(MakeShopFile());
    QWidget *inspector = Inspector();
    QWidget *running = WindowTitled(QStringLiteral("Выполняемые приложения"));
    ASSERT_TRUE(inspector && running) << "the inspector and the running applications are not on screen";
    QList<QWidget *> below{inspector, running};
    if (QWidget *editor = EditorWindow())
        below << editor;
    const auto framed = [](QWidget *w) { return w->frameGeometry() != w->geometry(); };
    ASSERT_TRUE(WaitUntil([&] { return framed(Main.get()) && std::all_of(below.begin(), below.end(), framed); }));
    const auto clear = [&] {
        for (QWidget *w : below)
            if (w->frameGeometry().intersects(Main->frameGeometry()))
                return false;
        return !inspector->frameGeometry().intersects(running->frameGeometry());
    };
    WaitUntil(clear, 3000);
    for (QWidget *w : below)
        EXPECT_FALSE(w->frameGeometry().intersects(Main->frameGeometry()))
            << w->windowTitle().toStdString() << ": its title bar is behind the main window";
    EXPECT_FALSE(inspector->frameGeometry().intersects(running->frameGeometry()))
        << "the inspector covers the title bar of the running applications";
    Shot(QStringLiteral("first_layout"));
}

// The tool windows that come with the first project open below the main window's frame
// however long after the start the project is opened: the main window was framed (and its
// height known) long before.
TEST_F(IdeDesktop, WindowsOfAProjectOpenedLaterLeaveTheirTitleBarsInSight)
{
    const QString project = MakeShopFile();
    Start(QString());
    ASSERT_TRUE(WaitUntil([&] { return Main->frameGeometry() != Main->geometry(); })) << "the main window has no frame";
    desktop::Pause(12000);
    bool seen = false;
    AnswerNextFileDialog(project, seen);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Файл"), QStringLiteral("Открыть проект...")});
    ASSERT_TRUE(seen);
    ASSERT_TRUE(WaitUntil([&] { return Main->windowTitle().endsWith(QStringLiteral("shop.vapp")); }))
        << Main->windowTitle().toStdString();
    QList<QWidget *> below;
    ASSERT_TRUE(WaitUntil([&] {
        below.clear();
        for (QWidget *w : {Inspector(), EditorWindow()})
            if (w && w->isVisible())
                below << w;
        return below.size() == 2;
    })) << "the inspector and the editor are not on screen";
    const auto framed = [](QWidget *w) { return w->frameGeometry() != w->geometry(); };
    ASSERT_TRUE(WaitUntil([&] { return std::all_of(below.begin(), below.end(), framed); }));
    const auto clear = [&] {
        return std::none_of(below.begin(), below.end(),
                            [&](QWidget *w) { return w->frameGeometry().intersects(Main->frameGeometry()); });
    };
    WaitUntil(clear, 3000);
    for (QWidget *w : below)
        EXPECT_FALSE(w->frameGeometry().intersects(Main->frameGeometry()))
            << w->windowTitle().toStdString() << ": its title bar is behind the main window";
    Shot(QStringLiteral("later_layout"));
}

// F12 goes from the form to its unit and back, whichever window a person used last: the form
// comes in front of the editor it shares the screen with, and the editor in front of the form.
TEST_F(IdeDesktop, F12BringsTheFormInFrontOfItsUnitAndBack)
{
    Start(MakeShopFile());
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; })) << "no designer for the form";
    QWidget *designer = Designer(QStringLiteral("Payment"));
    const auto inFront = [](QWidget *Window) {
        const QRect r = Window->geometry();
        const QPoint at = r.center();
        QWidget *hit = QApplication::widgetAt(at);
        return Window->isActiveWindow() && hit && hit->window() == Window;
    };
    Click(Surface(QStringLiteral("Payment")), QPoint(150, 120));
    ASSERT_TRUE(WaitUntil([&] { return HasFocus(designer); }));
    Press(Qt::Key_F12);
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Payment"), "F12 in the designer"));
    // Where the editor covers the form: the person works in the unit, then asks for the form.
    ASSERT_TRUE(EditorWindow()->geometry().contains(designer->geometry().center()))
        << "the designer is not where the editor is; nothing to bring forward";
    Click(Memo()->viewport(), QPoint(40, 20));
    ASSERT_TRUE(WaitUntil([&] { return inFront(EditorWindow()); }));
    Press(Qt::Key_F12);
    EXPECT_TRUE(WaitUntil([&] { return inFront(designer); }, 3000)) << "F12 in the editor left the form behind it";
    Shot(QStringLiteral("f12_form"));
    Press(Qt::Key_F12);
    EXPECT_TRUE(WaitUntil([&] { return inFront(EditorWindow()); }, 3000))
        << "F12 in the form left the editor behind it";
}

// A watch added from the debug menu: the "Выражение" dialog takes the typed expression and
// OK, and the watch list's page comes forward showing it (it stayed behind the log's page).
TEST_F(IdeDesktop, AWatchAddedFromTheMenuComesUpOnItsPage)
{
    Start(MakeShopFile());
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; })) << "no designer for the form";
    Click(Surface(QStringLiteral("Payment")), QPoint(150, 120));
    Press(Qt::Key_F12);
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Payment"), "F12 in the designer"));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = WindowTitled(QStringLiteral("Выражение"))) != nullptr; }))
            << "no watch dialog";
        ASSERT_TRUE(WaitUntil([&] { return HasFocus(dialog); }, 3000));
        seen = true;
        Type(QStringLiteral("Total\n"));
        if (dialog->isVisible())
            static_cast<QDialog *>(dialog)->reject();
    });
    ChooseMenu(Main->menuBar(), {QStringLiteral("Отладка"), QStringLiteral("Контрольное значение")});
    ASSERT_TRUE(WaitUntil([&] { return seen; }));
    QTabBar *pages = nullptr;
    for (QTabBar *bar : Visible<QTabBar>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == QStringLiteral("Контрольные значения"))
                pages = bar;
    ASSERT_TRUE(pages) << "no page for the watch list";
    EXPECT_TRUE(WaitUntil([&] {
        return pages->tabText(pages->currentIndex()) == QStringLiteral("Контрольные значения");
    })) << "the page in front is "
        << pages->tabText(pages->currentIndex()).toStdString();
    QTreeWidget *watches = nullptr;
    for (QTreeWidget *t : Visible<QTreeWidget>())
        if (t->headerItem() && t->headerItem()->text(0) == QStringLiteral("Выражение"))
            watches = t;
    ASSERT_TRUE(watches) << "the watch list is not in sight";
    ASSERT_EQ(watches->topLevelItemCount(), 1);
    EXPECT_EQ(watches->topLevelItem(0)->text(0), QStringLiteral("Total"));
    EXPECT_TRUE(WaitUntil([&] { return watches->hasFocus(); })) << "the keys are not in the watch list";
    Shot(QStringLiteral("watch_added"));
}

// At their first sizes the main window shows every tool button it offers and the inspector's
// window is wide enough for its whole title beside the title bar's buttons.
TEST_F(IdeDesktop, TheMainWindowShowsEveryToolButtonAndTheInspectorItsTitle)
{
    const QString shop = MakeShopFile();
    Start(shop);
    ASSERT_TRUE(WaitUntil([&] { return Main->frameGeometry() != Main->geometry(); }));
    EXPECT_EQ(onscreen::HiddenToolButtons(Main.get()), QStringList{});
    for (const QString &bar : {QStringLiteral("LargeToolBar"), QStringLiteral("SmallToolBar")})
        EXPECT_FALSE(onscreen::ToolBarTexts(Main.get(), bar).isEmpty()) << bar.toStdString();
    EXPECT_LE(Main->frameGeometry().width(), Main->screen()->availableGeometry().width());

    ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Инспектор")});
    ASSERT_TRUE(
        WaitUntil([&] { return Inspector() != nullptr && Inspector()->frameGeometry() != Inspector()->geometry(); }));
    QWidget *inspector = Inspector();
    // The title as the window manager has it.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is needed to read the title the window manager shows";
    const QString title =
        Said(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(inspector->winId())});
    EXPECT_EQ(title, QStringLiteral("Инспектор объектов"));
    // The main window's title names the environment once, before the project.
    EXPECT_EQ(Said(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(Main->winId())}),
              QStringLiteral("VelmoraIDE - ") + QFileInfo(shop).fileName());
    // The title in the bold face title bars use; the icon and three buttons, each about as
    // wide as the bar is high; the gaps between the five and the label's padding, about two
    // bars more.
    QFont bold = inspector->font();
    bold.setBold(true);
    const int bar = inspector->geometry().top() - inspector->frameGeometry().top();
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + 6 * bar;
    EXPECT_GE(inspector->width(), needed) << "the title is cut (a title bar " << bar << " high)";
    EXPECT_LE(inspector->frameGeometry().right(), inspector->screen()->availableGeometry().right());
    Shot(QStringLiteral("tool_buttons_and_inspector"));
}

namespace {

QString ReadFile(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// The line of the memo that starts with Text, as it reads on the screen; -1 when none.
int LineStarting(QsciScintilla *Memo, const QString &Text)
{
    for (int line = 0; line < Memo->lines(); ++line)
        if (Memo->text(line).trimmed().startsWith(Text))
            return line;
    return -1;
}

// A click into the memo's text, clear of its margins (a click there toggles a breakpoint).
void ClickText(QsciScintilla *Memo)
{
    int margins = 0;
    for (int m = 0; m < Memo->margins(); ++m)
        margins += Memo->marginWidth(m);
    Click(Memo->viewport(), QPoint(margins + 40, 10));
}

// The caret moved to the line by the arrow keys, then to its end.
void CaretToLine(QsciScintilla *Memo, int Line)
{
    int at = -1, column = -1;
    for (int guard = 0; guard < 500; ++guard) {
        Memo->getCursorPosition(&at, &column);
        if (at == Line)
            break;
        Press(at < Line ? Qt::Key_Down : Qt::Key_Up);
    }
    Press(Qt::Key_End);
}

} // namespace

namespace {

// The breakpoint list's lines as it shows them (its page brought to the front by its tab).
QStringList BreakPointRows()
{
    for (QTabBar *bar : Visible<QTabBar>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == QStringLiteral("Контрольные точки") && bar->currentIndex() != i)
                Click(bar, bar->tabRect(i).center());
    for (QTreeWidget *t : Visible<QTreeWidget>())
        if (t->headerItem() && t->headerItem()->text(0) == QStringLiteral("Строка") &&
            t->headerItem()->text(1) == QStringLiteral("Условие")) {
            QStringList rows;
            for (int r = 0; r < t->topLevelItemCount(); ++r)
                rows << t->topLevelItem(r)->text(0);
            return rows;
        }
    return {QStringLiteral("the breakpoint list is not in sight")};
}

// A click in the gutter of the line, as a person sets a breakpoint.
void ClickGutter(QsciScintilla *Memo, int Line)
{
    const int y = int(Memo->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0,
                                          Memo->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, Line))) +
                  Memo->textHeight(Line) / 2;
    Click(Memo->viewport(), QPoint(Memo->marginWidth(0) / 2, y));
}

// The lines of the memo that show a mark in the gutter.
QList<int> MarkedLines(QsciScintilla *Memo)
{
    QList<int> lines;
    for (int line = 0; line < Memo->lines(); ++line)
        if (Memo->markersAtLine(line) & (1u << imBreakPoint))
            lines << line;
    return lines;
}

} // namespace

// An application built with mouse and keys: a button and a timer on the main form, their
// handlers typed into the editor, a syntax error found at its line by Ctrl+F9 and mended,
// the application run by F9 from the editor (its timer clicks the button, whose handler
// writes what it did), the work saved by Ctrl+S from the editor.
TEST_F(IdeDesktop, AnApplicationBuiltWithMouseAndKeys)
{
    const QString project = MakeProjectFile(QStringLiteral("kassa.vapp"));
    Start(project);
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; })) << "the main form is not designed";
    TDesignSurfaceWidget *surface = Surface(QStringLiteral("MainForm"));

    // The button and its handler, which writes what it was clicked by.
    const int header = PlaceWithHandler(surface, QStringLiteral("TButton"), {40, 40}, QStringLiteral("OnClick"),
                                        QStringLiteral("procedure TMainForm.Button1Click"), QStringLiteral("kassa"));
    ASSERT_GE(header, 0);
    QsciScintilla *memo = Memo();
    CaretToLine(memo, header);
    Type(QStringLiteral("\nvar\nF: TextFile;"));
    CaretToLine(memo, header + 4);
    Type(QStringLiteral("AssignFile(F, 'clicked.txt');\nRewrite(F);\nWriteln(F, 'clicked ', Sender.Name)\n)\nCloseFile(F);"));

    // The timer clicks the button once and ends the application.
    const int timer = PlaceWithHandler(surface, QStringLiteral("TTimer"), {200, 40}, QStringLiteral("OnTimer"),
                                       QStringLiteral("procedure TMainForm.Timer1Timer"), QStringLiteral("kassa"));
    ASSERT_GE(timer, 0);
    CaretToLine(memo, timer + 2);
    Type(QStringLiteral("Timer1.Enabled := False;\nButton1Click(Button1);\nApplication.Terminate;"));

    // Ctrl+F9 in the editor: the stray line is shown where it is.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_F9));
    const int stray = LineStarting(memo, QStringLiteral(")"));
    ASSERT_GE(stray, 0);
    int caret = -1, column = -1;
    EXPECT_TRUE(WaitUntil([&] {
        memo->getCursorPosition(&caret, &column);
        return std::abs(caret - stray) <= 1 && memo->markersAtLine(caret) != 0;
    })) << "the error is not shown at line " << stray << ": the caret is at " << caret << "\n" << memo->text().toStdString();
    // Mended from the keyboard in the editor: the stray line goes, the call before it gets
    // its semicolon.
    ClickText(memo);
    CaretToLine(memo, stray);
    Press(QKeyCombination(Qt::ShiftModifier, Qt::Key_Home));
    for (int i = 0; i < 2; ++i)
        Press(Qt::Key_Backspace);
    Type(QStringLiteral(";"));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_F9));
    EXPECT_TRUE(WaitUntil([&] {
        for (QWidget *w : Visible<QDockWidget>())
            if (TextsOf(w).contains(QStringLiteral("kassa - OK")))
                return true;
        return false;
    })) << memo->text().toStdString();

    // F9 from the editor: the application runs and its timer clicks the button.
    Press(Qt::Key_F9);
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(Path("clicked.txt")) == QStringLiteral("clicked Button1"); }, 60000))
        << memo->text().toStdString();
    // The application's window took the focus; a click brings the editor back, and a change
    // typed there is saved by its key.
    const QDateTime before = QFileInfo(project).lastModified();
    Pause(1100);
    ClickText(memo);
    CaretToLine(memo, timer);
    Type(QStringLiteral(" { the timer }"));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(project).lastModified() > before; })) << "Ctrl+S in the editor saved nothing";
}

namespace {

// The processes of the loader running the project (started detached by the environment).
QList<qint64> LoaderPids(const QString &Project)
{
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = f.readAll().split('\0');
        if (args.value(0) == QByteArray(VEL_VELMORA) && args.contains(Project.toUtf8()))
            pids << pid;
    }
    return pids;
}

void EndLoaders(const QString &Project)
{
    for (qint64 pid : LoaderPids(Project))
        ::kill(pid_t(pid), SIGTERM);
    WaitUntil([&] { return LoaderPids(Project).isEmpty(); }, 10000);
}

// Clicks the visible button showing Text whenever a modal dialog shows one, as a person
// answers it; counts the answers.
class TDialogAnswerer {
public:
    explicit TDialogAnswerer(QString Text) : FText(std::move(Text))
    {
        FPoll.setInterval(100);
        QObject::connect(&FPoll, &QTimer::timeout, [this] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible())
                return;
            if (QAbstractButton *b = ButtonShowing(FText, dialog)) {
                QStringList said;
                for (QLabel *l : dialog->findChildren<QLabel *>())
                    if (l->isVisible())
                        said << l->text();
                Texts << said.join(u' ');
                QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        FPoll.start();
    }
    QStringList Texts; // what each answered dialog said

private:
    QString FText;
    QTimer FPoll;
};

// The evaluation window's expression box once the window is up with the keys in the box;
// null (with the failure said) when not.
QComboBox *EvaluationBox()
{
    QWidget *eval = nullptr;
    if (!WaitUntil([&] { return (eval = WindowTitled(QStringLiteral("Вычисление выражений"))) != nullptr; })) {
        ADD_FAILURE() << "Ctrl+F7 brought no evaluation window";
        return nullptr;
    }
    QComboBox *box = nullptr;
    if (!WaitUntil([&] {
            QWidget *f = QApplication::focusWidget();
            // An editable box takes the keys itself and hands them to its line.
            box = f ? qobject_cast<QComboBox *>(f) : nullptr;
            if (!box && f)
                box = qobject_cast<QComboBox *>(f->parentWidget());
            return box && eval->isAncestorOf(box);
        })) {
        QWidget *f = QApplication::focusWidget();
        ADD_FAILURE() << "the keys are not in the evaluation window's box but in "
                      << (f ? (f->metaObject()->className() + QStringLiteral(" ") + f->objectName() +
                               QStringLiteral(" of ") + f->window()->windowTitle())
                                  .toStdString()
                            : std::string("nothing"))
                      << "; active: "
                      << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                                       : "none");
        return nullptr;
    }
    return box;
}

QPlainTextEdit *EvaluationResult()
{
    QWidget *eval = WindowTitled(QStringLiteral("Вычисление выражений"));
    return eval ? eval->findChild<QPlainTextEdit *>() : nullptr;
}

} // namespace

// A data application built, debugged and kept with mouse and keys: a database, a transaction,
// a data set over a table, a data source and a grid from the palette linked in the inspector's
// drop-downs; a click handler with a breakpoint and a run-time error; the run stops at the
// breakpoint, F8 steps, Ctrl+F7 evaluates a typed expression there and F9 goes on, the error stop's "Пропустить" goes
// on at the next statement; the loader's window shows the table's rows and the handler's effect. Saved, closed,
// reopened, a control moved and saved again: the handler still runs, and the evaluation box's list offers the
// expression evaluated before.
TEST_F(IdeDesktop, ADataApplicationIsDebuggedKeptAndStillRuns)
{
    // The table, made by isql-fb in the embedded engine the loader uses too.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
    env.insert("FIREBIRD_LOCK", Path("lock"));
    QDir().mkpath(Path("lock"));
    qputenv("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
    qputenv("FIREBIRD_LOCK", Path("lock").toUtf8());
    const QString database = Path("goods.fdb");
    ASSERT_EQ(CreateDatabaseWithIsql(database, env), QByteArray());
    ASSERT_EQ(RunIsql(database,
                      "CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));\nCOMMIT;\n"
                      "INSERT INTO GOODS VALUES (1, 'Bread');\nINSERT INTO GOODS VALUES (2, 'Milk');\n"
                      "INSERT INTO GOODS VALUES (3, 'Tea');\nCOMMIT;",
                      env),
              QByteArray());
    // The loader's window is read as a screen reader reads it: the environment's children
    // join the accessibility bus.
    screenreader::TAccessibilityBus bus;
    const QString noReader = bus.Start();
    if (!noReader.isEmpty())
        GTEST_SKIP() << "no accessibility bus: " << noReader.toStdString();
    const QProcessEnvironment readable = bus.Environment();
    for (const QString &name : {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("QT_ACCESSIBILITY")})
        qputenv(name.toUtf8().constData(), readable.value(name).toUtf8());
    qunsetenv("AT_SPI_BUS_ADDRESS");
    // The session's own folder, where the loader opens its debug socket for the environment.
    const QString runtime = Path("runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    const QString project = MakeProjectFile(QStringLiteral("goods.vapp"));
    auto ends = qScopeGuard([&] {
        EndLoaders(project);
        Quit();
        if (runtimeBefore.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    });

    Start(project);
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; }))
        << "the main form is not designed";
    TDesignSurfaceWidget *surface = Surface(QStringLiteral("MainForm"));
    QWidget *designer = Designer(QStringLiteral("MainForm"));
    designer->resize(560, 420);
    Pause(300);
    const struct {
        const char *Class;
        QPoint At;
    } placed[] = {{"TpFIBDatabase", {16, 16}}, {"TpFIBTransaction", {64, 16}}, {"TpFIBDataSet", {112, 16}},
                  {"TDataSource", {160, 16}},  {"TTimer", {208, 16}},          {"TButton", {260, 16}},
                  {"TDBGrid", {16, 80}}};
    for (const auto &p : placed) {
        QAbstractButton *button = PaletteButton(QString::fromLatin1(p.Class));
        ASSERT_TRUE(button) << p.Class << " is not on the palette";
        Click(button);
        Click(surface, p.At);
    }
    const auto select = [&](QPoint At) { Click(surface, At + QPoint(4, 4)); };

    // Linked in the inspector: the value's drop-down opened and the choice clicked.
    select({16, 16});
    ASSERT_NO_FATAL_FAILURE(TypeValue(QStringLiteral("DBName"), database));
    EXPECT_EQ(ChooseValue(QStringLiteral("DefaultTransaction"), QStringLiteral("pFIBTransaction1")),
              (QStringList{QString(), QStringLiteral("pFIBTransaction1")}));
    select({64, 16});
    ChooseValue(QStringLiteral("DefaultDatabase"), QStringLiteral("pFIBDatabase1"));
    select({112, 16});
    ChooseValue(QStringLiteral("Database"), QStringLiteral("pFIBDatabase1"));
    ChooseValue(QStringLiteral("Transaction"), QStringLiteral("pFIBTransaction1"));
    ASSERT_NO_FATAL_FAILURE(
        TypeLines(QStringLiteral("SelectSQL"), QStringLiteral("SELECT ID, NAME FROM GOODS ORDER BY ID")));
    select({160, 16});
    EXPECT_EQ(ChooseValue(QStringLiteral("DataSet"), QStringLiteral("pFIBDataSet1")),
              (QStringList{QString(), QStringLiteral("pFIBDataSet1")}));
    select({16, 80});
    EXPECT_EQ(ChooseValue(QStringLiteral("DataSource"), QStringLiteral("DataSource1")),
              (QStringList{QString(), QStringLiteral("DataSource1")}));
    Shot(QStringLiteral("data_form_linked"));

    // The handlers: the form opens the data when it is made, the timer clicks the button once,
    // the click handler writes its work into the caption past a failing statement.
    Click(surface, QPoint(500, 380));
    ASSERT_NO_FATAL_FAILURE(DoubleClickEvent(QStringLiteral("OnCreate")));
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("goods"), "the create handler"));
    QsciScintilla *memo = Memo();
    int at = LineStarting(memo, QStringLiteral("procedure TMainForm.MainFormCreate"));
    ASSERT_GE(at, 0) << memo->text().toStdString();
    CaretToLine(memo, at + 2);
    Type(QStringLiteral("pFIBDatabase1.Connected := True;\npFIBDataSet1.Active := True;"));
    select({208, 16});
    ASSERT_NO_FATAL_FAILURE(DoubleClickEvent(QStringLiteral("OnTimer")));
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("goods"), "the timer handler"));
    at = LineStarting(memo, QStringLiteral("procedure TMainForm.Timer1Timer"));
    ASSERT_GE(at, 0) << memo->text().toStdString();
    CaretToLine(memo, at + 2);
    Type(QStringLiteral("Timer1.Enabled := False;\nButton1Click(Button1);"));
    select({260, 16});
    ASSERT_NO_FATAL_FAILURE(DoubleClickEvent(QStringLiteral("OnClick")));
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("goods"), "the click handler"));
    const int header = LineStarting(memo, QStringLiteral("procedure TMainForm.Button1Click"));
    ASSERT_GE(header, 0) << memo->text().toStdString();
    CaretToLine(memo, header);
    Type(QStringLiteral("\nvar\nz;"));
    CaretToLine(memo, header + 4);
    Type(QStringLiteral("Caption := 'Нажато';\nz := 0;\nTag := 1 div z;\nCaption := Caption + ' и дальше';"));
    const int first = LineStarting(memo, QStringLiteral("Caption := 'Нажато'"));
    ASSERT_GE(first, 0) << memo->text().toStdString();

    // A breakpoint on the handler's first line, set with the editor's key (F5).
    CaretToLine(memo, first);
    Press(Qt::Key_F5);
    EXPECT_NE(memo->markersAtLine(first), 0u) << "no breakpoint mark at line " << first;
    const unsigned breakMarks = memo->markersAtLine(first);
    const unsigned plainMarks = memo->markersAtLine(first + 1);

    // Ctrl+F9 and F9 in the editor: the run stops at the breakpoint, with the editor showing it.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_F9));
    EXPECT_TRUE(WaitUntil([&] {
        for (QWidget *w : Visible<QDockWidget>())
            if (TextsOf(w).contains(QStringLiteral("goods - OK")))
                return true;
        return false;
    })) << memo->text().toStdString();
    auto skip = std::make_unique<TDialogAnswerer>(QStringLiteral("Пропустить"));
    Press(Qt::Key_F9);
    ASSERT_TRUE(WaitUntil([&] { return LoaderPids(project).size() == 1; }, 30000)) << "the loader did not start";
    const qint64 pid = LoaderPids(project).value(0);
    const bool stopped = WaitUntil([&] { return memo->markersAtLine(first) != breakMarks; }, 60000);
    Shot(QStringLiteral("data_breakpoint"));
    EXPECT_TRUE(stopped) << "the run did not stop at line " << first << "\n" << memo->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] {
        return EditorWindow() && EditorWindow()->windowTitle().endsWith(QStringLiteral(" - [отладка]"));
    })) << (EditorWindow() ? EditorWindow()->windowTitle().toStdString() : std::string("no editor"));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Memo(); }))
        << "the editor has no focus at the stop";
    // F8: the execution point goes to the next line; F9 goes on.
    Press(Qt::Key_F8);
    EXPECT_TRUE(WaitUntil([&] { return memo->markersAtLine(first + 1) != plainMarks; }, 30000))
        << "F8 did not step to line " << first + 1;
    // Ctrl+F7: an expression typed into the evaluation window is evaluated in the stop and
    // kept in the box's history.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_F7));
    ASSERT_TRUE(EvaluationBox());
    Type(QStringLiteral("Tag\n"));
    EXPECT_TRUE(WaitUntil([&] { return !EvaluationResult()->toPlainText().trimmed().isEmpty(); }, 30000))
        << "no value came back for Tag";
    EXPECT_EQ(EvaluationResult()->toPlainText().trimmed(), QStringLiteral("0"));
    Press(Qt::Key_F9);

    // The error stop answered "Пропустить": the handler goes on after the failed statement.
    const screenreader::TScreenReader reader(bus.AccessibilityAddress());
    // Read while the environment goes on answering (its error stop is a modal dialog).
    const auto windowTitled = [&](qint64 Pid, const QString &Title) {
        screenreader::TWidget w;
        WaitUntil([&] { return !(w = reader.Window(Pid, Title, 100)).IsNull(); }, 60000);
        return w;
    };
    const screenreader::TWidget window = windowTitled(pid, QStringLiteral("Нажато и дальше"));
    Shot(QStringLiteral("data_run"));
    EXPECT_EQ(skip->Texts.size(), 1);
    EXPECT_TRUE(skip->Texts.value(0).contains(QStringLiteral("Division by zero")))
        << skip->Texts.join(u'|').toStdString();
    skip.reset();
    ASSERT_FALSE(window.IsNull()) << "the loader shows: " << reader.WindowTitles(pid).join(u'|').toStdString()
                                  << (reader.Application(pid, 1000).IsNull() ? " (not on the accessibility bus)" : "");
    const screenreader::TWidget grid = reader.WaitFor(window.Node, QStringLiteral("table"));
    ASSERT_FALSE(grid.IsNull()) << reader.Dump(window.Node).toStdString();
    QList<QStringList> rows;
    WaitUntil([&] { return (rows = reader.Rows(grid.Node)).size() >= 3; }, 15000);
    EXPECT_EQ(rows, (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Bread")},
                                        {QStringLiteral("2"), QStringLiteral("Milk")},
                                        {QStringLiteral("3"), QStringLiteral("Tea")}}));
    EndLoaders(project);
    // The stop opened the item again: its breakpoint is still listed and marked, and follows
    // a line typed above it.
    EXPECT_EQ(BreakPointRows(), QStringList{QString::number(first + 1)}) << "the list after the stop";
    EXPECT_EQ(MarkedLines(memo), QList<int>{first}) << "the gutter after the stop";
    ClickText(memo);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Memo(); })) << "the editor has no focus";
    CaretToLine(memo, first);
    Press(Qt::Key_Home);
    Press(Qt::Key_Return);
    const int below = first + 1;
    EXPECT_TRUE(WaitUntil([&] { return MarkedLines(memo) == QList<int>{below}; })) << "the mark stayed behind";
    EXPECT_EQ(BreakPointRows(), QStringList{QString::number(below + 1)}) << "the list after a line above";

    // The breakpoint taken off, the work saved, the environment closed.
    CaretToLine(memo, below);
    Press(Qt::Key_F5);
    EXPECT_EQ(MarkedLines(memo), QList<int>{}) << "the breakpoint is still at line " << below;
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    Pause(500);
    Quit();

    // Reopened: a control moved and saved again; the run's handler still does its work.
    Start(project);
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; }))
        << "the main form is not designed";
    surface = Surface(QStringLiteral("MainForm"));
    select({260, 16});
    QTreeWidgetItem *left = Row(InspectorPage(QStringLiteral("Свойства")), QStringLiteral("Left"));
    ASSERT_TRUE(left);
    const int leftBefore = left->text(1).toInt();
    Drag(surface, QPoint(270, 26), QPoint(310, 66));
    left = Row(InspectorPage(QStringLiteral("Свойства")), QStringLiteral("Left"));
    ASSERT_TRUE(left);
    EXPECT_GT(left->text(1).toInt(), leftBefore) << "the button did not move";
    const QDateTime before = QFileInfo(project).lastModified();
    Pause(1100);
    Click(surface, QPoint(500, 380));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(project).lastModified() > before; })) << "Ctrl+S saved nothing";
    TDialogAnswerer skipAgain(QStringLiteral("Пропустить"));
    Press(Qt::Key_F9);
    ASSERT_TRUE(WaitUntil([&] { return LoaderPids(project).size() == 1; }, 30000)) << "the loader did not start again";
    const qint64 again = LoaderPids(project).value(0);
    const screenreader::TWidget reopened = windowTitled(again, QStringLiteral("Нажато и дальше"));
    Shot(QStringLiteral("data_reopened_run"));
    EXPECT_FALSE(reopened.IsNull()) << "after reopening the loader shows: "
                                    << reader.WindowTitles(again).join(u'|').toStdString();
    EXPECT_EQ(skipAgain.Texts.size(), 1);
    EndLoaders(project);

    // The expression evaluated before the restart is offered by the evaluation box's list.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_F7));
    QComboBox *box = EvaluationBox();
    ASSERT_TRUE(box);
    Press(QKeyCombination(Qt::AltModifier, Qt::Key_Down));
    QAbstractItemView *list = box->view();
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); })) << "Alt+Down opened no list";
    ASSERT_GE(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("Tag"));
    Press(Qt::Key_Escape);
}

// A breakpoint set in the gutter stays in the list and in the gutter when another handler is
// made on the events page and when the item is opened again from the browser, and it still
// follows a line typed above it.
TEST_F(IdeDesktop, ABreakpointStaysWhenAHandlerIsAddedAndTheItemOpensAgain)
{
    Start(MakeShopFile());
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; }));
    ASSERT_GE(PlaceWithHandler(Surface(QStringLiteral("Payment")), QStringLiteral("TButton"), {40, 40},
                               QStringLiteral("OnClick"), QStringLiteral("procedure TPayment.Button1Click"),
                               QStringLiteral("Payment")),
              0);
    QsciScintilla *memo = Memo();
    const int header = LineStarting(memo, QStringLiteral("procedure TPayment.Button1Click"));
    ASSERT_GE(header, 0) << memo->text().toStdString();
    // The new handler's caret stands in its body, between "begin" and "end;".
    int caretLine = -1, caretColumn = -1;
    memo->getCursorPosition(&caretLine, &caretColumn);
    EXPECT_EQ(caretLine, header + 2) << "the caret is not in the new body";
    CaretToLine(memo, header + 2);
    Type(QStringLiteral("Caption := 'Оплата';"));
    const int line = header + 2;

    // The breakpoint by a click in the gutter of the line.
    ClickGutter(memo, line);
    ASSERT_TRUE(WaitUntil([&] { return MarkedLines(memo) == QList<int>{line}; }))
        << "no breakpoint mark at line " << line;
    EXPECT_EQ(BreakPointRows(), QStringList{QString::number(line + 1)});

    // An edit box and its OnChange made on the events page.
    ASSERT_GE(PlaceWithHandler(Surface(QStringLiteral("Payment")), QStringLiteral("TEdit"), {40, 100},
                               QStringLiteral("OnChange"), QStringLiteral("procedure TPayment.Edit1Change"),
                               QStringLiteral("Payment")),
              0);
    ASSERT_GE(LineStarting(memo, QStringLiteral("procedure TPayment.Edit1Change")), 0) << memo->text().toStdString();
    const int moved = LineStarting(memo, QStringLiteral("Caption := 'Оплата';"));
    EXPECT_EQ(MarkedLines(memo), QList<int>{moved}) << "the gutter after OnChange";
    EXPECT_EQ(BreakPointRows(), QStringList{QString::number(moved + 1)}) << "the list after OnChange";

    // The item opened again from the browser.
    OpenFromBrowser(QStringLiteral("Payment"));
    Pause(500);
    ASSERT_EQ(Memo(), memo);
    EXPECT_EQ(MarkedLines(memo), QList<int>{moved}) << "the gutter after opening again";
    EXPECT_EQ(BreakPointRows(), QStringList{QString::number(moved + 1)}) << "the list after opening again";

    // A line typed above the breakpoint: the mark and the list follow it.
    ClickText(memo);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == memo; }));
    CaretToLine(memo, header);
    Press(Qt::Key_Home);
    Press(Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return MarkedLines(memo) == QList<int>{moved + 1}; }))
        << "the mark did not follow the line";
    EXPECT_TRUE(WaitUntil([&] { return BreakPointRows() == QStringList{QString::number(moved + 2)}; }))
        << BreakPointRows().join(u',').toStdString();
    Shot(QStringLiteral("breakpoint_kept"));

    // One key, one command: Ctrl+F5 in the editor is "Контрольное значение" (its dialog comes
    // up) and leaves the breakpoint alone; F5 takes the breakpoint off.
    bool asked = false;
    // Looked for from the dialog's own loop, which the key starts.
    QTimer look;
    look.setInterval(100);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QWidget *dialog = WindowTitled(QStringLiteral("Выражение"))) {
            asked = true;
            static_cast<QDialog *>(dialog)->reject();
        }
    });
    look.start();
    CaretToLine(memo, moved + 1);
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_F5));
    EXPECT_TRUE(WaitUntil([&] { return asked; })) << "Ctrl+F5 in the editor asked for no watch";
    look.stop();
    EXPECT_EQ(MarkedLines(memo), QList<int>{moved + 1}) << "Ctrl+F5 touched the breakpoint";
    Press(Qt::Key_F5);
    EXPECT_EQ(MarkedLines(memo), QList<int>{}) << "F5 left the breakpoint";
    EXPECT_EQ(BreakPointRows(), QStringList{});
}

// F9 runs what is on screen: a timer placed on the data module and not saved is saved by the
// run ("Сохранить проект" goes grey), and the project opened again shows it.
TEST_F(IdeDesktop, F9SavesTheChangedItemsBeforeTheRun)
{
    const QString project = MakeShopFile();
    auto ends = qScopeGuard([&] { EndLoaders(project); });
    Start(project);
    OpenFromBrowser(QStringLiteral("Store"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Store")) != nullptr; }));
    QAbstractButton *palette = PaletteButton(QStringLiteral("TTimer"));
    ASSERT_TRUE(palette);
    Click(palette);
    Click(Surface(QStringLiteral("Store")), QPoint(40, 40));
    QTreeWidgetItem *name = Row(InspectorPage(QStringLiteral("Свойства")), QStringLiteral("Name"));
    ASSERT_TRUE(name && name->text(1) == QStringLiteral("Timer1"));
    EXPECT_TRUE(MenuEntryEnabled(Main->menuBar(), {QStringLiteral("Файл"), QStringLiteral("Сохранить проект")}));

    Click(Surface(QStringLiteral("Store")), QPoint(200, 150));
    Press(Qt::Key_F9);
    ASSERT_TRUE(WaitUntil([&] { return LoaderPids(project).size() == 1; }, 30000)) << "the loader did not start";
    EndLoaders(project);
    EXPECT_FALSE(MenuEntryEnabled(Main->menuBar(), {QStringLiteral("Файл"), QStringLiteral("Сохранить проект")}))
        << "the run left the project unsaved";

    Quit();
    Start(project);
    OpenFromBrowser(QStringLiteral("Store"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Store")) != nullptr; }));
    Click(Surface(QStringLiteral("Store")), QPoint(44, 44));
    name = Row(InspectorPage(QStringLiteral("Свойства")), QStringLiteral("Name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(1), QStringLiteral("Timer1")) << "the timer was not saved by the run";
}

namespace {

// The top-level windows the window manager stacks, bottom first (ids as xdotool takes them).
QStringList StackedWindows()
{
    const QString said =
        Said(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList ids;
    for (const QString &id : said.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
    return ids;
}

QString PidOfWindow(const QString &Id)
{
    return Said(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), Id});
}

} // namespace

// The application comes to the front when F9 resumes it from a stop, in either language: the
// environment's windows cover the screen (its main window over the work area) and showed the
// stop in the timer's handler. (A DelphiScript application also raises itself after a resume;
// a VBScript one does not.)
TEST_F(IdeDesktop, AnApplicationResumedByF9ComesToTheFront)
{
    const struct {
        const char *Language, *Header, *Statement;
        int Body; // the body's line below the header
    } cases[] = {
        {"DelphiScript", "procedure TMainForm.Timer1Timer", "Timer1.Enabled := False;", 2},
        {"VBScript", "Sub Timer1Timer", "Timer1.Enabled = False", 1},
    };
    const auto activePid = [] {
        return PidOfWindow(Said(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}));
    };
    const auto activeName = [] {
        return Said(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
            .toStdString();
    };
    const auto topPid = [] { return PidOfWindow(StackedWindows().value(StackedWindows().size() - 1)); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Language);
        const QString name = QStringLiteral("front") + QString::fromLatin1(c.Language).left(3).toLower();
        const QString project = MakeProjectFile(name + QStringLiteral(".vapp"), QString::fromLatin1(c.Language));
        auto ends = qScopeGuard([&] { EndLoaders(project); });
        Start(project);
        ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; }));
        ASSERT_GE(PlaceWithHandler(Surface(QStringLiteral("MainForm")), QStringLiteral("TTimer"), {200, 40},
                                   QStringLiteral("OnTimer"), QString::fromLatin1(c.Header), name),
                  0);
        QsciScintilla *memo = Memo();
        const int header = LineStarting(memo, QString::fromLatin1(c.Header));
        ASSERT_GE(header, 0) << memo->text().toStdString();
        const int line = header + c.Body;
        CaretToLine(memo, line);
        Type(QString::fromLatin1(c.Statement));
        ClickGutter(memo, line);
        ASSERT_TRUE(WaitUntil([&] { return MarkedLines(memo) == QList<int>{line}; }))
            << "no breakpoint at line " << line << "\n"
            << memo->text().toStdString();
        Main->setGeometry(Main->screen()->availableGeometry());

        Press(Qt::Key_F9);
        ASSERT_TRUE(WaitUntil([&] { return LoaderPids(project).size() == 1; }, 30000)) << "the loader did not start";
        const QString pid = QString::number(LoaderPids(project).first());
        // The stop in the timer's handler brings the editor forward with the execution point.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return (memo->markersAtLine(line) & (1u << imCurrentLine)) && HasFocus(EditorWindow()) &&
                       activePid() != pid;
            },
            60000))
            << "no stop shown at line " << line << "; the active window is " << activeName();

        // F9 in the editor goes on: the application is the active window, on top.
        Press(Qt::Key_F9);
        EXPECT_TRUE(WaitUntil([&] { return activePid() == pid; }, 10000)) << "the active window is " << activeName();
        EXPECT_EQ(topPid(), pid) << "the application's window is not on top";
        Shot(QStringLiteral("f9_resumed_front_") + QString::fromLatin1(c.Language));
        Quit();
    }
}

namespace {

// Whether the inspector's property page shows its names and the values of the form's rows
// uncut: the names column as wide as the widest name, the values column as wide as the
// widest value but a set's (a set may run long, as it does in every inspector), each with
// room for the row's margins.
std::string CutInspectorRows(QTreeWidget *Page)
{
    if (!Page)
        return "no property page on screen";
    const QFontMetrics fm(Page->font());
    const int values = Page->viewport()->width() - Page->header()->sectionSize(0);
    std::string cut;
    for (int i = 0; i < Page->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = Page->topLevelItem(i);
        if (fm.horizontalAdvance(row->text(0)) > Page->header()->sectionSize(0) ||
            (!row->text(1).startsWith(QLatin1Char('[')) && fm.horizontalAdvance(row->text(1)) + 8 > values))
            cut += (row->text(0) + QStringLiteral(" = ") + row->text(1) + QStringLiteral("; ")).toStdString();
    }
    return cut;
}

} // namespace

// The desktop comes back as it was left: the inspector's place and size, the debugger view
// floating where it stood, the message log's page.
TEST_F(IdeDesktop, TheRestoredDesktopIsTheOneLeft)
{
    const QString project = MakeProjectFile(QStringLiteral("desk.vapp"));
    StoreDesktop = true;
    // The first layout left as it came, the environment started again: its windows are there.
    Start(project);
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr && Inspector(); }));
    const bool viewFirst = WindowTitled(QStringLiteral("Выполняемые приложения")) != nullptr;
    const QRect inspectorFirst = Inspector()->geometry();
    Pause(300);
    Quit();
    Start(project);
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr && Inspector(); }));
    Pause(300);
    EXPECT_EQ(WindowTitled(QStringLiteral("Выполняемые приложения")) != nullptr, viewFirst)
        << "the debugger view of the first layout did not come back";
    EXPECT_EQ(Inspector()->geometry(), inspectorFirst);
    const QRect inspectorAt(QPoint(30, 160), QSize(420, 560));
    Inspector()->setGeometry(inspectorAt);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Выполняемые приложения")});
    QWidget *view = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (view = WindowTitled(QStringLiteral("Выполняемые приложения"))) != nullptr; }))
        << "the debugger view is not on screen";
    const QRect viewAt(QPoint(500, 500), QSize(360, 300));
    view->setGeometry(viewAt);
    Pause(300);
    Quit();

    Start(project);
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr && Inspector(); }));
    EXPECT_TRUE(WaitUntil([&] { return Inspector()->geometry() == inspectorAt; }, 5000))
        << "the inspector came back at " << Inspector()->geometry().x() << "," << Inspector()->geometry().y() << " "
        << Inspector()->width() << "x" << Inspector()->height();
    EXPECT_TRUE(WaitUntil([&] { return (view = WindowTitled(QStringLiteral("Выполняемые приложения"))) != nullptr; }))
        << "the debugger view did not come back";
    if (view) {
        EXPECT_EQ(view->geometry(), viewAt);
    }
    EXPECT_EQ(CutInspectorRows(InspectorPage(QStringLiteral("Свойства"))), "");
    Shot(QStringLiteral("desktop_restored"));
}

// A saved desktop whose windows are too small to read (a file from another screen, an
// accident) comes back no smaller than each window's readable least: the inspector shows
// its names and values uncut, the debugger view its rows. The file holds the placement
// records of the inspector (60 by 40) and of the floating debugger view (50 by 30).
TEST_F(IdeDesktop, ARestoredDesktopIsNeverBelowTheWindowsLeast)
{
    const QString project = MakeProjectFile(QStringLiteral("small.vapp"));
    StoreDesktop = true;
    SaveFloatingWindow(QStringLiteral("ObjectInspector"), QRect(30, 160, 60, 40), true);
    SaveFloatingWindow(QStringLiteral("DebuggerView"), QRect(500, 500, 50, 30), true);

    Start(project);
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr && Inspector(); }));
    Pause(500);
    EXPECT_EQ(Inspector()->geometry().topLeft(), QPoint(30, 160)) << "the inspector is not where the file has it";
    QTreeWidget *page = InspectorPage(QStringLiteral("Свойства"));
    ASSERT_TRUE(page);
    EXPECT_GE(page->viewport()->height(), 8 * page->visualItemRect(page->topLevelItem(0)).height())
        << "the inspector shows fewer than eight rows";
    EXPECT_EQ(CutInspectorRows(InspectorPage(QStringLiteral("Свойства"))), "");
    QWidget *view = WindowTitled(QStringLiteral("Выполняемые приложения"));
    ASSERT_TRUE(view) << "the debugger view did not come back";
    QTreeWidget *tree = view->findChild<QTreeWidget *>();
    ASSERT_TRUE(tree);
    const QFontMetrics fm(tree->font());
    EXPECT_GE(tree->viewport()->width(), fm.horizontalAdvance(QStringLiteral("Выполняемые приложения")))
        << "the view is " << view->width() << "x" << view->height();
    EXPECT_GE(tree->viewport()->height(), 4 * fm.height()) << "the view is " << view->width() << "x" << view->height();
    Shot(QStringLiteral("desktop_too_small"));
}

namespace {

// The memo's pop-up list as it shows: its entries, empty while no list is up.
QStringList ShownList(QsciScintilla *Memo)
{
    QStringList entries;
    for (QListWidget *list : Visible<QListWidget>(
             [Memo](QListWidget *l) { return Memo->isAncestorOf(l) || l->window() != Memo->window(); }))
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
    return entries;
}

// The memo's lines from First on, as many as Count.
QStringList LinesFrom(QsciScintilla *Memo, int First, int Count)
{
    QStringList lines;
    for (int l = First; l < First + Count && l < Memo->lines(); ++l)
        lines << Memo->text(l).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return lines;
}

} // namespace

// Ctrl+J in the editor puts in the code templates of the unit's language: a name typed whole
// is put in at once, a part of one offers the templates it starts, and the chosen one takes
// the word's place, its lines indented as the caret's line and the caret where it marks.
TEST_F(IdeDesktop, CtrlJPutsInTheTemplatesOfTheUnitsLanguage)
{
    Start(MakeProjectFile(QStringLiteral("tpl.vapp")));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(DoubleClickEvent(QStringLiteral("OnCreate")));
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("tpl"), "the create handler"));
    QsciScintilla *memo = Memo();
    const int body = LineStarting(memo, QStringLiteral("procedure TMainForm.MainFormCreate")) + 2;
    ASSERT_GE(body, 2) << memo->text().toStdString();
    CaretToLine(memo, body);
    Press(Qt::Key_Home);
    Type(QStringLiteral("  tryf"));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_J));
    EXPECT_EQ(LinesFrom(memo, body, 5), (QStringList{"  try", "    ", "  finally", "  ", "  end;"}));
    int line = -1, index = -1;
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, body + 1);
    EXPECT_EQ(index, 4);
    // The caret is where the template put it: what is typed lands there.
    Type(QStringLiteral("Caption := 'x';"));
    EXPECT_EQ(memo->text(body + 1).trimmed(), QStringLiteral("Caption := 'x';"));

    // "if" begins two templates: both are offered, the second is chosen by keys. Typed on
    // a new line under the finally part's, which the memo indents as that line.
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Press(Qt::Key_End);
    Press(Qt::Key_Return);
    Type(QStringLiteral("if"));
    memo->getCursorPosition(&line, &index);
    ASSERT_EQ(memo->text(line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')), QStringLiteral("  if"));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_J));
    ASSERT_TRUE(WaitUntil([&] { return !ShownList(memo).isEmpty(); }, 3000)) << "no list of templates came up";
    const QStringList offered = ShownList(memo);
    ASSERT_EQ(offered.size(), 2) << offered.join(u'|').toStdString();
    EXPECT_TRUE(offered[0].startsWith(QStringLiteral("ifb")) && offered[1].startsWith(QStringLiteral("ife")))
        << offered.join(u'|').toStdString();
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(memo->text(line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')), QStringLiteral("  if  then"));
    EXPECT_EQ(index, 5);
    EXPECT_EQ(LinesFrom(memo, line + 1, 7),
              (QStringList{"  begin", "  ", "  end", "  else", "  begin", "  ", "  end;"}));

    // Ctrl+Space's list puts in what is chosen from it in the same way: "Capt" typed into the
    // open list goes to "Caption", Enter puts it in place of the letters.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_Space));
    ASSERT_TRUE(WaitUntil([&] { return ShownList(memo).contains(QStringLiteral("Caption")); }, 3000))
        << "the completion list does not offer Caption";
    Type(QStringLiteral("Capt"));
    Press(Qt::Key_Return);
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(memo->text(line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')),
              QStringLiteral("  if Caption then"));
}

// A VBScript unit offers VBScript's templates: "sub" and "func", the runtime's own.
TEST_F(IdeDesktop, CtrlJInAVBScriptUnitOffersVBScriptsTemplates)
{
    Start(MakeProjectFile(QStringLiteral("vbtpl.vapp"), QStringLiteral("VBScript")));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; }));
    QWidget *designer = Designer(QStringLiteral("MainForm"));
    Click(Surface(QStringLiteral("MainForm")), QPoint(150, 120));
    ASSERT_TRUE(WaitUntil([&] { return HasFocus(designer); }));
    Press(Qt::Key_F12);
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("vbtpl"), "F12 in the designer"));
    QsciScintilla *memo = Memo();
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_End));
    Press(Qt::Key_Return);
    // With no word before the caret: every template of the language.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_J));
    ASSERT_TRUE(WaitUntil([&] { return !ShownList(memo).isEmpty(); }, 3000)) << "no list of templates came up";
    EXPECT_EQ(ShownList(memo), (QStringList{QStringLiteral("sub - Процедура"), QStringLiteral("func - Функция")}));
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    int line = -1, index = -1;
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(LinesFrom(memo, line, 2), (QStringList{"function ", "end function"}));
    EXPECT_EQ(index, 9);
    Type(QStringLiteral("Total()"));
    EXPECT_EQ(LinesFrom(memo, line, 2), (QStringList{"function Total()", "end function"}));
    // "su" and Ctrl+J: the one template it begins, chosen by Enter.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_End));
    Press(Qt::Key_Return);
    Type(QStringLiteral("su"));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_J));
    ASSERT_TRUE(WaitUntil([&] { return ShownList(memo) == QStringList{QStringLiteral("sub - Процедура")}; }, 3000))
        << ShownList(memo).join(u'|').toStdString();
    Press(Qt::Key_Return);
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(LinesFrom(memo, line, 2), (QStringList{"sub ", "end sub"}));
    EXPECT_EQ(index, 4);
    Shot(QStringLiteral("vbscript_templates"));
}

namespace {

// The pixels of the picture's own colour (its one colour besides the ground) in the image.
int PixelsOfColour(const QImage &Image, QRgb Colour)
{
    int n = 0;
    const QImage img = Image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF);
    return n;
}

// The picture file's colour that is not its ground (its top-left pixel) and how many pixels
// have it.
std::pair<QRgb, int> PictureColour(const QString &File)
{
    const QImage img = QImage(File).convertToFormat(QImage::Format_RGB32);
    const QRgb ground = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != ground)
                return {img.pixel(x, y), PixelsOfColour(img, img.pixel(x, y))};
    return {ground, 0};
}

// What the view shows of the row with Text: its picture and text as drawn on the screen.
QImage RowOnScreen(QAbstractItemView *View, const QString &Text)
{
    const QModelIndexList hits =
        View->model()->match(View->model()->index(0, 0, View->rootIndex()), Qt::DisplayRole, Text, 1, Qt::MatchExactly);
    if (hits.isEmpty())
        return {};
    View->scrollTo(hits.first());
    Pause(300); // drawn where it scrolled to
    const QRect r = View->visualRect(hits.first());
    QScreen *screen = View->screen();
    const QPoint at = View->viewport()->mapToGlobal(r.topLeft());
    return screen->grabWindow(0, at.x(), at.y(), r.width(), r.height()).toImage();
}

} // namespace

// A package's own item class shows its own pictures: the package, loaded by the package
// loader from the project's package list, registers "Заметка" with a small and a large
// picture of its own; the new-item dialog shows the large one beside the class, and the
// item made from it shows the small one in the project browser.
TEST_F(IdeDesktop, APackagesItemClassShowsItsOwnPictures)
{
    const QString project = ShopWithPackage("0=Notes," VEL_NOTES_PACKAGE ",1");
    Start(project);
    const auto [large, largeCount] = PictureColour(QStringLiteral(VEL_NOTES_PICTURES "NOTE_L.png"));
    const auto [small, smallCount] = PictureColour(QStringLiteral(VEL_NOTES_PICTURES "NOTE.png"));
    ASSERT_GT(largeCount, 0);
    ASSERT_GT(smallCount, 0);

    // "Создать": the dialog of item classes, then the one of the new item's names, answered
    // by clicks as they come up (each holds the program in its own loop).
    QImage offered;
    int stage = 0;
    QTimer answer;
    answer.setInterval(100);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        if (stage == 0 && dialog->windowTitle() == QStringLiteral("Создать элемент")) {
            QAbstractItemView *list =
                Visible<QAbstractItemView>([dialog](QAbstractItemView *v) { return dialog->isAncestorOf(v); }).value(0);
            if (!list)
                return;
            stage = 1;
            Pause(300);
            offered = RowOnScreen(list, QStringLiteral("Заметка"));
            const QModelIndexList hits =
                list->model()->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                     QStringLiteral("Заметка"), 1, Qt::MatchExactly);
            if (hits.isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            DoubleClick(list->viewport(), list->visualRect(hits.first()).center());
        } else if (stage == 1 && dialog->windowTitle() == QStringLiteral("Новый элемент")) {
            stage = 2;
            if (QAbstractButton *ok = ButtonShowing(QStringLiteral("OK"), dialog))
                Click(ok);
        }
    });
    answer.start();
    QAbstractButton *create = ButtonShowing(QStringLiteral("Создать"), Main.get());
    ASSERT_TRUE(create);
    Click(create);
    ASSERT_TRUE(WaitUntil([&] { return stage == 2 && !QApplication::activeModalWidget(); }))
        << "the dialogs did not go through; stage " << stage;
    answer.stop();
    ASSERT_FALSE(offered.isNull()) << "the new-item dialog offers no Заметка";
    EXPECT_EQ(PixelsOfColour(offered, large), largeCount) << "the dialog does not show the class's large picture";

    // The new item in the project browser, with the class's picture beside its caption.
    const auto browser = [] {
        return Visible<QWidget>([](QWidget *w) { return w->isWindow() && w->objectName() == "AppDesigner"; }).value(0);
    };
    if (!browser())
        ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Администратор")});
    ASSERT_TRUE(WaitUntil([&] { return browser() != nullptr; }, 5000)) << "the project browser is not on screen";
    browser()->raise();
    browser()->activateWindow();
    Pause(300);
    QImage shown;
    for (QAbstractItemView *view :
         Visible<QAbstractItemView>([&](QAbstractItemView *v) { return v->window() == browser(); }))
        if (const QImage row = RowOnScreen(view, QStringLiteral("Заметка")); !row.isNull())
            shown = row;
    ASSERT_FALSE(shown.isNull()) << "the browser shows no Заметка";
    EXPECT_TRUE(PixelsOfColour(shown, small) == smallCount || PixelsOfColour(shown, large) == largeCount)
        << "the browser does not show the class's picture: " << PixelsOfColour(shown, small) << " of " << smallCount
        << " small, " << PixelsOfColour(shown, large) << " of " << largeCount << " large";
    Shot(QStringLiteral("notes_browser"));
}

// A grid on a form takes its data source from the data module in the inspector's drop-down
// ("Store.DataSource1"); saved, the reference comes back whether the module is opened
// before the form or after it.
TEST_F(IdeDesktop, AFormUsesADataModulesComponentInTheInspector)
{
    const QString project = MakeShopFile();
    Start(project);
    OpenFromBrowser(QStringLiteral("Store"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Store")) != nullptr; }));
    QAbstractButton *palette = PaletteButton(QStringLiteral("TDataSource"));
    ASSERT_TRUE(palette);
    Click(palette);
    Click(Surface(QStringLiteral("Store")), QPoint(40, 40));
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; }));
    palette = PaletteButton(QStringLiteral("TDBGrid"));
    ASSERT_TRUE(palette);
    Click(palette);
    Click(Surface(QStringLiteral("Payment")), QPoint(20, 20));
    EXPECT_EQ(ChooseValue(QStringLiteral("DataSource"), QStringLiteral("Store.DataSource1")),
              (QStringList{QString(), QStringLiteral("Store.DataSource1")}));
    // Typed, the same reference is taken.
    ASSERT_NO_FATAL_FAILURE(TypeValue(QStringLiteral("DataSource"), QStringLiteral("Store.DataSource1")));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    Click(Surface(QStringLiteral("Store")), QPoint(200, 150));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    Pause(300);

    for (const bool moduleFirst : {false, true}) {
        Quit();
        Start(project);
        const QStringList order = moduleFirst ? QStringList{QStringLiteral("Store"), QStringLiteral("Payment")}
                                              : QStringList{QStringLiteral("Payment"), QStringLiteral("Store")};
        for (const QString &item : order) {
            OpenFromBrowser(item);
            ASSERT_TRUE(WaitUntil([&] { return Surface(item) != nullptr; })) << item.toStdString();
        }
        Click(Surface(QStringLiteral("Payment")), QPoint(30, 30));
        QTreeWidgetItem *source = Row(InspectorPage(QStringLiteral("Свойства")), QStringLiteral("DataSource"));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->text(1), QStringLiteral("Store.DataSource1"))
            << (moduleFirst ? "the module opened first" : "the form opened first");
    }
}

// A project whose package list names the devices package: opened, the palette shows the
// package's page with its components, and a device placed from it lands on the form.
TEST_F(IdeDesktop, APackagesComponentsReachThePalette)
{
    const QString project = ShopWithPackage("0=Devices," VEL_DEVICES_PACKAGE ",1");
    Start(project);
    QTabWidget *pages = Main->findChild<QTabWidget *>(QStringLiteral("DCComponentPalette"));
    ASSERT_TRUE(pages);
    int devices = -1;
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == QStringLiteral("Devices"))
                devices = i;
        return devices >= 0;
    })) << "no page Devices on the palette";
    ShowPage(pages, devices);
    QStringList shown;
    WaitUntil([&] {
        shown.clear();
        for (QToolButton *b : pages->currentWidget()->findChildren<QToolButton *>())
            if (b->isVisible())
                shown << b->toolTip();
        return !shown.isEmpty();
    });
    EXPECT_EQ(pages->tabText(pages->currentIndex()), QStringLiteral("Devices"));
    EXPECT_EQ(shown, (QStringList{"TSwitchDevice", "TTurnStyler", "TTurnStylerDevice", "TDeviceConnector",
                                  "TTurnStylerDeviceD24", "TScalesDevice", "TBankPos"}));
    OpenFromBrowser(QStringLiteral("Store"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Store")) != nullptr; }));
    QAbstractButton *scales = PaletteButton(QStringLiteral("TScalesDevice"));
    ASSERT_TRUE(scales);
    Click(scales);
    Click(Surface(QStringLiteral("Store")), QPoint(40, 40));
    QTreeWidgetItem *name = Row(InspectorPage(QStringLiteral("Свойства")), QStringLiteral("Name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(1), QStringLiteral("ScalesDevice1"));
    Shot(QStringLiteral("devices_palette"));
}

// "Выбрать форму" (Shift+F12) opens the item browser on a kind the project has: the shop's
// form is in the list, and the kind shown is the forms'.
TEST_F(IdeDesktop, BrowseFormsOpensOnAKindTheProjectHas)
{
    Start(MakeShopFile());
    QString kind;
    QStringList rows;
    bool seen = false;
    QTimer look;
    look.setInterval(200);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *dialog = WindowTitled(QStringLiteral("Обзор"));
        if (!dialog || seen)
            return;
        seen = true;
        for (QComboBox *c : dialog->findChildren<QComboBox *>())
            if (c->isVisible())
                kind = c->currentText();
        rows = TextsOf(dialog);
        dialog->close();
    });
    look.start();
    Click(Main.get(), QPoint(Main->width() / 2, 5));
    Press(QKeyCombination(Qt::ShiftModifier, Qt::Key_F12));
    EXPECT_TRUE(WaitUntil([&] { return seen; })) << "no item browser came up";
    look.stop();
    EXPECT_TRUE(rows.contains(QStringLiteral("Payment")))
        << kind.toStdString() << ": " << rows.join(u'|').toStdString();
    EXPECT_NE(kind, QStringLiteral("Документы"));
}

// The debugger view's menu (a right click) offers the main window's "Режим отладки" and
// "Обновить отладчик" beside its own commands.
TEST_F(IdeDesktop, TheDebuggerViewsMenuOffersTheConnectionCommands)
{
    Start(MakeShopFile());
    ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Выполняемые приложения")});
    QTreeWidget *tree = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QTreeWidget *t : Visible<QTreeWidget>())
            if (t->parentWidget() && t->parentWidget()->windowTitle() == QStringLiteral("Выполняемые приложения"))
                tree = t;
        return tree != nullptr;
    })) << "the debugger view is not on screen";
    QStringList offered;
    QTimer look;
    look.setInterval(100);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    offered << Shown(a->text());
            menu->close();
        }
    });
    look.start();
    Click(tree->viewport(), QPoint(20, 20));
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(20, 20), tree->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(tree->viewport(), &right);
    WaitUntil([&] { return !offered.isEmpty(); }, 3000);
    look.stop();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Открыть"), QStringLiteral("Режим отладки"),
                                    QStringLiteral("Обновить отладчик"), QStringLiteral("Прекратить отладку")}));

    // They act: "Режим отладки" chosen there turns the connection over, as the main menu's
    // check mark and "Обновить отладчик" show.
    const auto debugMenuEntry = [&](const QString &Caption) -> QAction * {
        for (QAction *a : Main->menuBar()->actions())
            if (a->menu() && Shown(a->text()) == QStringLiteral("Отладка"))
                for (QAction *e : a->menu()->actions())
                    if (Shown(e->text()) == Caption)
                        return e;
        return nullptr;
    };
    QAction *mode = debugMenuEntry(QStringLiteral("Режим отладки"));
    ASSERT_TRUE(mode);
    const bool connected = mode->isChecked();
    EXPECT_EQ(MenuEntryEnabled(Main->menuBar(), {QStringLiteral("Отладка"), QStringLiteral("Обновить отладчик")}),
              connected);
    bool chosen = false;
    QObject::disconnect(&look, nullptr, nullptr, nullptr);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || chosen)
            return;
        for (QAction *a : menu->actions())
            if (Shown(a->text()) == QStringLiteral("Режим отладки")) {
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            }
    });
    look.start();
    QApplication::sendEvent(tree->viewport(), &right);
    WaitUntil([&] { return chosen; }, 3000);
    look.stop();
    ASSERT_TRUE(chosen) << "no menu came up";
    EXPECT_TRUE(WaitUntil([&] { return mode->isChecked() != connected; })) << "the connection did not turn over";
    EXPECT_EQ(MenuEntryEnabled(Main->menuBar(), {QStringLiteral("Отладка"), QStringLiteral("Обновить отладчик")}),
              !connected);
}

namespace {

// The tool tip that comes up while the pointer rests on the widget at the point, as a person
// waits for it; empty when none comes.
QString TipAt(QWidget *Widget, QPoint At)
{
    QToolTip::hideText();
    const QPoint global = Widget->mapToGlobal(At);
    // The pointer itself where xdotool can move it: a tip follows the pointer's rest.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        Said(QStringLiteral("xdotool"),
             {QStringLiteral("mousemove"), QString::number(global.x() + 3), QString::number(global.y())});
        Pause(50);
        Said(QStringLiteral("xdotool"),
             {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    } else {
        QTest::mouseMove(Widget, At);
        Pause(50);
        QTest::mouseMove(Widget, At + QPoint(1, 0));
    }
    QString tip;
    WaitUntil([&] { return QToolTip::isVisible() && !(tip = QToolTip::text()).isEmpty(); }, 5000);
    QToolTip::hideText();
    return tip;
}

// Whether anything of the icon is drawn at the size.
bool Drawn(const QIcon &Icon, int Size)
{
    const QImage image = Icon.pixmap(Size, Size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// The titles the window manager shows for the windows of the process.
QStringList WindowNamesOf(qint64 Pid)
{
    QStringList names;
    for (const QString &id : Said(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                              QStringLiteral("--pid"), QString::number(Pid)})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << Said(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id.trimmed()});
    return names;
}

} // namespace

// The main window's two tool bars show a picture on every button and no text; resting the
// pointer on one brings its hint.
TEST_F(IdeDesktop, TheToolBarsShowPicturesAndTheirHintsInTips)
{
    Start(MakeShopFile());
    const QStringList hints{
        "Создать...",         "Открыть документ",    "Сохранить документ", "Открыть проект...", "Сохранить проект",
        "Закрыть всё",        "Выбрать модуль",      "Выбрать форму",      "Форма / модуль",    "Пуск",
        "Войти в инструкцию", "Следующая инструкция"};
    QStringList seen;
    for (const QString &name : {QStringLiteral("LargeToolBar"), QStringLiteral("SmallToolBar")}) {
        QToolBar *bar = Main->findChild<QToolBar *>(name);
        ASSERT_TRUE(bar && bar->isVisible()) << name.toStdString();
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            ASSERT_TRUE(button && button->isVisible()) << Shown(a->text()).toStdString();
            const std::string what = Shown(a->text()).toStdString();
            EXPECT_TRUE(Drawn(button->icon(), button->iconSize().width())) << what << " shows no picture";
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << what;
            // A button that showed its caption beside or instead of the picture would be wider.
            EXPECT_LE(button->width(), button->iconSize().width() + 16) << what << " is as wide as a text";
            seen << button->toolTip();
        }
    }
    EXPECT_EQ(seen, hints);
    // An enabled one (a grey button shows no tip), whose hint is not its caption.
    QToolButton *open = onscreen::ToolButton(Main.get(), QStringLiteral("LargeToolBar"), QStringLiteral("Открыть..."));
    ASSERT_TRUE(open && open->isEnabled());
    // Tips come up over the active window.
    Click(Main.get(), QPoint(Main->width() / 2, 5));
    ASSERT_TRUE(WaitUntil([&] { return Main->isActiveWindow(); }));
    EXPECT_EQ(TipAt(open, open->rect().center()), QStringLiteral("Открыть документ"));
    Shot(QStringLiteral("tool_bar_pictures"));
}

// Two open projects, each with its "MainForm": their editor tabs tell them apart by the
// project, and resting on a tab names the project's file.
TEST_F(IdeDesktop, TabsOfTwoProjectsMainFormsTellThemApart)
{
    const QString kassa = MakeProjectFile(QStringLiteral("kassa.vapp"));
    const QString shop = MakeShopFile();
    Start(kassa);
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; }));
    QWidget *kassaForm = Designer(QStringLiteral("MainForm"));
    Click(Surface(QStringLiteral("MainForm")), QPoint(150, 120));
    Press(Qt::Key_F12);
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("kassa"), "F12 on kassa's form"));

    bool seen = false;
    AnswerNextFileDialog(shop, seen);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Файл"), QStringLiteral("Открыть проект...")});
    ASSERT_TRUE(seen);
    ASSERT_TRUE(WaitUntil([&] { return Main->windowTitle().endsWith(QStringLiteral("shop.vapp")); }));
    // The shop's main form: the other designer window of a MainForm.
    QWidget *shopForm = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        shopForm = Visible<QWidget>([&](QWidget *w) {
                       return w->isWindow() && w != kassaForm && w->windowTitle() == QStringLiteral("MainForm") &&
                              w->findChild<TDesignSurfaceWidget *>();
                   }).value(0);
        return shopForm != nullptr;
    })) << "the shop's main form is not designed";
    Click(shopForm->findChild<TDesignSurfaceWidget *>(), QPoint(150, 120));
    Press(Qt::Key_F12);
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Магазин"), "F12 on the shop's form"));

    // The editor's own tabs (the tool windows docked in its window have theirs).
    QTabBar *tabs = nullptr;
    for (QTabBar *b : Visible<QTabBar>())
        if (auto *pages = qobject_cast<QTabWidget *>(b->parentWidget());
            pages && b->window() == EditorWindow() && qobject_cast<QsciScintilla *>(pages->currentWidget()))
            tabs = b;
    ASSERT_TRUE(tabs);
    QStringList texts, tips;
    for (int i = 0; i < tabs->count(); ++i) {
        texts << tabs->tabText(i);
        tips << TipAt(tabs, tabs->tabRect(i).center());
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("MainForm (kassa)"), QStringLiteral("MainForm (Магазин)")}));
    EXPECT_EQ(tips, (QStringList{QDir::toNativeSeparators(kassa), QDir::toNativeSeparators(shop)}));
    Shot(QStringLiteral("two_main_forms"));

    // One closed: the other's tab is the item's name alone again.
    ChooseMenu(Main->menuBar(), {QStringLiteral("Файл"), QStringLiteral("Закрыть проект")});
    EXPECT_TRUE(WaitUntil([&] { return tabs->count() == 1; })) << tabs->count();
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("MainForm"));
}

// A second form shown by the running application is titled by its caption as the designer
// gave it, not by the application's title.
TEST_F(IdeDesktop, ASecondFormsWindowIsTitledByItsCaption)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is needed to read the titles the window manager shows";
    const QString project = MakeShopFile();
    auto ends = qScopeGuard([&] { EndLoaders(project); });
    Start(project);
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; }));
    Click(Surface(QStringLiteral("Payment")), QPoint(150, 120));
    QTreeWidgetItem *caption = Row(InspectorPage(QStringLiteral("Свойства")), QStringLiteral("Caption"));
    ASSERT_TRUE(caption);
    const QString designed = caption->text(1);
    ASSERT_FALSE(designed.isEmpty());

    // The main form shows the payment form when it is made.
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; }));
    const int at = PlaceWithHandler(Surface(QStringLiteral("MainForm")), {}, {150, 120}, QStringLiteral("OnCreate"),
                                    QStringLiteral("procedure TMainForm.MainFormCreate"), QStringLiteral("Магазин"));
    ASSERT_GE(at, 0);
    CaretToLine(Memo(), at + 2);
    Type(QStringLiteral("Payment.Show;"));
    Press(Qt::Key_F9);
    ASSERT_TRUE(WaitUntil([&] { return LoaderPids(project).size() == 1; }, 30000)) << "the loader did not start";
    const qint64 pid = LoaderPids(project).value(0);
    QStringList titles;
    WaitUntil([&] { return (titles = WindowNamesOf(pid)).size() >= 2; }, 30000);
    Shot(QStringLiteral("second_form_title"));
    EXPECT_TRUE(titles.contains(designed)) << "the loader's windows: " << titles.join(u'|').toStdString();
}

// The code navigator lists a handler made from the inspector at once.
TEST_F(IdeDesktop, TheNavigatorListsAHandlerMadeFromTheInspector)
{
    Start(MakeShopFile());
    OpenFromBrowser(QStringLiteral("Payment"));
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("Payment")) != nullptr; }));
    Click(Surface(QStringLiteral("Payment")), QPoint(150, 120));
    Press(Qt::Key_F12);
    ASSERT_NO_FATAL_FAILURE(ExpectEditorShowing(QStringLiteral("Payment"), "F12 in the designer"));
    ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Навигатор кода")});
    const auto entries = [] {
        QStringList out;
        for (QTreeWidget *t : Visible<QTreeWidget>([](QTreeWidget *t) {
                 return t->parentWidget() && t->parentWidget()->objectName() == QStringLiteral("CodeNavigator");
             }))
            for (QTreeWidgetItemIterator it(t); *it; ++it)
                out << (*it)->text(0);
        return out;
    };
    ASSERT_TRUE(WaitUntil([&] { return entries().contains(QStringLiteral("Payment")); }))
        << "the navigator shows " << entries().join(u'|').toStdString();

    ASSERT_GE(PlaceWithHandler(Surface(QStringLiteral("Payment")), QStringLiteral("TButton"), {40, 40},
                               QStringLiteral("OnClick"), QStringLiteral("procedure TPayment.Button1Click"),
                               QStringLiteral("Payment")),
              0);
    EXPECT_TRUE(WaitUntil([&] { return entries().contains(QStringLiteral("Button1Click")); }, 3000))
        << "the navigator shows " << entries().join(u'|').toStdString();

    // A handler of another form, made from its designer: the navigator turns to that form.
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; }));
    ASSERT_GE(PlaceWithHandler(Surface(QStringLiteral("MainForm")), {}, {150, 120}, QStringLiteral("OnCreate"),
                               QStringLiteral("procedure TMainForm.MainFormCreate"), QStringLiteral("Магазин")),
              0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return entries() == QStringList{QStringLiteral("MainForm"), QStringLiteral("MainFormCreate")};
        },
        3000))
        << "the navigator shows " << entries().join(u'|').toStdString();
    Shot(QStringLiteral("navigator_new_handler"));
}

// Closing the project clears the message log of its lines.
TEST_F(IdeDesktop, ClosingTheProjectClearsItsLinesFromTheLog)
{
    Start(MakeShopFile());
    ChooseMenu(Main->menuBar(), {QStringLiteral("Проект"), QStringLiteral("Проверить всё")});
    const auto log = [] {
        return Visible<QListWidget>([](QListWidget *l) {
                   return l->parentWidget() && l->parentWidget()->windowTitle() == QStringLiteral("Протокол");
               })
            .value(0);
    };
    ASSERT_TRUE(WaitUntil([&] { return log() && log()->count() > 0; })) << "the check wrote nothing in sight";
    EXPECT_TRUE(log()->item(0)->text().endsWith(QStringLiteral(" - OK"))) << log()->item(0)->text().toStdString();
    ChooseMenu(Main->menuBar(), {QStringLiteral("Файл"), QStringLiteral("Закрыть проект")});
    ASSERT_TRUE(WaitUntil([&] { return Main->windowTitle() == QStringLiteral("VelmoraIDE"); }));
    ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Протокол")});
    ASSERT_TRUE(WaitUntil([&] { return log() != nullptr; })) << "the log is not on screen";
    QStringList left;
    for (int i = 0; i < log()->count(); ++i)
        left << log()->item(i)->text();
    EXPECT_EQ(left, QStringList{});
    Shot(QStringLiteral("log_after_close"));
}

// Stopped in a handler that another handler called, the call stack names the routine of every
// frame, and no text of its cells is cut.
TEST_F(IdeDesktop, TheCallStackNamesEveryFramesRoutineInFullColumns)
{
    const QString project = MakeProjectFile(QStringLiteral("kassa.vapp"));
    auto ends = qScopeGuard([&] { EndLoaders(project); });
    Start(project);
    ASSERT_TRUE(WaitUntil([&] { return Surface(QStringLiteral("MainForm")) != nullptr; }));
    TDesignSurfaceWidget *surface = Surface(QStringLiteral("MainForm"));
    int at = PlaceWithHandler(surface, QStringLiteral("TButton"), {40, 40}, QStringLiteral("OnClick"),
                              QStringLiteral("procedure TMainForm.Button1Click"), QStringLiteral("kassa"));
    ASSERT_GE(at, 0);
    QsciScintilla *memo = Memo();
    CaretToLine(memo, at + 2);
    Type(QStringLiteral("Caption := 'Нажато';"));
    at = PlaceWithHandler(surface, QStringLiteral("TTimer"), {200, 40}, QStringLiteral("OnTimer"),
                          QStringLiteral("procedure TMainForm.Timer1Timer"), QStringLiteral("kassa"));
    ASSERT_GE(at, 0);
    CaretToLine(memo, at + 2);
    Type(QStringLiteral("Timer1.Enabled := False;\nButton1Click(Button1);"));
    const int call = LineStarting(memo, QStringLiteral("Button1Click(Button1);"));
    const int stop = LineStarting(memo, QStringLiteral("Caption := 'Нажато';"));
    ASSERT_GE(call, 0);
    ASSERT_GE(stop, 0);
    CaretToLine(memo, stop);
    Press(Qt::Key_F5);
    ASSERT_NE(memo->markersAtLine(stop), 0u) << "no breakpoint at line " << stop;
    const unsigned marks = memo->markersAtLine(stop);

    Press(Qt::Key_F9);
    ASSERT_TRUE(WaitUntil([&] { return memo->markersAtLine(stop) != marks; }, 60000))
        << "the run did not stop at line " << stop;
    ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Очередь вызовов")});
    QTreeWidget *frames = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QTreeWidget *t : Visible<QTreeWidget>())
            if (t->headerItem() && t->headerItem()->text(0) == QStringLiteral("Элемент") &&
                t->headerItem()->text(1) == QStringLiteral("Процедура"))
                frames = t;
        return frames && frames->topLevelItemCount() > 0;
    })) << "the call stack is not in sight";
    QList<QStringList> rows;
    for (int r = 0; r < frames->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 3; ++c)
            cells << frames->topLevelItem(r)->text(c);
        rows << cells;
    }
    Shot(QStringLiteral("call_stack"));
    ASSERT_EQ(rows.size(), 2) << "frames: " << [&] {
        QStringList all;
        for (const QStringList &r : rows)
            all << r.join(u'/');
        return all.join(u'|').toStdString();
    }();
    const struct {
        const char *Routine;
        int Line;
    } expected[] = {{"Button1Click", stop + 1}, {"Timer1Timer", call + 1}};
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(rows[r][0], QStringLiteral("kassa (MainForm)"));
        // The routine, after its class where it is a method, with its arguments.
        const QRegularExpression routine(QStringLiteral("^(\\w+\\.)?%1\\(").arg(QLatin1String(expected[r].Routine)),
                                         QRegularExpression::CaseInsensitiveOption);
        EXPECT_TRUE(routine.match(rows[r][1]).hasMatch()) << "frame " << r << ": " << rows[r][1].toStdString();
        EXPECT_EQ(rows[r][2], QString::number(expected[r].Line));
        // Each text within its column, with the cell's margins.
        for (int c = 0; c < 3; ++c)
            EXPECT_GE(frames->header()->sectionSize(c), frames->fontMetrics().horizontalAdvance(rows[r][c]) + 6)
                << "the text " << rows[r][c].toStdString() << " is cut";
    }
}
