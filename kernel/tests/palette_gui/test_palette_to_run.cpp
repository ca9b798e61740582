// A newcomer's first data form, as a person makes it on a (virtual) display: the data-access
// components and a grid placed from the palette with the mouse, linked in the object
// inspector's drop-downs, the form saved into a project and run by the loader, which shows
// the table's rows. Skips without a display.
#include "platform/db/testing/IsqlDatabase.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxGridDataController.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/LinesDialog.h"
#include "platform/forms/testing/ScreenReader.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/testing/TestFiles.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "platform/testing/MergedRun.h"
#include "project/forms/MainFrm.h"
#include "project/run/VelStdInit.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using vel::test::ReadText;
using vel::test::WriteBytes;

using namespace vel;

namespace {

// A person at the designer's windows: the palette's pages and buttons, the form's surface,
// the inspector's rows, found by what they show.
class TDesignerUser {
public:
    // Holds a reference, not a copy: the windows must outlive this object. Both tests declare the
    // windows before the user, so the user goes first at the end of the block.
    explicit TDesignerUser(TDesignerWindows &Windows) : W(Windows) {}

    // Clicks the page's tab and the class's button (its tooltip), then the form at At.
    void Place(const QString &Page, const QString &ClassName, const QPoint &At)
    {
        QTabBar *tabs = W.Palette()->tabBar();
        // Stays -1 when no tab carries the page's title, and the assertion below then stops Place
        // before a click on a tab that isn't there.
        int page = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == Page)
                page = i;
        // A failed assertion here leaves Place alone, not the calling test, which runs on. The
        // tests therefore look for the new components by name once the placing is done.
        ASSERT_GE(page, 0) << Page.toStdString();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        QToolButton *button = nullptr;
        // Only the page brought forward by the click above is searched, so the tab has to be
        // clicked first. A button of the same class on another page would not be found.
        for (QToolButton *b : W.Palette()->currentWidget()->findChildren<QToolButton *>())
            if (b->toolTip() == ClassName)
                button = b;
        ASSERT_TRUE(button && button->isVisible()) << ClassName.toStdString();
        // Placing takes two clicks in this order: the button picks the class, then the click on
        // the surface says where the component goes. At is in the surface's own coordinates.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(W.Surface(), Qt::LeftButton, {}, At);
    }

    void ClickSurface(const QPoint &At) { QTest::mouseClick(W.Surface(), Qt::LeftButton, {}, At); }

    // Looks the tree up anew on each call and takes the first one that is visible, so a hidden
    // tree in the inspector is passed over. Null when none is showing.
    QTreeWidget *Properties() const
    {
        for (QTreeWidget *tree : W.Inspector()->findChildren<QTreeWidget *>())
            if (tree->isVisible())
                return tree;
        return nullptr;
    }

    // Matches the text of the first column exactly and searches nested rows too. A row inside a
    // collapsed parent is found as well but has no place on screen, so Expand must come before a
    // click on it. With equal names at different levels the first match is taken. Null when there
    // is no tree or no such row.
    QTreeWidgetItem *Row(const QString &Name) const
    {
        QTreeWidget *tree = Properties();
        const QList<QTreeWidgetItem *> found =
            tree ? tree->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem *>{};
        return found.isEmpty() ? nullptr : found.first();
    }

    // Clicks the row's value cell: the inspector opens its editor there.
    void OpenValue(const QString &Name)
    {
        QTreeWidgetItem *row = Row(Name);
        // A missing row is recorded as a failure and nothing is clicked; the callers then check
        // for the editor they need.
        EXPECT_TRUE(row) << Name.toStdString();
        if (!row)
            return;
        QTreeWidget *tree = Properties();
        // Scrolling comes before the rectangle is taken, because visualItemRect answers in
        // viewport coordinates, which change when the view scrolls.
        tree->scrollToItem(row);
        const QRect cell = tree->visualItemRect(row);
        // Section 1 is the value column. Eight pixels past its left edge lands inside the cell and
        // not on the border between the columns.
        const int x = tree->header()->sectionPosition(1) + 8;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
    }

