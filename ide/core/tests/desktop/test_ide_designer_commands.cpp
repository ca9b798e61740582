// The designer's and the project browser's commands as a person uses them, on a private
// desktop with a window manager: each dialog comes up as a window with its Russian texts, a
// person's clicks in it change the designed form (shown by the inspector and the designer),
// the Edit menu does what the keys do, the browser exports an item to files.
#include "ide/core/IdeWiring.h"
#include "ide/core/tests/desktop/IdeOnDesktop.h"
#include "platform/forms/WindowPlacement.h"
#include "ide/core/tests/desktop/DesktopPerson.h"
#include "ide/options/IdeOpt.h"
#include "platform/designer/DesignerWidgets.h"
#include <QComboBox>
#include <algorithm>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace vel;
using namespace vel::test;
using namespace vel::desktop;

namespace {

class DesignerCommands : public IdeDesktopSession {
protected:
    // velmoraide on the shop project with its form "Payment" in the designer.
    void StartOnPayment()
    {
        Start(MakeShopFile());
        OpenInBrowser(QStringLiteral("Payment"), true);
        ASSERT_TRUE(WaitUntil([&] { return Surface() != nullptr; })) << "no designer for the form";
    }

    QWidget *Browser()
    {
        return Visible<QWidget>([](QWidget *w) { return w->isWindow() && w->objectName() == "AppDesigner"; }).value(0);
    }
    // The browser's view that shows its rows.
    QAbstractItemView *BrowserList()
    {
        QWidget *b = Browser();
        return b ? Visible<QAbstractItemView>([b](QAbstractItemView *v) {
                       return v->window() == b && (qobject_cast<QListView *>(v) || qobject_cast<QTreeView *>(v)) &&
                              v->model() && v->model()->columnCount() > 1;
                   }).value(0)
                 : nullptr;
    }
    // The browser's row showing Text: clicked, or double-clicked to open it.
    void OpenInBrowser(const QString &Text, bool Open)
    {
        if (!Browser())
            ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Администратор")});
        ASSERT_TRUE(WaitUntil([&] { return BrowserList() != nullptr; }, 5000))
            << "the project browser is not on screen";
        QAbstractItemView *view = BrowserList();
        const QModelIndexList hits = view->model()->match(view->model()->index(0, 0, view->rootIndex()),
                                                          Qt::DisplayRole, Text, 1, Qt::MatchExactly);
        ASSERT_FALSE(hits.isEmpty()) << "the browser shows no " << Text.toStdString();
        const QPoint at = view->visualRect(hits.first()).center();
        if (Open)
            DoubleClick(view->viewport(), at);
        else
            Click(view->viewport(), at);
    }
    QStringList BrowserRows()
    {
        QStringList rows;
        if (QAbstractItemView *view = BrowserList())
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                rows << view->model()->index(r, 0, view->rootIndex()).data().toString();
        return rows;
    }

    QWidget *DesignerWindow()
    {
        return Visible<QWidget>([](QWidget *w) {
                   return w->isWindow() && w->windowTitle() == "Payment" && w->findChild<TDesignSurfaceWidget *>();
               })
            .value(0);
    }
    static QWidget *EditorWindow()
    {
        return Visible<QWidget>([](QWidget *w) { return w->isWindow() && w->objectName() == "ScriptEditor"; }).value(0);
    }
    TDesignSurfaceWidget *Surface()
    {
        QWidget *w = DesignerWindow();
        return w ? w->findChild<TDesignSurfaceWidget *>() : nullptr;
    }
    // A component of the class placed from the palette by a click on the form at At.
    void Place(const QString &ClassName, QPoint At)
    {
        for (QTabWidget *pages : Main->findChildren<QTabWidget *>())
            for (int i = 0; i < pages->count(); ++i)
                for (QToolButton *b : pages->widget(i)->findChildren<QToolButton *>())
                    if (b->toolTip() == ClassName || b->toolTip().startsWith(ClassName + QLatin1Char(' '))) {
                        if (pages->currentIndex() != i)
                            Click(pages->tabBar(), pages->tabBar()->tabRect(i).center());
                        Click(b);
                        Click(Surface(), At);
                        return;
                    }
        FAIL() << "no " << ClassName.toStdString() << " on the palette";
    }

