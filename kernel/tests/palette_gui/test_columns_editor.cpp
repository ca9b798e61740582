// The grid's columns editor as a person uses it in the designer: the grid's context menu
// opens it, columns are added, named, sized, hidden and put in order with the mouse and
// keys, and OK gives the grid those columns (one undo step). Skips without a display.
#include "kernel/DBControls.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/testing/Screenshot.h"
#include "project/run/VelStdInit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QWindow>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Runs Act on the first visible top-level widget of type W once it is up.
template <class W> void WhenUp(const std::function<bool(W *)> &Match, const std::function<void(W *)> &Act)
{
    // Has to be armed before the window is opened: a menu or modal dialog keeps its opener waiting
    // in its own event loop, and only a timer gets to run there. The timer has no parent and goes
    // on polling until a match is found.
    auto *poll = new QTimer;
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, [poll, Match, Act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<W *>(w); found && found->isVisible() && Match(found)) {
                // Stopped before Act runs, because Act may open another event loop in which the
                // timer would fire again on the same window. The timer is inside its own signal
                // here, hence deleteLater.
                poll->stop();
                poll->deleteLater();
                Act(found);
                return;
            }
    });
    poll->start();
}

// Presses the first visible button with that caption, compared without the accelerator mark. A
// missing button is recorded as a failure, but the caller goes on.
void Click(QWidget *Parent, const QString &Caption)
{
    for (QAbstractButton *b : Parent->findChildren<QAbstractButton *>())
        if (b->text().remove(u'&') == Caption && b->isVisible()) {
            // A check box takes clicks on its box and text only, at the left of a wide row.
            const QPoint at = qobject_cast<QCheckBox *>(b) ? QPoint(8, b->height() / 2) : b->rect().center();
            QTest::mouseClick(b, Qt::LeftButton, {}, at);
            return;
        }
    ADD_FAILURE() << "no button " << Caption.toStdString();
}

// The click gives the field the focus, and the selection makes the typed text replace the old.
void Type(QLineEdit *Edit, const QString &Text)
{
    QTest::mouseClick(Edit, Qt::LeftButton);
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
}

} // namespace

TEST(ColumnsEditor, TheGridsContextMenuOpensTheEditorAndOkGivesTheGridItsColumns)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("kernel_palette_gui_tests");
    InitVelStd();
    TDialogService &service = TDialogService::Instance();
    // The service outlives this test, so its mode is put back by a guard, which also works when an
    // ASSERT returns early.
    const auto mode = service.Mode();
    const auto restore = qScopeGuard([&] { service.SetMode(mode); });
    // The real editor window has to open here, not be answered from the queue.
    service.SetMode(TDialogService::dmInteractive);
    service.ClearAnswers();

    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    form->SetClientWidth(400);
    form->SetClientHeight(260);
    {
        // The inner block ends the windows and then the designer before the form they work on is
        // freed.
        TFormDesigner designer(form);
        // The grid covers 16 to 316 across and 16 to 176 down on the surface, so the right click
        // at (100, 100) lands on it.
        auto *grid = static_cast<TDBGrid *>(designer.PlaceComponentOn(TDBGrid::StaticClass(), nullptr, QRect(16, 16, 300, 160)));
        TDesignerWindows windows(&designer);
        windows.Show(false, false, false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.FormWindow(), 30000));

        bool edited = false;
        WhenUp<QMenu>([](QMenu *) { return true; }, [](QMenu *menu) {
            // Here the text is compared with its accelerator mark in place.
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("Редактор ко&лонок..."))
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        });
        // Found by object name, so another dialog that happens to be up is left alone.
        WhenUp<QDialog>([](QDialog *d) { return d->objectName() == QStringLiteral("DBGridColumnsEditor"); },
                        [&edited](QDialog *d) {
            const auto field = [d] { return d->findChild<QComboBox *>(QStringLiteral("FieldName"))->lineEdit(); };
            const auto caption = [d] { return d->findChild<QLineEdit *>(QStringLiteral("Caption")); };
            Click(d, QStringLiteral("Добавить"));
            Type(field(), QStringLiteral("ID"));
            Type(caption(), QStringLiteral("Code"));
            Click(d, QStringLiteral("Видимая"));  // hidden
            Click(d, QStringLiteral("Добавить"));
            Type(field(), QStringLiteral("NAME"));
            Type(caption(), QStringLiteral("Goods"));
            auto *width = d->findChild<QSpinBox *>(QStringLiteral("Width"));
            // Done by hand because Type takes a line edit and this is a spin box.
            QTest::mouseClick(width, Qt::LeftButton);
            width->selectAll();
            QTest::keyClicks(width, QStringLiteral("150"));
            // Moves the column just edited, Goods, above Code.
            Click(d, QStringLiteral("Вверх"));
            // Added and removed at once: the new column is the current one, so the delete takes it
            // and leaves the other two.
            Click(d, QStringLiteral("Добавить"));
            Click(d, QStringLiteral("Удалить"));
            auto *list = d->findChild<QListWidget *>(QStringLiteral("Columns"));
            // Not an ASSERT: returning here would skip the click on OK and leave the dialog open,
            // with the test waiting behind it. The if guards the item access instead.
            EXPECT_EQ(list->count(), 2);
            if (list->count() == 2) {
                // A row shows the position, the caption and, for a hidden column, a mark.
                EXPECT_EQ(list->item(0)->text(), QStringLiteral("0 - Goods"));
                EXPECT_EQ(list->item(1)->text(), QStringLiteral("1 - Code (скрыта)"));
            }
            d->grab().save(screenshot::ShotPath(QStringLiteral("columns_editor.png")));
            Click(d, QStringLiteral("ОК"));
            // Set after OK, so the wait below ends only when the whole sequence has run.
            edited = true;
        });
        // A right click on the grid, through the window system.
        const QPoint onGrid = windows.Surface()->mapTo(windows.FormWindow(), QPoint(100, 100));
        QTest::mouseClick(windows.FormWindow()->windowHandle(), Qt::RightButton, {}, onGrid);
        // Waits up to 50 times 100 ms, about five seconds, with events being handled meanwhile.
        for (int i = 0; i < 50 && !edited; ++i)
            QTest::qWait(100);
        ASSERT_TRUE(edited) << "the columns editor did not come up";
        // Looked up again by name, so the check does not depend on the earlier pointer.
        grid = static_cast<TDBGrid *>(form->FindComponent(QStringLiteral("DBGrid1")));
        ASSERT_EQ(grid->Columns()->Count(), 2);
        // NAME comes first because it was moved up. ID never had its width typed, so 64 is the
        // default.
        const struct {
            const char *Field, *Caption;
            int Width;
            bool Visible;
        } expected[] = {{"NAME", "Goods", 150, true}, {"ID", "Code", 64, false}};
        for (int i = 0; i < 2; ++i) {
            TColumn *c = grid->Columns()->Items(i);
            EXPECT_EQ(c->FieldName(), QString::fromLatin1(expected[i].Field)) << i;
            EXPECT_EQ(c->Title()->Caption(), QString::fromLatin1(expected[i].Caption)) << i;
            EXPECT_EQ(c->Width(), expected[i].Width) << i;
            EXPECT_EQ(c->Visible(), expected[i].Visible) << i;
        }
        // One undo takes back every add, edit and move together, down to no columns.
        designer.Undo();  // the editor's OK was one step
        EXPECT_EQ(static_cast<TDBGrid *>(form->FindComponent(QStringLiteral("DBGrid1")))->Columns()->Count(), 0);
    }
    form->Free();
    DoneVelStd();
}