    // Searches under the property tree only, so the inspector's own list of objects, which Inspect
    // uses, can't be mistaken for a row's editor.
    QComboBox *OpenedCombo() const
    {
        for (QComboBox *c : Properties()->findChildren<QComboBox *>())
            if (c->isVisible())
                return c;
        return nullptr;
    }

    // The value's drop-down opened with the mouse, Choice clicked in its list; what the
    // list offered.
    QStringList Choose(const QString &Name, const QString &Choice)
    {
        OpenValue(Name);
        QComboBox *combo = OpenedCombo();
        EXPECT_TRUE(combo) << Name.toStdString() << " has no drop-down";
        if (!combo)
            return {};
        // The entries are copied before the list is opened, so the caller gets what was offered
        // even if Choice is not among them. The tests compare this whole list, which shows that
        // components of other classes were left out.
        QStringList offered;
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *list = combo->view();
        EXPECT_TRUE(list->isVisible()) << Name.toStdString() << ": the list did not open";
        // The search wants the entry's whole text. At -1 the function gives up before it could
        // build an index for a row that doesn't exist.
        const int at = combo->findText(Choice);
        EXPECT_GE(at, 0) << Choice.toStdString() << " not offered for " << Name.toStdString();
        if (at < 0)
            return offered;
        // The combo's entry number is also the row in the list's model, so entry 1 of an empty
        // line and \"pFIBTransaction1\" is row 1, the transaction. The column is the one the combo
        // displays.
        const QModelIndex index = list->model()->index(at, combo->modelColumn());
        // An entry outside the visible part of the list would have no useful rectangle to click,
        // so it is scrolled into view first.
        list->scrollTo(index);
        // The list takes no click as quick as a double click's second one after it opened.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // visualRect is given in the coordinates of the list's viewport, so the click goes to the
        // viewport and not to the list widget itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        Settle();
        return offered;
    }

    // Types Text into the row's value and presses Enter.
    void Type(const QString &Name, const QString &Text)
    {
        OpenValue(Name);
        QLineEdit *edit = nullptr;
        // No break here: with several visible text boxes the last one found is used.
        for (QLineEdit *e : Properties()->findChildren<QLineEdit *>())
            if (e->isVisible())
                edit = e;
        ASSERT_TRUE(edit) << Name.toStdString() << " opened no text box";
        // Selecting the old value makes the typed text replace it. Without this, typing 480 into a
        // Width that already has a value could add digits to it.
        edit->selectAll();
        QTest::keyClicks(edit, Text);
        // Enter is what hands the typed text over to the property; the events that follow are run
        // by Settle before the caller looks at the result.
        QTest::keyClick(edit, Qt::Key_Return);
        Settle();
    }

    // A string list: the row's double click opens the lines' dialog; the lines are typed
    // and the dialog's OK clicked.
    void TypeLines(const QString &Name, const QString &Text)
    {
        QTreeWidgetItem *row = Row(Name);
        ASSERT_TRUE(row) << Name.toStdString();
        QTreeWidget *tree = Properties();
        tree->scrollToItem(row);
        const QRect cell = tree->visualItemRect(row);
        // Used only in the failure message, and read now because the row may no longer be the same
        // item after the dialog has been through.
        const QString type = row->data(1, Qt::UserRole).toString();
        // Made before the double click so that it is ready when the dialog appears, and asked
        // afterwards whether it got to type.
        onscreen::TLinesDialogTyper typer(Text);
        // A point in the name column, a little right of its middle. With a name column 120 wide, x
        // is 120 / 2 + 10 = 70. OpenValue, by contrast, clicks in column 1, where the inspector
        // opens its editor.
        const QPoint name(tree->header()->sectionSize(0) / 2 + 10, cell.center().y());
        // A single click on the row comes first. The wait after it is longer than the double click
        // interval, so this click is not counted together with the double click that follows.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, name);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, name);
        Settle();
        EXPECT_TRUE(typer.Typed()) << Name.toStdString() << ": no lines dialog came up (" << type.toStdString() << ")";
    }