    // The control under At alone selected: a click on the bare form first (a click on one of
    // several selected controls keeps them all, to drag them together).
    void SelectOnly(QPoint At)
    {
        Click(Surface(), QPoint(290, 230));
        Click(Surface(), At);
    }

    QWidget *Inspector() { return WindowTitled(QStringLiteral("Инспектор объектов")); }
    // The value the inspector's properties page shows for the property (empty: no such row).
    QString Shows(const QString &Property)
    {
        QWidget *inspector = Inspector();
        if (!inspector)
            return {};
        QTabBar *bar = inspector->findChild<QTabBar *>();
        for (int i = 0; bar && i < bar->count(); ++i)
            if (bar->tabText(i) == QStringLiteral("Свойства") && bar->currentIndex() != i)
                Click(bar, bar->tabRect(i).center());
        QTreeWidget *page =
            Visible<QTreeWidget>([inspector](QTreeWidget *t) { return t->window() == inspector; }).value(0);
        const auto rows = page ? page->findItems(Property, Qt::MatchExactly, 0) : QList<QTreeWidgetItem *>{};
        return rows.isEmpty() ? QString() : rows.first()->text(1);
    }
    // The object the inspector shows ("Button1: TButton"), and every one it offers.
    QString InspectedObject()
    {
        auto *combo = Inspector() ? Inspector()->findChild<QComboBox *>() : nullptr;
        return combo ? combo->currentText() : QString();
    }
    QStringList OfferedObjects()
    {
        QStringList out;
        if (auto *combo = Inspector() ? Inspector()->findChild<QComboBox *>() : nullptr)
            for (int i = 0; i < combo->count(); ++i)
                out << combo->itemText(i);
        return out;
    }

    bool MenuEntryEnabled(const QString &Menu, const QString &Entry)
    {
        return desktop::MenuEntryEnabled(Main->menuBar(), {Menu, Entry});
    }
};

// Runs Step on the dialog titled Title once it is up (from inside its modal loop, started by
// whatever the caller does next); a dialog Step leaves open is cancelled so nothing hangs.
void WhenDialog(const QString &Title, std::function<void(QWidget *)> Step, bool *Seen)
{
    auto *timer = new QTimer;
    auto *tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *dialog = WindowTitled(Title);
        if (!dialog && ++*tries < 200)
            return;
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (!dialog)
            return;
        *Seen = true;
        Step(dialog);
        if (auto *d = qobject_cast<QDialog *>(dialog); d && d->isVisible()) {
            ADD_FAILURE() << Title.toStdString() << " was left open";
            d->reject();
        }
    });
    timer->start(50);
}

// The dialog is on screen inside the work area, every one of its texts whole.
void ExpectWholeOnScreen(QWidget *Dialog)
{
    ASSERT_TRUE(WaitUntil([Dialog] { return Dialog->isVisible() && HasFocus(Dialog); }, 3000));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(Dialog->frameGeometry())) << "the window is not inside the work area";
    for (QAbstractButton *b : Dialog->findChildren<QAbstractButton *>())
        if (b->isVisible() && !b->text().isEmpty()) {
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(Shown(b->text())))
                << Shown(b->text()).toStdString() << " is cut";
        }
    for (QGroupBox *g : Dialog->findChildren<QGroupBox *>())
        EXPECT_GE(g->width(), g->fontMetrics().horizontalAdvance(g->title())) << g->title().toStdString() << " is cut";
}

QAbstractButton *ButtonIn(QWidget *Dialog, const QString &Text, const QString &Group = {})
{
    for (QAbstractButton *b : Dialog->findChildren<QAbstractButton *>())
        if (b->isVisible() && Shown(b->text()) == Text) {
            auto *box = qobject_cast<QGroupBox *>(b->parentWidget());
            if (Group.isEmpty() || (box && box->title() == Group))
                return b;
        }
    return nullptr;
}

