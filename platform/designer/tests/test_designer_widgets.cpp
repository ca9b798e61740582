// The designer's widgets driven as a person drives them (offscreen): clicks select, a
// drag moves on the grid, a handle drag sizes, a click with a palette choice places,
// the inspector's rows edit, and the menu designer lists a menu's items.
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vel {
namespace {

QTreeWidgetItem *Row(QWidget *Inspector, const QString &Name)
{
    for (QTreeWidget *tree : Inspector->findChildren<QTreeWidget *>())
        if (const QList<QTreeWidgetItem *> found = tree->findItems(Name, Qt::MatchExactly); !found.isEmpty())
            return found.first();
    return nullptr;
}

TEST(DesignerWidgets, MouseSelectsMovesSizesAndPlacesAndTheInspectorEdits)
{
    RegisterFormsClasses();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    TDialogService::Instance().ClearAsked();
    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    {
        TFormDesigner designer(form);
        auto *button = static_cast<TControl *>(designer.PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(16, 16, 80, 24)));
        auto *edit = static_cast<TControl *>(designer.PlaceComponentOn(TEdit::StaticClass(), nullptr, QRect(160, 16, 80, 24)));
        TDesignerWindows windows(&designer);
        windows.Show();
        QWidget *surface = windows.Surface();

        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(170, 20));
        EXPECT_EQ(designer.Selection(), QList<TComponent *>{edit});
        QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 20));
        EXPECT_EQ(designer.Selection().size(), 2);

        // A click on a selected one keeps the group; a drag then moves the group on the grid.
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(designer.Selection().size(), 2);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(280, 180));  // the form alone
        EXPECT_EQ(designer.Selection(), QList<TComponent *>{form});
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(37, 29));
        EXPECT_EQ(button->BoundsRect().topLeft(), QPoint(32, 24));
        EXPECT_EQ(edit->BoundsRect().topLeft(), QPoint(160, 16));
        // Its bottom-right handle sizes it.
        const QPoint corner(32 + 80 - 1, 24 + 24 - 1);
        QTest::mousePress(surface, Qt::LeftButton, {}, corner);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, corner + QPoint(16, 8));
        EXPECT_EQ(button->BoundsRect().size(), QSize(96, 32));

        // Delete and undo from the keyboard.
        QTest::keyClick(surface, Qt::Key_Delete);
        EXPECT_FALSE(form->FindComponent(QStringLiteral("Button1")));
        QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(form->FindComponent(QStringLiteral("Button1")));

        // A row edited in the inspector sets the property; a refused value is shown.
        designer.Select(form->FindComponent(QStringLiteral("Edit1")));
        QTreeWidgetItem *left = Row(windows.Inspector(), QStringLiteral("Left"));
        ASSERT_TRUE(left);
        left->setText(1, QStringLiteral("40"));
        EXPECT_EQ(static_cast<TControl *>(form->FindComponent(QStringLiteral("Edit1")))->Left(), 40);
        Row(windows.Inspector(), QStringLiteral("Left"))->setText(1, QStringLiteral("forty"));
        EXPECT_EQ(static_cast<TControl *>(form->FindComponent(QStringLiteral("Edit1")))->Left(), 40);
        ASSERT_FALSE(TDialogService::Instance().Asked().isEmpty());
        EXPECT_TRUE(TDialogService::Instance().LastAsked().Request.Text.contains(QStringLiteral("Left")));
        EXPECT_EQ(Row(windows.Inspector(), QStringLiteral("Left"))->text(1), QStringLiteral("40"));

        // The menu designer lists the items and follows the designer's edits.
        auto *menu = static_cast<TMainMenu *>(designer.PlaceComponent(TMainMenu::StaticClass(), QPoint()));
        TMenuItem *file = designer.AddMenuItem(menu, QStringLiteral("&File"));
        designer.AddMenuItem(file, QStringLiteral("&Open"));
        TMenuDesignerWidget menus(&designer, menu);
        auto *tree = menus.findChild<QTreeWidget *>();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("&Open"));
        designer.AddMenuItem(menu, QStringLiteral("&Help"));
        EXPECT_EQ(tree->topLevelItemCount(), 2);
        tree->topLevelItem(1)->setText(0, QStringLiteral("&Справка"));
        EXPECT_EQ(menu->Items()->Items(1)->Caption(), QStringLiteral("&Справка"));
    }
    form->Free();
}

} // namespace
} // namespace vel