    // Chooses the object in the inspector's list above its rows.
    void Inspect(const QString &Shown)
    {
        // Unlike OpenedCombo this searches the whole inspector and takes the first combo box
        // found.
        auto *objects = W.Inspector()->findChild<QComboBox *>();
        ASSERT_TRUE(objects);
        // Shown has to be the entry's full text, name and class together, such as
        // \"cxGrid1DBTableView1: TcxGridDBTableView\".
        const int at = objects->findText(Shown);
        ASSERT_GE(at, 0) << Shown.toStdString();
        QTest::mouseClick(objects, Qt::LeftButton);
        QAbstractItemView *list = objects->view();
        // The same pause as in Choose: a click that follows the opening too quickly is not taken
        // by the list.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QModelIndex index = list->model()->index(at, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        Settle();
    }

    // Opens a sub-object's rows with a click on its expander.
    void Expand(const QString &Name)
    {
        QTreeWidgetItem *row = Row(Name);
        ASSERT_TRUE(row) << Name.toStdString();
        QTreeWidget *tree = Properties();
        tree->scrollToItem(row);
        const QRect cell = tree->visualItemRect(row);
        // An item's rectangle begins to the right of its expander, so the click goes half an
        // indentation to the left of it. With the item at x = 40 and an indentation of 20 that is
        // x = 30. The click toggles: a row that is already open would be closed, and the assertion
        // below would fail.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cell.left() - tree->indentation() / 2, cell.center().y()));
        Settle();
        // The row is looked up again and the earlier pointer is not reused, since the events just
        // run may have rebuilt the rows.
        ASSERT_TRUE(Row(Name) && Row(Name)->isExpanded()) << Name.toStdString();
    }

    // Several rounds, because handling one event may post others that a single round would leave
    // waiting. Each round returns as soon as nothing is pending, or after about 20 ms, so this is
    // no fixed delay: it can't stand in for the waits on the double click interval.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    TDesignerWindows &W;
};

// The designer's windows side by side as a person arranges them: the palette along the top,
// the inspector below it, the form to the right; true once the form is on screen.
bool ShowApart(TDesignerWindows &Windows)
{
    Windows.Show();
    // The windows are shown first and arranged afterwards; the final wait is on the form's window
    // alone, for up to 30 seconds.
    Windows.FormWindow()->move(300, 200);
    Windows.Palette()->move(0, 0);
    Windows.Palette()->resize(900, Windows.Palette()->sizeHint().height());
    Windows.Inspector()->move(0, 200);
    return QTest::qWaitForWindowExposed(Windows.FormWindow(), 30000);
}

} // namespace

