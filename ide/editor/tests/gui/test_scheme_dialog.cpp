// The scheme editing dialog on a real display, worked with the mouse: its title fits, a
// style's colour is picked in the colour dialog by a double click, its face ticked, and the
// style's name shows itself in what was chosen. Skips when there is no display.
#include "ide/editor/SyntaxSetupForm.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/forms/testing/Screenshot.h"
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// The first row whose column 0 has exactly this text, or -1. A table cell that was given no item
// returns null, hence the check before text().
int RowShowing(QTableWidget *Table, const QString &Text)
{
    for (int r = 0; r < Table->rowCount(); ++r)
        if (Table->item(r, 0) && Table->item(r, 0)->text() == Text)
            return r;
    return -1;
}

// Finds a column by its header, so the test does not depend on the order of columns; -1 when there
// is none.
int ColumnHeaded(QTableWidget *Table, const QString &Text)
{
    for (int c = 0; c < Table->columnCount(); ++c)
        if (Table->horizontalHeaderItem(c) && Table->horizontalHeaderItem(c)->text() == Text)
            return c;
    return -1;
}

// visualRect answers in the viewport's coordinates, so clicks at this point must be sent to
// viewport() and not to the table itself.
QPoint CellCentre(QTableWidget *Table, int Row, int Column)
{
    return Table->visualRect(Table->model()->index(Row, Column)).center();
}

} // namespace

TEST(SchemeDialog, AColourIsPickedAndAFaceTickedWithTheMouse)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("ide_editor_gui_tests");
    TSchemeEditDialog dialog(TSyntaxScheme::Default(QStringLiteral("DelphiScript")));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The width must fit the title, but no more than two thirds of the work area is asked for: on
    // a work area 1200 wide, 800 is enough however long the title.
    EXPECT_GE(dialog.width(), std::min(TitleFitWidth(&dialog), WorkArea().width() * 2 / 3)) << "its title is cut";

    auto *table = dialog.findChild<QTableWidget *>();
    ASSERT_TRUE(table);
    const int comment = RowShowing(table, QStringLiteral("Комментарий"));
    const int colour = ColumnHeaded(table, QStringLiteral("Цвет"));
    const int bold = ColumnHeaded(table, QStringLiteral("Жирный"));
    ASSERT_GE(comment, 0) << "the styles are not shown by their Russian names";
    ASSERT_GE(colour, 0);
    ASSERT_GE(bold, 0);
    // A column whose right edge lies beyond the viewport would need scrolling, and a click at its
    // centre could miss.
    for (int c = 0; c < table->columnCount(); ++c)
        EXPECT_LE(table->visualRect(table->model()->index(0, c)).right(), table->viewport()->width())
            << "column " << c << " is out of sight";

    // The colour dialog, answered as a person does: the colour typed into its HTML box, OK.
    bool answered = false;
    // Set up before the double click, since that call may not return until the picker is closed.
    // The timers then fire from whichever event loop is running.
    QTimer::singleShot(0, [&] {
        QTimer *poll = new QTimer;
        // poll is captured by value because it is a local of the outer lambda, which has returned
        // by the time the timer fires. The other captures belong to the test body.
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            QColorDialog *picker = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *c = qobject_cast<QColorDialog *>(w); c && c->isVisible())
                    picker = c;
            // The picker is not up yet: leave the timer running and look again in 50 ms.
            if (!picker)
                return;
            // This code runs inside the timer's own signal, so the timer is deleted later and not
            // on the spot.
            poll->deleteLater();
            // The HTML box is recognised by its text starting with "#". Selecting the text first
            // makes the typed colour replace it instead of adding to it.
            for (QLineEdit *e : picker->findChildren<QLineEdit *>())
                if (e->text().startsWith(QLatin1Char('#'))) {
                    e->selectAll();
                    QTest::keyClicks(e, QStringLiteral("#aa0000"));
                }
            // A button's text may hold "&" as its shortcut mark, so "&OK" has to match too.
            for (QPushButton *b : picker->findChildren<QPushButton *>())
                if (b->text().remove(QLatin1Char('&')) == QStringLiteral("OK"))
                    QTest::mouseClick(b, Qt::LeftButton);
            // Says that a picker was found and worked; whether the colour was taken is checked on
            // the cell below.
            answered = true;
        });
        poll->start(50);
    });
    const QPoint at = CellCentre(table, comment, colour);
    // As the window system delivers a double click: a click, then the second press as one.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000)) << "no colour dialog came up";
    // Typed in small letters, shown in capitals: the cell holds the colour in its own form, not
    // the text as typed.
    EXPECT_EQ(table->item(comment, colour)->text(), QStringLiteral("#AA0000"));
    EXPECT_EQ(table->item(comment, 0)->foreground().color(), QColor(0xAA0000)) << "the name does not show the colour";

    QRect box = table->visualRect(table->model()->index(comment, bold));
    // The tick box sits at the left of its cell, so the click goes 10 pixels in from that edge;
    // the middle of the cell could miss it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
    EXPECT_TRUE(table->item(comment, 0)->font().bold()) << "the name is not shown bold";
    dialog.grab().save(screenshot::ShotPath(QStringLiteral("scheme_dialog.png")));

    const TSyntaxScheme edited = dialog.Scheme();
    // The scheme knows the style as "Comment", while the table row was found by its Russian name.
    const TSchemeStyle &style = edited.Styles[edited.StyleIndex(QStringLiteral("Comment"))];
    EXPECT_EQ(style.Font, QColor(0xAA0000));
    EXPECT_TRUE(style.Bold);
    EXPECT_TRUE(style.Italic) << "the face it had stays";
}
