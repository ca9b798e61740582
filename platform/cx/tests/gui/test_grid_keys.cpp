// The keys of a grid view on a real X display (xvfb-run), outside a cell editor: Ins inserts a
// record where the view allows inserting, Ctrl+Del deletes the focused one after asking where
// it allows deleting, Enter edits the cell, Esc cancels an insert, then closes a cell editor,
// then presses the form's Cancel button. Dialogs are headless: what was asked is recorded.
#include "../GridFormFixture.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxTexts.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/testing/Screenshot.h"
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::cxtest;

TEST(GridKeys, InsCtrlDelEnterAndEscOnTheFocusedRecord)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("cx_gui_tests");
    RegisterAll();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    cxSetUserLanguage(TcxLanguage::Russian);
    dbtest::PrepareEmbeddedFirebird();
    dbtest::TTestDatabase t(QStringLiteral("UTF8"));
    CreateGoods(t, 3);

    auto *form = new TForm(Application);
    BytesToComponent(FormStream(t.Name()), form);
    auto *cancel = new TButton(form);
    cancel->SetParent(form);
    cancel->SetCaption(QStringLiteral("Отмена"));
    cancel->SetCancel(true);
    int cancelled = 0;
    cancel->OnClick = TNotifyEvent::FromFunction([&](TObject *) { ++cancelled; });
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Peer(), 30000));
    auto *view = dynamic_cast<TcxGridDBBandedTableView *>(form->FindComponent(QStringLiteral("GridList")));
    QTableView *table = view->TableSite();
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    table->setCurrentIndex(table->model()->index(0, 1));
    ASSERT_EQ(table->model()->rowCount(), 3);

    TDialogService::Instance().ClearAsked();
    QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, QStringLiteral("Удалить запись?"));
    EXPECT_EQ(table->model()->rowCount(), 2) << "the answer was Yes";
    view->OptionsData()->SetDeleting(false);
    QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(TDialogService::Instance().Asked().size(), 1) << "a view that allows no deleting asks nothing";
    EXPECT_EQ(table->model()->rowCount(), 2);

    QTest::keyClick(table, Qt::Key_Insert);
    EXPECT_EQ(table->model()->rowCount(), 3) << "a new record";
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_EQ(table->model()->rowCount(), 2) << "Esc drops it";
    EXPECT_EQ(cancelled, 0);

    table->setCurrentIndex(table->model()->index(0, 1));
    QTest::keyClick(table, Qt::Key_Return);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor && table->isAncestorOf(editor)) << "Enter edits the cell";
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(qobject_cast<QLineEdit *>(QApplication::focusWidget())) << "Esc closes the cell editor";
    EXPECT_EQ(cancelled, 0);
    QTRY_VERIFY(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1) << "then Esc is the form's: its Cancel button";
    form->Free();
    cxRestoreUserLanguage();
}
