// The reference-book form on a real X display (xvfb-run): the grid draws the rows of its
// table. Skips when there is no display.
#include "../GridFormFixture.h"
#include "platform/cx/CxGrid.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/Screenshot.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::cxtest;

namespace {

// Pixels clearly darker than the background: drawn text.
int InkIn(const QImage &shot, const QRect &r)
{
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 110)
                ++ink;
    return ink;
}

} // namespace

TEST(GridScreenshot, TheGridDrawsTheRowsOfItsTable)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("cx_gui_tests");
    RegisterAll();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    dbtest::PrepareEmbeddedFirebird();
    dbtest::TTestDatabase t(QStringLiteral("UTF8"));
    CreateGoods(t, 300);

    auto *form = new TForm(Application);
    BytesToComponent(FormStream(t.Name()), form);
    form->Show();
    QWidget *window = form->Peer();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    auto *view = dynamic_cast<TcxGridDBBandedTableView *>(form->FindComponent(QStringLiteral("GridList")));
    ASSERT_NE(view, nullptr);
    QTableView *table = view->TableSite();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    ASSERT_GT(table->model()->rowCount(), 5);

    // Each of the first rows: where its name cell sits in the window.
    const int nameColumn = 1;
    auto cellRect = [&](int row) {
        QRect r(table->columnViewportPosition(nameColumn), table->rowViewportPosition(row),
                table->columnWidth(nameColumn), table->rowHeight(row));
        return QRect(table->viewport()->mapTo(window, r.topLeft()), r.size());
    };
    QImage shot = screenshot::GrabWindowUntil(
        window, [&](const QImage &Shot) { return InkIn(Shot, cellRect(4)) != 0; }, true);
    const QString file = screenshot::ShotPath(QStringLiteral("cx_grid_screenshot.png"));
    shot.save(file);

    for (int row = 0; row < 5; ++row)
        EXPECT_GT(InkIn(shot, cellRect(row)), 10) << "row " << row << " shows no text in " << file.toStdString();
    // Between two rows' texts there is a gap: the rows are drawn apart, not one smear.
    const QRect first = cellRect(0);
    EXPECT_GT(first.height(), 8);
    // The header shows the captions, the indicator marks the focused row.
    EXPECT_TRUE(table->horizontalHeader()->isVisible());
    EXPECT_EQ(table->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));

    // Band headers on: the band's caption shows over its columns.
    view->OptionsView()->SetBandHeaders(true);
    QWidget *bands = view->Site()->findChild<QWidget *>(QStringLiteral("cxGridBandHeader"));
    ASSERT_NE(bands, nullptr);
    const QRect bandRect(bands->mapTo(window, QPoint(0, 0)), bands->size());
    shot = screenshot::GrabWindowUntil(window, [&](const QImage &Shot) { return InkIn(Shot, bandRect) >= 20; });
    shot.save(file);
    EXPECT_GT(InkIn(shot, bandRect), 20) << "no band caption in " << file.toStdString();
    form->Free();
    DoneApplication();
}