void ClickIn(QWidget *Dialog, const QString &Text, const QString &Group = {})
{
    QAbstractButton *b = ButtonIn(Dialog, Text, Group);
    ASSERT_TRUE(b) << "no " << Text.toStdString() << " in " << Dialog->windowTitle().toStdString();
    // A radio button takes a click on its mark or its text, not on the rest of its row.
    const bool mark = qobject_cast<QRadioButton *>(b) != nullptr;
    Click(b, mark ? QPoint(std::min(b->width() / 2, 30), b->height() / 2) : QPoint());
}

QStringList LinesOf(QWidget *Dialog)
{
    QStringList out;
    if (auto *list = Dialog->findChild<QListWidget *>())
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
    return out;
}

QString Contents(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The line showing Text clicked, then moved up by the dialog's button.
void MoveUp(QWidget *Dialog, const QString &Text)
{
    auto *list = Dialog->findChild<QListWidget *>();
    ASSERT_TRUE(list);
    const auto found = list->findItems(Text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << Text.toStdString();
    Click(list->viewport(), list->visualItemRect(found.first()).center());
    ClickIn(Dialog, QStringLiteral("Вверх"));
}

} // namespace

// Alignment and size act on the selected controls as one undo step each; the tab order is put
// in order in its list.
TEST_F(DesignerCommands, AlignmentSizeAndTabOrderDialogsChangeTheForm)
{
    ASSERT_NO_FATAL_FAILURE(StartOnPayment());
    ASSERT_NO_FATAL_FAILURE(Place(QStringLiteral("TButton"), QPoint(40, 40)));
    const QString left = Shows(QStringLiteral("Left")), width = Shows(QStringLiteral("Width"));
    ASSERT_NO_FATAL_FAILURE(Place(QStringLiteral("TButton"), QPoint(160, 120)));
    ASSERT_EQ(InspectedObject(), QStringLiteral("Button2: TButton"));
    ASSERT_NE(Shows(QStringLiteral("Left")), left);
    // Both selected, the first one first (the one the others are aligned to).
    Click(Surface(), QPoint(45, 45));
    Click(Surface(), QPoint(165, 125), Qt::ShiftModifier);

    bool seen = false;
    WhenDialog(
        QStringLiteral("Выравнивание"),
        [&](QWidget *d) {
            ExpectWholeOnScreen(d);
            for (const char *text :
                 {"По горизонтали", "По вертикали", "По левому краю", "По центру окна", "OK", "Отмена"})
                EXPECT_TRUE(ButtonIn(d, QString::fromUtf8(text)) || d->findChildren<QGroupBox *>().size() == 2) << text;
            ClickIn(d, QStringLiteral("По левому краю"), QStringLiteral("По горизонтали"));
            Shot(QStringLiteral("align_dialog"));
            ClickIn(d, QStringLiteral("OK"));
        },
        &seen);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Выравнивание...")});
    ASSERT_TRUE(seen) << "no alignment dialog";
    // The second button now stands under the first.
    SelectOnly(QPoint(45, 125));
    EXPECT_EQ(InspectedObject(), QStringLiteral("Button2: TButton"));
    EXPECT_EQ(Shows(QStringLiteral("Left")), left);

    seen = false;
    Click(Surface(), QPoint(45, 45), Qt::ShiftModifier);
    WhenDialog(
        QStringLiteral("Размер"),
        [&](QWidget *d) {
            ExpectWholeOnScreen(d);
            ASSERT_TRUE(ButtonIn(d, QStringLiteral("Уменьшить до наименьшей"), QStringLiteral("Ширина")));
            ClickIn(d, QStringLiteral("Ширина:"), QStringLiteral("Ширина"));
            QSpinBox *spin = d->findChildren<QSpinBox *>().value(0);
            ASSERT_TRUE(spin && spin->isEnabled());
            spin->selectAll();
            Type(QStringLiteral("150"));
            Shot(QStringLiteral("size_dialog"));
            ClickIn(d, QStringLiteral("OK"));
        },
        &seen);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Размер...")});
    ASSERT_TRUE(seen) << "no size dialog";
    SelectOnly(QPoint(45, 125));
    EXPECT_EQ(Shows(QStringLiteral("Width")), QStringLiteral("150"));
    SelectOnly(QPoint(45, 45));
    EXPECT_EQ(Shows(QStringLiteral("Width")), QStringLiteral("150"));
    // One undo takes the whole size change back, the alignment stays.
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Отменить")});
    SelectOnly(QPoint(45, 125));
    EXPECT_EQ(Shows(QStringLiteral("Width")), width);
    EXPECT_EQ(Shows(QStringLiteral("Left")), left);

    seen = false;
    WhenDialog(
        QStringLiteral("Порядок перехода"),
        [&](QWidget *d) {
            ExpectWholeOnScreen(d);
            EXPECT_EQ(LinesOf(d), (QStringList{"Button1: TButton", "Button2: TButton"}));
            EXPECT_FALSE(ButtonIn(d, QStringLiteral("Вверх"))->isEnabled()) << "the first line cannot go up";
            MoveUp(d, QStringLiteral("Button2: TButton"));
            EXPECT_EQ(LinesOf(d), (QStringList{"Button2: TButton", "Button1: TButton"}));
            Shot(QStringLiteral("tab_order_dialog"));
            ClickIn(d, QStringLiteral("OK"));
        },
        &seen);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Порядок перехода...")});
    ASSERT_TRUE(seen) << "no tab order dialog";
    SelectOnly(QPoint(45, 125));
    EXPECT_EQ(Shows(QStringLiteral("TabOrder")), QStringLiteral("0"));
    SelectOnly(QPoint(45, 45));
    EXPECT_EQ(Shows(QStringLiteral("TabOrder")), QStringLiteral("1"));
}

// The alignment palette comes up beside the form it aligns, titled and wide enough for its
// title, its buttons saying in words what they do; asked for again it is the same window; a
// button lines the selected controls up.
TEST_F(DesignerCommands, TheAlignmentPaletteStandsBesideItsFormAndAlignsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartOnPayment());
    ASSERT_NO_FATAL_FAILURE(Place(QStringLiteral("TButton"), QPoint(40, 40)));
    const QString left = Shows(QStringLiteral("Left"));
    ASSERT_NO_FATAL_FAILURE(Place(QStringLiteral("TButton"), QPoint(160, 120)));
    Click(Surface(), QPoint(45, 45));
    Click(Surface(), QPoint(165, 125), Qt::ShiftModifier);

    const auto palettes = [] {
        return Visible<QWidget>([](QWidget *w) { return w->isWindow() && w->windowTitle() == "Выравнивание"; });
    };
    ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Палитра выравнивания")});
    ASSERT_TRUE(WaitUntil([&] { return palettes().size() == 1; })) << "no window titled \"Выравнивание\"";
    QWidget *palette = palettes().first();
    ASSERT_TRUE(WaitUntil([&] { return palette->frameGeometry() != palette->geometry(); }));
    ExpectWholeOnScreen(palette);
    EXPECT_GE(palette->width(), TitleFitWidth(palette)) << "its title is cut";
    const auto at = [](QWidget *w) {
        const QRect r = w->frameGeometry();
        return QStringLiteral(" (%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    EXPECT_FALSE(palette->frameGeometry().intersects(DesignerWindow()->frameGeometry()))
        << "it" << at(palette) << " covers the form" << at(DesignerWindow());
    EXPECT_FALSE(palette->frameGeometry().intersects(Inspector()->frameGeometry()))
        << "it" << at(palette) << " covers the inspector" << at(Inspector());
    QStringList hints;
    for (QToolButton *b : palette->findChildren<QToolButton *>())
        hints << b->toolTip();
    EXPECT_EQ(hints.size(), 10);
    EXPECT_TRUE(hints.contains(QStringLiteral("По левому краю"))) << hints.join(", ").toStdString();
    for (const QString &hint : hints)
        EXPECT_FALSE(hint.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << hint.toStdString();
    Shot(QStringLiteral("align_palette"));

    ChooseMenu(Main->menuBar(), {QStringLiteral("Вид"), QStringLiteral("Палитра выравнивания")});
    Pause(300);
    EXPECT_EQ(palettes().size(), 1) << "a second palette for the same form";

    QAbstractButton *lefts = ButtonShowing(QStringLiteral("По левому краю"), palette);
    ASSERT_TRUE(lefts);
    Click(lefts);
    SelectOnly(QPoint(45, 125));
    EXPECT_EQ(InspectedObject(), QStringLiteral("Button2: TButton"));
    EXPECT_EQ(Shows(QStringLiteral("Left")), left);
}

// A new application typed with a name alone goes into the projects folder, made for it when
// it is not there yet, and opens; nothing asks the person to read an error code.
TEST_F(DesignerCommands, ANewApplicationNamedWithoutAFolderGoesIntoTheProjectsFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartOnPayment());
    // As the options dialog would have set it: a folder nobody has made yet.
    const QString folder = Dir.path() + QStringLiteral("/Мои проекты/");
    IDEOptions->ProjectsDir = folder;

    bool chose = false, named = false, error = false;
    QString said;
    WhenDialog(
        QStringLiteral("Создать элемент"),
        [&](QWidget *d) {
            for (QAbstractItemView *view : d->findChildren<QAbstractItemView *>()) {
                const QModelIndexList hits = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                                  QStringLiteral("Приложение"), 1, Qt::MatchExactly);
                if (!hits.isEmpty() && view->isVisible()) {
                    DoubleClick(view->viewport(), view->visualRect(hits.first()).center());
                    return;
                }
            }
            ADD_FAILURE() << "no \"Приложение\" to choose";
        },
        &chose);
    WhenDialog(
        QStringLiteral("Новое приложение"),
        [&](QWidget *d) {
            // Its third line: the file ("Название", "Имя", "Файл").
            QList<QLineEdit *> lines;
            for (QLineEdit *e : d->findChildren<QLineEdit *>())
                if (e->isVisible() && !qobject_cast<QComboBox *>(e->parentWidget()))
                    lines << e;
            std::sort(lines.begin(), lines.end(), [d](QLineEdit *a, QLineEdit *b) {
                return a->mapTo(d, QPoint()).y() < b->mapTo(d, QPoint()).y();
            });
            ASSERT_EQ(lines.size(), 3);
            Click(lines[2]);
            Type(QStringLiteral("kassa"));
            ClickIn(d, QStringLiteral("OK"));
        },
        &named);
    // A message box coming up instead is read and closed, so that the test goes on.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || box->windowTitle() == QStringLiteral("Создать элемент") ||
            box->windowTitle() == QStringLiteral("Новое приложение"))
            return;
        error = true;
        for (QLabel *l : box->findChildren<QLabel *>())
            said += l->text() + QLatin1Char(' ');
        if (auto *d = qobject_cast<QDialog *>(box))
            d->reject();
        else
            box->close();
    });
    boxes.start(100);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Файл"), QStringLiteral("Создать...")});
    ASSERT_TRUE(chose) << "no dialog to choose what to make";
    ASSERT_TRUE(WaitUntil([&] { return named; })) << "no dialog for the new application";
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(folder + QStringLiteral("kassa.vapp")); }))
        << "no project in the projects folder";
    EXPECT_TRUE(WaitUntil([&] { return Main->windowTitle().contains(QStringLiteral("kassa.vapp")); }))
        << Main->windowTitle().toStdString();
    Pause(300);
    EXPECT_FALSE(error) << said.toStdString();
}