// The test goes through the whole chain. isql makes a database with three rows, the mouse and
// keyboard build the form, and the designer's snapshot becomes a text .dfm. The build tool packs
// it with a script into a .vapp, and the loader runs that in a process of its own. The outcome is
// checked twice: in the file the script writes from the grid's data set, and in the window as an
// accessibility client reads it.
TEST(PaletteToRun, ADataFormPlacedFromThePaletteAndLinkedInTheInspectorShowsTheTableWhenRun)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("kernel_palette_gui_tests");
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    InitVelStd();

    // Everything the run creates lies in this directory: the database, the lock files, settings,
    // logs and the project. It is removed with the object when the test ends.
    QTemporaryDir dir;
    // This copy of the environment is for the child processes: isql, the build tool and the
    // loader. The test's own process is set up separately with qputenv below, because the designer
    // opens the database inside it.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
    env.insert("FIREBIRD_LOCK", dir.filePath("lock"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("share"));
    env.insert("VELMORA_LOG_DIR", dir.path());
    QDir().mkpath(dir.filePath("lock"));
    qputenv("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
    qputenv("FIREBIRD_LOCK", dir.filePath("lock").toUtf8());
    const QString database = dir.filePath("goods.fdb");
    // An empty answer means that isql had nothing to complain of; anything else is shown by the
    // failed comparison.
    ASSERT_EQ(test::CreateDatabaseWithIsql(database, env), QByteArray());
    ASSERT_EQ(test::RunIsql(database,
                            "CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));\nCOMMIT;\n"
                            "INSERT INTO GOODS VALUES (1, 'Bread');\nINSERT INTO GOODS VALUES (2, 'Milk');\n"
                            "INSERT INTO GOODS VALUES (3, 'Tea');\nCOMMIT;",
                            env),
              QByteArray());

    auto *form = new TMainForm(nullptr);
    // This name comes back in the project file's Name and Form entries, and the caption below is
    // the title by which the running window is found.
    form->SetName(QStringLiteral("MainForm"));
    form->SetCaption(QStringLiteral("Товары"));
    form->SetClientWidth(520);
    form->SetClientHeight(320);
    // Declared outside the block because it must survive the designer. The block makes sure that
    // the user, the windows and the designer are gone before the form itself is freed.
    QByteArray stream;
    {
        TFormDesigner designer(form);
        TDesignerWindows windows(&designer);
        ASSERT_TRUE(ShowApart(windows));
        TDesignerUser user(windows);

        const QString access = QStringLiteral("Доступ к данным");
        // The four non-visual components stand 48 pixels apart, at x = 16, 64, 112 and 160. Later
        // clicks aim 4 pixels further in, at x = 20, 68, 116 and 164, to select the same ones
        // again. The grid placed at (16, 72) is selected at (20, 76).
        user.Place(access, QStringLiteral("TpFIBDatabase"), QPoint(16, 16));
        user.Place(access, QStringLiteral("TpFIBTransaction"), QPoint(64, 16));
        user.Place(access, QStringLiteral("TpFIBDataSet"), QPoint(112, 16));
        user.Place(QStringLiteral("Управление данными"), QStringLiteral("TDataSource"), QPoint(160, 16));
        user.Place(QStringLiteral("Управление данными"), QStringLiteral("TDBGrid"), QPoint(16, 72));
        // A placed component is named after its class without the leading T, plus a number, so the
        // first TpFIBDatabase becomes pFIBDatabase1. The links below are chosen by these names.
        for (const char *name : {"pFIBDatabase1", "pFIBTransaction1", "pFIBDataSet1", "DataSource1", "DBGrid1"})
            ASSERT_TRUE(form->FindComponent(QString::fromLatin1(name))) << name;

        // The database: its file, its transaction from the drop-down (only transactions).
        user.ClickSurface(QPoint(20, 20));
        // Checks that the click hit the database and not the bare form, since the inspector rows
        // used next belong to whatever is selected.
        ASSERT_EQ(designer.Selection().value(0), form->FindComponent(QStringLiteral("pFIBDatabase1")));
        user.Type(QStringLiteral("DBName"), database);
        // The list holds an empty entry, for no link, and the one transaction, although five
        // components are on the form.
        EXPECT_EQ(user.Choose(QStringLiteral("DefaultTransaction"), QStringLiteral("pFIBTransaction1")),
                  (QStringList{QString(), QStringLiteral("pFIBTransaction1")}));
        // The transaction's database.
        user.ClickSurface(QPoint(68, 20));
        EXPECT_EQ(user.Choose(QStringLiteral("DefaultDatabase"), QStringLiteral("pFIBDatabase1")),
                  (QStringList{QString(), QStringLiteral("pFIBDatabase1")}));
        // The data set: database, transaction, its select.
        user.ClickSurface(QPoint(116, 20));
        user.Choose(QStringLiteral("Database"), QStringLiteral("pFIBDatabase1"));
        EXPECT_EQ(user.Choose(QStringLiteral("Transaction"), QStringLiteral("pFIBTransaction1")),
                  (QStringList{QString(), QStringLiteral("pFIBTransaction1")}));
        user.TypeLines(QStringLiteral("SelectSQL"), QStringLiteral("SELECT ID, NAME FROM GOODS ORDER BY ID"));
        // The data source's data set: data sets only.
        user.ClickSurface(QPoint(164, 20));
        EXPECT_EQ(user.Choose(QStringLiteral("DataSet"), QStringLiteral("pFIBDataSet1")),
                  (QStringList{QString(), QStringLiteral("pFIBDataSet1")}));
        // The grid's data source, and a size to show the rows in.
        user.ClickSurface(QPoint(20, 76));
        EXPECT_EQ(user.Choose(QStringLiteral("DataSource"), QStringLiteral("DataSource1")),
                  (QStringList{QString(), QStringLiteral("DataSource1")}));
        // With its corner at (16, 72) the grid reaches to x = 496 and y = 272, which stays inside
        // the client area of 520 by 320.
        user.Type(QStringLiteral("Width"), QStringLiteral("480"));
        user.Type(QStringLiteral("Height"), QStringLiteral("200"));
        // Open when the form loads.
        user.ClickSurface(QPoint(20, 20));
        // The order matters: the database is connected only after its file is known, and the data
        // set is opened only after its links and select are in place and the database is
        // connected.
        user.Choose(QStringLiteral("Connected"), QStringLiteral("True"));
        user.ClickSurface(QPoint(116, 20));
        user.Choose(QStringLiteral("Active"), QStringLiteral("True"));

        // Reads back what the inspector shows after the change, not what was clicked.
        EXPECT_EQ(user.Row(QStringLiteral("Active"))->text(1), QStringLiteral("True"));
        const QImage shot = windows.Grab();
        shot.save(screenshot::ShotPath(QStringLiteral("palette_data_form.png")));
        // Taken while the designer is still alive and with Connected and Active switched on, so
        // both settings travel with the form to the loader.
        stream = designer.Snapshot();
    }
    form->Free();  // detaches: the loader's embedded engine opens the file next

    // The snapshot is the binary form of the stream; as text, each link is a line with the name of
    // the component it points to, which can be searched for.
    const QString text = ObjectBinaryToText(stream);
    for (const char *stored : {"DefaultTransaction = pFIBTransaction1", "DefaultDatabase = pFIBDatabase1",
                               "Database = pFIBDatabase1", "DataSet = pFIBDataSet1", "DataSource = DataSource1"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(stored))) << stored << "\n" << text.toStdString();
    WriteBytes(dir.filePath("MainForm.dfm"), text.toUtf8());
    // What the form shows, written once it is up: the grid's rows through the links made.
    WriteBytes(dir.filePath("MainUnit.pas"), "var F: TextFile;\nbegin\n"
                                             "  AssignFile(F, 'shown.txt'); Rewrite(F);\n"
                                             "  with DBGrid1.DataSource.DataSet do begin\n"
                                             "    First;\n"
                                             "    while not Eof do begin Writeln(F, FieldByName('ID').AsString, '|', "
                                             "FieldByName('NAME').AsString); Next; end;\n"
                                             "    First;\n"
                                             "  end;\n"
                                             "  CloseFile(F);\nend.\n");
    // The entries name the form and script files without a path; they lie beside the project file
    // in the same directory.
    WriteBytes(dir.filePath("goods.vappsrc"), "[Project]\nClass=PROJECT\nName=MainForm\nCaption=Goods\n"
                                              "Language=DelphiScript\nForm=MainForm.dfm\nScript=MainUnit.pas\n");
    // The first path is the project to read, the second the packed application that the loader is
    // given below.
    const test::TMergedRun build = test::RunMerged(
        QStringLiteral(VEL_VAPPBUILD), {dir.filePath("goods.vappsrc"), dir.filePath("goods.vapp")}, {.Base = env});
    ASSERT_EQ(build.Code, 0) << build.Output.constData();

    // The running window read as a screen reader reads it, from outside the loader.
    screenreader::TAccessibilityBus bus;
    // An empty string means the bus is up; otherwise it is the reason why not. The run goes on
    // without a reader, so the script's file is still checked before the test is marked as
    // skipped.
    const QString noReader = bus.Start();
    QProcess run;
    auto runEnv = noReader.isEmpty() ? bus.Environment(env) : env;
    // Set last, so it holds whatever platform the inherited environment or the bus's settings
    // name. The window has to appear on the X display for the screen shot to show it.
    runEnv.insert("QT_QPA_PLATFORM", "xcb");
    // The script opens 'shown.txt' by a relative name and the test reads it from dir, so the
    // loader has to run in that directory.
    ASSERT_TRUE(test::StartMerged(run, QStringLiteral(VEL_VELMORA), {dir.filePath("goods.vapp")}, runEnv, dir.path()));
    QDeadlineTimer deadline(60000);
    // One line is written per record, so three line ends mean the script is through its loop. The
    // wait also ends after 60 seconds or when the loader stops. waitForFinished doubles as the
    // pause between two looks at the file.
    while (ReadText(dir.filePath("shown.txt")).count(u'\n') < 3 && !deadline.hasExpired() &&
           run.state() == QProcess::Running)
        run.waitForFinished(100);
    // What is read from the window is gathered here and judged only after the loader has been
    // stopped, since nothing can be read once its process is gone.
    QList<QStringList> rows;
    QStringList titles, columns;
    screenreader::TWidget window, grid, focused;
    QList<screenreader::TNode> gridCells;
    QString tree;
    if (noReader.isEmpty()) {
        const screenreader::TScreenReader reader(bus.AccessibilityAddress());
        // Searched for by process as well as by title, so a window of another program with the
        // same caption is not taken.
        window = reader.Window(run.processId(), QStringLiteral("Товары"), 30000);
        titles = reader.WindowTitles(run.processId());
        if (!window.IsNull()) {
            grid = reader.WaitFor(window.Node, QStringLiteral("table"));
            QDeadlineTimer loaded(15000);
            // The table may be visible before its records are, so its rows are read again until
            // three are there or 15 seconds have passed. The last reading is kept for the
            // comparison either way.
            while (!grid.IsNull() && (rows = reader.Rows(grid.Node)).size() < 3 && !loaded.hasExpired())
                QTest::qWait(100);
            columns = grid.IsNull() ? QStringList() : reader.ColumnTitles(grid.Node);
            // The focus comes when the window is activated, after the grid first appears.
            QDeadlineTimer settled(5000);
            // The condition itself reads the grid anew each time round; the variable therefore
            // ends up with the latest state, which the checks on Showing and Focused use.
            while (!grid.IsNull() && !(grid = reader.Read(grid.Node)).Focused && !settled.hasExpired())
                QTest::qWait(100);
            focused = reader.Focused(window.Node);
            // Children with another role are passed over, so the first entry of gridCells is the
            // first cell of the table.
            for (const screenreader::TNode &child : grid.IsNull() ? QList<screenreader::TNode>{} : reader.Children(grid.Node))
                if (reader.Read(child).Role == u"cell")
                    gridCells << child;
            // A text picture of the window's tree, used in the failure messages, as the window is
            // closed by then.
            tree = reader.Dump(window.Node);
        }
    }
    QTest::qWait(1500);
    // The screen as a person sees it with the loader's window up.
    QApplication::primaryScreen()->grabWindow(0).save(screenshot::ShotPath(QStringLiteral("palette_data_form_run.png")));
    // Collected before the loader is told to stop; it goes into the failure messages.
    const QByteArray output = run.readAll();
    run.terminate();
    // A polite request first; a loader still running after 15 seconds is killed, and the second
    // wait lets the process be reaped.
    if (!run.waitForFinished(15000)) {
        run.kill();
        run.waitForFinished();
    }
    // Checked in every case, with or without a screen reader.
    EXPECT_EQ(ReadText(dir.filePath("shown.txt")), QStringLiteral("1|Bread\n2|Milk\n3|Tea\n")) << output.constData();
    // Comes before the skip and the assertions below, each of which may leave the test at once and
    // would pass over a later call.
    DoneVelStd();
    if (!noReader.isEmpty())
        GTEST_SKIP() << "the window was not read: " << noReader.toStdString();
    ASSERT_FALSE(window.IsNull()) << "no window \"Товары\" on screen; windows: " << titles.join(u'|').toStdString() << "\n"
                                  << output.constData();
    // Exactly one window: a message box or a second form beside the main one would add a title and
    // fail here.
    EXPECT_EQ(titles, QStringList{QStringLiteral("Товары")});
    EXPECT_TRUE(window.Showing && window.Enabled);
    ASSERT_FALSE(grid.IsNull()) << "the window shows no grid:\n" << tree.toStdString();
    EXPECT_TRUE(grid.Showing);
    EXPECT_EQ(columns, (QStringList{QStringLiteral("ID"), QStringLiteral("NAME")}));
    EXPECT_EQ(rows, (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Bread")},
                                        {QStringLiteral("2"), QStringLiteral("Milk")},
                                        {QStringLiteral("3"), QStringLiteral("Tea")}}))
        << tree.toStdString();
    // The grid is the form's only control that takes the keyboard, on its first record.
    EXPECT_TRUE(grid.Focused) << tree.toStdString();
    EXPECT_EQ(focused.Role, QStringLiteral("cell")) << tree.toStdString();
    // The cell's name is its text, and 1 is the ID of the first record, whose column comes first.
    EXPECT_EQ(focused.Name, QStringLiteral("1")) << tree.toStdString();
    // Compares the nodes themselves, as another cell could show the same text. value(0) gives a
    // default node instead of reading out of range when no cell was found.
    EXPECT_EQ(gridCells.value(0), focused.Node) << "the focused cell is not the grid's first";
}

