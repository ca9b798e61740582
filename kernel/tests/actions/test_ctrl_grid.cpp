// The control grid as a person uses it: one panel per record, the current record's panel
// live (its edit box writes back), the others drawn with their records' values; a click
// on a panel or the arrow keys make another record current and the panels follow it.
#include "kernel/DBControls.h"
#include "platform/db/testing/TestDatabase.h"
#include "platform/forms/Forms.h"
#include "platform/forms/testing/Screenshot.h"
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;


TEST(CtrlGrid, EachPanelShowsItsRecordAndTheCurrentOneIsLive)
{
    dbtest::PrepareEmbeddedFirebird();
    dbtest::TTestDatabase t;
    t.Execute({"CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))",
               "INSERT INTO GOODS VALUES (1, 'Bread')", "INSERT INTO GOODS VALUES (2, 'Milk')",
               "INSERT INTO GOODS VALUES (3, 'Tea')", "INSERT INTO GOODS VALUES (4, 'Salt')",
               "INSERT INTO GOODS VALUES (5, 'Rice')"});
    TpFIBDataSet *ds = t.DataSet(QStringLiteral("SELECT ID, NAME FROM GOODS ORDER BY ID"), {},
                                 QStringLiteral("UPDATE GOODS SET NAME = :NAME WHERE ID = :OLD_ID"));
    ds->Open();
    auto *source = new TDataSource(&t.Owner);
    source->SetDataSet(ds);

    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto *grid = new TDBCtrlGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 260, 150);
    grid->SetPanelHeight(40);
    grid->SetPanelWidth(220);
    grid->SetRowCount(3);
    auto *id = new TDBText(&form);
    id->SetParent(grid);
    id->SetBounds(4, 10, 30, 20);
    id->SetDataField(QStringLiteral("ID"));
    auto *name = new TDBEdit(&form);
    name->SetParent(grid);
    name->SetBounds(40, 8, 150, 24);
    name->SetDataField(QStringLiteral("NAME"));
    grid->SetDataSource(source);
    form.Show();
    QApplication::setActiveWindow(form.Peer());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Peer(), 30000));

    // The live panel is the first record's; the others are drawn with theirs.
    auto *edit = qobject_cast<QLineEdit *>(name->Peer());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("Bread"));
    EXPECT_EQ(id->Caption(), QStringLiteral("1"));
    EXPECT_EQ(grid->CurrentPanel(), 0);
    EXPECT_EQ(grid->PanelText(name, 1), QStringLiteral("Milk"));
    EXPECT_EQ(grid->PanelText(id, 2), QStringLiteral("3"));
    const QImage shot = grid->Peer()->grab().toImage();
    for (int panel : {1, 2})
        EXPECT_GT(screenshot::ColoursAndInk(shot.copy(QRect(44, panel * 40 + 10, 140, 20))).second, 3)
            << "panel " << panel << " shows no text";

    // A click on the third panel: its record is current and its panel live.
    QTest::mouseClick(grid->Peer(), Qt::LeftButton, {}, QPoint(200, 2 * 40 + 20));
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(edit->text(), QStringLiteral("Tea"));
    EXPECT_EQ(edit->parentWidget()->geometry().top(), 2 * 40 + 1);

    // Typed into the live edit box, then another record: the text went into its record.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Green tea"));
    QTest::mouseClick(grid->Peer(), Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(grid->PanelText(name, 2), QStringLiteral("Green tea"));

    // The arrow keys move through the records; the panels scroll to keep the current one.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(grid->Peer(), Qt::Key_Down);
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(grid->TopRecord(), 2);
    EXPECT_EQ(grid->CurrentPanel(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("Rice"));
    EXPECT_EQ(grid->PanelText(name, 3), QStringLiteral("Salt"));
    form.Hide();
}

// A data edit box on a number with a display format: it reads as money while the keys are
// elsewhere, takes the number itself while typed into, and writes back what was typed.
TEST(DataEdit, ShowsTheDisplayFormatAndEditsTheNumber)
{
    dbtest::PrepareEmbeddedFirebird();
    dbtest::TTestDatabase t;
    t.Execute({"CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, PRICE NUMERIC(15,2))",
               "INSERT INTO GOODS VALUES (1, 12)"});
    TpFIBDataSet *ds = t.DataSet(QStringLiteral("SELECT ID, PRICE FROM GOODS"), {},
                                 QStringLiteral("UPDATE GOODS SET PRICE = :PRICE WHERE ID = :OLD_ID"));
    ds->Open();
    dynamic_cast<TNumericField *>(ds->FieldByName(QStringLiteral("PRICE")))
        ->SetDisplayFormat(QStringLiteral("0.00 'руб.'"));
    auto *source = new TDataSource(&t.Owner);
    source->SetDataSet(ds);

    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 120);
    auto *price = new TDBEdit(&form);
    price->SetParent(&form);
    price->SetBounds(10, 10, 150, 24);
    price->SetDataField(QStringLiteral("PRICE"));
    price->SetDataSource(source);
    auto *other = new TEdit(&form);
    other->SetParent(&form);
    other->SetBounds(10, 50, 150, 24);
    form.Show();
    QApplication::setActiveWindow(form.Peer());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Peer(), 30000));
    auto *edit = qobject_cast<QLineEdit *>(price->Peer());
    ASSERT_TRUE(edit);
    other->SetFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("12.00 руб."));

    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("7.5"));
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->hasFocus(); }));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PRICE"))->AsString(), QStringLiteral("7.5"));
    EXPECT_EQ(edit->text(), QStringLiteral("7.50 руб."));
    form.Hide();
}