// The creation order of the non-visual components is put in order in its list and stays so;
// the window list brings up the window chosen in it.
TEST_F(DesignerCommands, CreationOrderAndWindowList)
{
    ASSERT_NO_FATAL_FAILURE(StartOnPayment());
    ASSERT_NO_FATAL_FAILURE(Place(QStringLiteral("TTimer"), QPoint(40, 40)));
    ASSERT_NO_FATAL_FAILURE(Place(QStringLiteral("TTimer"), QPoint(120, 40)));
    bool seen = false;
    WhenDialog(
        QStringLiteral("Порядок создания"),
        [&](QWidget *d) {
            ExpectWholeOnScreen(d);
            EXPECT_EQ(LinesOf(d), (QStringList{"Timer1: TTimer", "Timer2: TTimer"}));
            MoveUp(d, QStringLiteral("Timer2: TTimer"));
            Shot(QStringLiteral("creation_order_dialog"));
            ClickIn(d, QStringLiteral("OK"));
        },
        &seen);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Порядок создания...")});
    ASSERT_TRUE(seen) << "no creation order dialog";
    seen = false;
    WhenDialog(
        QStringLiteral("Порядок создания"),
        [&](QWidget *d) {
            EXPECT_EQ(LinesOf(d), (QStringList{"Timer2: TTimer", "Timer1: TTimer"})) << "the new order was not kept";
            ClickIn(d, QStringLiteral("Отмена"));
        },
        &seen);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Порядок создания...")});
    ASSERT_TRUE(seen);

    // The form's designer and its module's editor, both named after the form.
    Click(Surface(), QPoint(250, 200));
    Press(Qt::Key_F12);
    ASSERT_TRUE(
        WaitUntil([&] { return EditorWindow() && EditorWindow()->windowTitle() == QStringLiteral("Payment"); }));
    ASSERT_EQ(DesignerWindow()->windowTitle(), QStringLiteral("Payment"));

    // From the browser, the window chosen in the list comes up; every line names one window.
    OpenInBrowser(QStringLiteral("Calc"), false);
    ASSERT_TRUE(WaitUntil([&] { return HasFocus(Browser()); }));
    seen = false;
    WhenDialog(
        QStringLiteral("Список окон"),
        [&](QWidget *d) {
            ExpectWholeOnScreen(d);
            const QStringList lines = LinesOf(d);
            for (const QString &title : {QStringLiteral("Дизайнер: Payment"), QStringLiteral("Редактор: Payment"),
                                         Main->windowTitle(), QStringLiteral("Инспектор объектов")})
                EXPECT_TRUE(lines.contains(title))
                    << title.toStdString() << " not in " << lines.join(", ").toStdString();
            EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), lines.size()) << lines.join(", ").toStdString();
            auto *list = d->findChild<QListWidget *>();
            const auto found = list->findItems(QStringLiteral("Инспектор объектов"), Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty());
            Click(list->viewport(), list->visualItemRect(found.first()).center());
            Shot(QStringLiteral("window_list"));
            ClickIn(d, QStringLiteral("OK"));
        },
        &seen);
    ChooseMenu(Main->menuBar(), {QStringLiteral("Окна"), QStringLiteral("Найти окно...")});
    ASSERT_TRUE(seen) << "no window list";
    EXPECT_TRUE(WaitUntil([&] { return HasFocus(Inspector()); })) << "the chosen window did not come up";

    // Of the two named after the form, the one chosen comes up.
    for (const QString &line : {QStringLiteral("Редактор: Payment"), QStringLiteral("Дизайнер: Payment")}) {
        seen = false;
        WhenDialog(
            QStringLiteral("Список окон"),
            [&](QWidget *d) {
                auto *list = d->findChild<QListWidget *>();
                const auto found = list->findItems(line, Qt::MatchExactly);
                ASSERT_FALSE(found.isEmpty()) << line.toStdString();
                Click(list->viewport(), list->visualItemRect(found.first()).center());
                ClickIn(d, QStringLiteral("OK"));
            },
            &seen);
        ChooseMenu(Main->menuBar(), {QStringLiteral("Окна"), QStringLiteral("Найти окно...")});
        ASSERT_TRUE(seen) << "no window list";
        QWidget *wanted = line.startsWith(QStringLiteral("Редактор")) ? EditorWindow() : DesignerWindow();
        EXPECT_TRUE(WaitUntil([&] { return HasFocus(wanted); })) << line.toStdString() << " did not come up";
    }
}