// The grid suite's grid: a double click gives it a data table view, whose data controller
// takes the data source from the inspector's drop-down.
TEST(PaletteToRun, TheSuitesGridGetsAViewAndItsDataSourceFromTheDropDown)
{
    // Needs no database: the link is checked on the live objects in the designer, and nothing is
    // saved or run.
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("kernel_palette_gui_tests");
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    InitVelStd();
    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    form->SetClientWidth(420);
    form->SetClientHeight(300);
    {
        TFormDesigner designer(form);
        TDesignerWindows windows(&designer);
        ASSERT_TRUE(ShowApart(windows));
        TDesignerUser user(windows);
        user.Place(QStringLiteral("Управление данными"), QStringLiteral("TDataSource"), QPoint(16, 16));
        user.Place(QStringLiteral("Таблицы и деревья"), QStringLiteral("TcxGrid"), QPoint(16, 64));
        ASSERT_TRUE(form->FindComponent(QStringLiteral("cxGrid1")));
        // The point lies 44 pixels right of and 36 below the corner where the grid was placed, so
        // it falls inside the grid. The single click selects it, and the wait keeps that click
        // apart from the double click.
        QTest::mouseClick(windows.Surface(), Qt::LeftButton, {}, QPoint(60, 100));
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QTest::mouseDClick(windows.Surface(), Qt::LeftButton, {}, QPoint(60, 100));
        TDesignerUser::Settle();
        // The search by name returns a plain component, so the cast checks the class too: null
        // means either that nothing has this name or that it is something else.
        auto *view = dynamic_cast<TcxGridDBTableView *>(form->FindComponent(QStringLiteral("cxGrid1DBTableView1")));
        ASSERT_TRUE(view) << "the double click made no view";
        auto *grid = static_cast<TcxGrid *>(form->FindComponent(QStringLiteral("cxGrid1")));
        EXPECT_EQ(grid->ActiveView(), view);
        // The view is picked by its entry in the inspector's list, not by a click on the form,
        // which selected the grid before.
        user.Inspect(QStringLiteral("cxGrid1DBTableView1: TcxGridDBTableView"));
        ASSERT_EQ(designer.Selection().value(0), view);
        // The DataSource row lies below DataController and has no place on screen until its parent
        // is open.
        user.Expand(QStringLiteral("DataController"));
        EXPECT_EQ(user.Choose(QStringLiteral("DataSource"), QStringLiteral("DataSource1")),
                  (QStringList{QString(), QStringLiteral("DataSource1")}));
        // Fetched by name once more after the edits in the inspector, so the last check is on the
        // view the form has now.
        view = dynamic_cast<TcxGridDBTableView *>(form->FindComponent(QStringLiteral("cxGrid1DBTableView1")));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->DataController()->DataSource(), form->FindComponent(QStringLiteral("DataSource1")));
    }
    // The designer and its windows have ended with the block above; only then is the form they
    // worked on freed.
    form->Free();
    DoneVelStd();
}