// The Edit menu's commands are enabled by what the keys would do in the designer, and do it.
TEST_F(DesignerCommands, TheEditMenuDoesWhatTheKeysDo)
{
    ASSERT_NO_FATAL_FAILURE(StartOnPayment());
    ASSERT_NO_FATAL_FAILURE(Place(QStringLiteral("TButton"), QPoint(40, 40)));
    ASSERT_EQ(InspectedObject(), QStringLiteral("Button1: TButton"));
    for (const char *entry : {"Отменить", "Вырезать", "Копировать", "Удалить"})
        EXPECT_TRUE(MenuEntryEnabled(QStringLiteral("Правка"), QString::fromUtf8(entry))) << entry;
    EXPECT_FALSE(MenuEntryEnabled(QStringLiteral("Правка"), QStringLiteral("Повторить"))) << "nothing to redo yet";

    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Копировать")});
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Вставить")});
    EXPECT_TRUE(WaitUntil([&] { return InspectedObject() == QStringLiteral("Button2: TButton"); }))
        << "the paste made no second button: " << InspectedObject().toStdString();
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Удалить")});
    EXPECT_FALSE(OfferedObjects().contains(QStringLiteral("Button2: TButton")))
        << OfferedObjects().join(", ").toStdString();
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Отменить")});
    EXPECT_TRUE(OfferedObjects().contains(QStringLiteral("Button2: TButton"))) << "the delete was not undone";
    EXPECT_TRUE(MenuEntryEnabled(QStringLiteral("Правка"), QStringLiteral("Повторить")));
    ChooseMenu(Main->menuBar(), {QStringLiteral("Правка"), QStringLiteral("Повторить")});
    EXPECT_FALSE(OfferedObjects().contains(QStringLiteral("Button2: TButton"))) << "the delete was not redone";

    // With the form itself selected there is nothing to copy or delete.
    Click(Surface(), QPoint(250, 200));
    ASSERT_TRUE(InspectedObject().startsWith(QStringLiteral("Payment: ")));
    EXPECT_FALSE(MenuEntryEnabled(QStringLiteral("Правка"), QStringLiteral("Копировать")));
    EXPECT_FALSE(MenuEntryEnabled(QStringLiteral("Правка"), QStringLiteral("Удалить")));
}

// The browser's tool bar exports the selected item to files, its properties come up, import is
// not offered; its creation order is put in order in a list.
TEST_F(DesignerCommands, TheBrowserExportsAnItemAndOrdersItsFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartOnPayment());
    ASSERT_NO_FATAL_FAILURE(Place(QStringLiteral("TButton"), QPoint(40, 40)));
    ASSERT_NO_FATAL_FAILURE(OpenInBrowser(QStringLiteral("Payment"), false));
    QWidget *browser = Browser();
    ASSERT_TRUE(browser);
    QAbstractButton *exportButton = ButtonShowing(QStringLiteral("Экспорт элемента"), browser);
    QAbstractButton *importButton = ButtonShowing(QStringLiteral("Импорт элемента"), browser);
    QAbstractButton *props = ButtonShowing(QStringLiteral("Свойства..."), browser);
    Shot(QStringLiteral("browser_toolbar"));
    ASSERT_TRUE(exportButton && importButton && props) << "the browser's tool bar lacks export, import or properties";
    EXPECT_FALSE(importButton->isEnabled());

    const QString target = Dir.filePath(QStringLiteral("payment_export.pas"));
    bool seen = false;
    AnswerNextFileDialog(target, seen);
    Click(exportButton);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(target); })) << "nothing exported";
    EXPECT_TRUE(Contents(target).contains(QStringLiteral("Payment"))) << Contents(target).toStdString();
    // The form as component text beside it, the button placed in it too.
    const QString form = Contents(Dir.filePath(QStringLiteral("payment_export.dfm")));
    EXPECT_TRUE(form.startsWith(QStringLiteral("object Payment: T"))) << form.toStdString();
    EXPECT_TRUE(form.contains(QStringLiteral("object Button1: TButton"))) << form.toStdString();

    // The main window's copy and paste on the browser's tool bar act on the browser's items.
    ASSERT_NO_FATAL_FAILURE(OpenInBrowser(QStringLiteral("Calc"), false));
    QAbstractButton *copy = ButtonShowing(QStringLiteral("Копировать"), browser);
    QAbstractButton *paste = ButtonShowing(QStringLiteral("Вставить"), browser);
    ASSERT_TRUE(copy && paste);
    EXPECT_TRUE(WaitUntil([&] { return copy->isEnabled(); })) << "copy is off with an item selected";
    Click(copy);
    EXPECT_TRUE(WaitUntil([&] { return paste->isEnabled(); })) << "paste is off after a copy";
    Click(paste);
    EXPECT_TRUE(WaitUntil([&] { return BrowserRows().contains(QStringLiteral("Копия Calc")); }))
        << BrowserRows().join(", ").toStdString();
    ASSERT_NO_FATAL_FAILURE(OpenInBrowser(QStringLiteral("Payment"), false));

    seen = false;
    WhenDialog(
        QStringLiteral("Свойства"),
        [&](QWidget *d) {
            ExpectWholeOnScreen(d);
            Shot(QStringLiteral("item_properties"));
            Press(Qt::Key_Escape);
        },
        &seen);
    Click(props);
    EXPECT_TRUE(seen) << "no properties dialog";

    // The folder's creation order from the list's menu: the rows sorted by it follow.
    QAbstractItemView *list = BrowserList();
    const QRect last =
        list->visualRect(list->model()->index(list->model()->rowCount(list->rootIndex()) - 1, 0, list->rootIndex()));
    const QPoint empty(list->viewport()->width() - 5, std::min(list->viewport()->height() - 5, last.bottom() + 30));
    const auto listMenu = [&](const QString &Entry, const QString &Sub = {}) {
        Click(list->viewport(), empty);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, empty, list->viewport()->mapToGlobal(empty));
        QApplication::sendEvent(list->viewport(), &menuEvent);
        ASSERT_TRUE(
            WaitUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }, 3000));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (QAction *a : menu->actions())
            if (Shown(a->text()) == Entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                if (Sub.isEmpty())
                    return;
                ASSERT_TRUE(WaitUntil([menu] { return QApplication::activePopupWidget() != menu; }, 3000));
                auto *sub = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_TRUE(sub);
                for (QAction *s : sub->actions())
                    if (Shown(s->text()) == Sub)
                        return QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(s).center());
                FAIL() << "no " << Sub.toStdString();
            }
        FAIL() << "no " << Entry.toStdString() << " in the list's menu";
    };
    ASSERT_NO_FATAL_FAILURE(listMenu(QStringLiteral("Упорядочить значки"), QStringLiteral("По порядку создания")));
    ASSERT_TRUE(WaitUntil([&] {
        return BrowserRows() == QStringList({"Payment", "Calc", "Store", "Копия Calc"});
    })) << BrowserRows().join(", ").toStdString();
    seen = false;
    WhenDialog(
        QStringLiteral("Порядок создания"),
        [&](QWidget *d) {
            ExpectWholeOnScreen(d);
            EXPECT_EQ(LinesOf(d), (QStringList{"Payment", "Calc", "Store", "Копия Calc"}));
            MoveUp(d, QStringLiteral("Store"));
            Shot(QStringLiteral("browser_creation_order"));
            ClickIn(d, QStringLiteral("OK"));
        },
        &seen);
    ASSERT_NO_FATAL_FAILURE(listMenu(QStringLiteral("Порядок создания...")));
    ASSERT_TRUE(seen) << "no creation order dialog";
    EXPECT_TRUE(WaitUntil([&] {
        return BrowserRows() == QStringList({"Payment", "Store", "Calc", "Копия Calc"});
    })) << BrowserRows().join(", ").toStdString();
}
