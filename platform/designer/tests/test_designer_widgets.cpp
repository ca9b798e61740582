// The designer's widgets driven as a person drives them (offscreen): clicks select, a
// drag moves on the grid, a handle drag sizes, a click with a palette choice places,
// the inspector's rows edit, and the menu designer lists a menu's items.
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Timer.h"
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vel {
namespace {

QTreeWidgetItem *Row(QWidget *inspector, const QString &name)
{
    for (QTreeWidget *tree : inspector->findChildren<QTreeWidget *>())
        if (const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly); !found.isEmpty())
            return found.first();
    return nullptr;
}

// An empty form of 300 by 200 to design, with no dialog asking anyone.
TForm *NewDesignedForm()
{
    RegisterFormsClasses();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    return form;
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

        // Closing the form's window asks the host; the window stays until the host frees it.
        int closes = 0;
        windows.OnClose = [&closes] { ++closes; };
        windows.FormWindow()->close();
        EXPECT_EQ(closes, 1);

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

        // The form's window reads as the form's own title bar will: its caption, as edited.
        designer.Select(form);
        QTreeWidgetItem *caption = Row(windows.Inspector(), QStringLiteral("Caption"));
        ASSERT_TRUE(caption);
        caption->setText(1, QStringLiteral("Накладная"));
        EXPECT_EQ(windows.FormWindow()->windowTitle(), QStringLiteral("Накладная"));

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

namespace vel {
namespace {

// The form's main menu is drawn as a bar above its client area: a click on a bar item
// opens its list and selects it for the inspector, a click in the list selects that item,
// a double click opens the menu designer on it; the form's controls sit below the bar.
TEST(DesignerWidgets, TheMainMenuIsDrawnOnTheSurfaceAndItsItemsAreClickedToEdit)
{
    TForm *form = NewDesignedForm();
    {
        TFormDesigner designer(form);
        auto *menu = static_cast<TMainMenu *>(designer.PlaceComponent(TMainMenu::StaticClass(), QPoint(200, 150)));
        TMenuItem *file = designer.AddMenuItem(menu, QStringLiteral("&Файл"));
        TMenuItem *open = designer.AddMenuItem(file, QStringLiteral("&Открыть"));
        designer.AddMenuItem(file, QStringLiteral("-"));
        designer.AddMenuItem(menu, QStringLiteral("&Справка"));
        auto *button = static_cast<TControl *>(designer.PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(16, 16, 80, 24)));
        TDesignerWindows windows(&designer);
        windows.Show();
        auto *surface = windows.Surface();

        const QRect fileRect = surface->MenuItemRect(file);
        ASSERT_FALSE(fileRect.isEmpty());
        EXPECT_EQ(fileRect.top(), 0);
        EXPECT_TRUE(surface->MenuItemRect(open).isEmpty());  // its list is closed
        const int bar = fileRect.height();
        EXPECT_EQ(surface->sizeHint().height(), 200 + bar);

        QTest::mouseClick(surface, Qt::LeftButton, {}, fileRect.center());
        EXPECT_EQ(designer.Selection(), QList<TComponent *>{file});
        const QRect openRect = surface->MenuItemRect(open);
        ASSERT_FALSE(openRect.isEmpty());
        EXPECT_GE(openRect.top(), bar);
        surface->grab().save(screenshot::ShotPath(QStringLiteral("designer_menu.png")));
        QTest::mouseClick(surface, Qt::LeftButton, {}, openRect.center());
        EXPECT_EQ(designer.Selection(), QList<TComponent *>{open});
        EXPECT_EQ(Row(windows.Inspector(), QStringLiteral("Caption"))->text(1), QStringLiteral("&Открыть"));

        // Away from the menu the list closes; the form's controls are where they are drawn,
        // below the bar.
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(280, 180 + bar));
        EXPECT_TRUE(surface->MenuItemRect(open).isEmpty());
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20 + bar));
        EXPECT_EQ(designer.Selection(), QList<TComponent *>{button});
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 12 + bar));  // above it: the form
        EXPECT_EQ(designer.Selection(), QList<TComponent *>{form});

        // A double click on a bar item: the menu designer with that item.
        QTest::mouseDClick(surface, Qt::LeftButton, {}, surface->MenuItemRect(file).center());
        auto *menus = surface->findChild<TMenuDesignerWidget *>();
        ASSERT_TRUE(menus);
        EXPECT_TRUE(menus->isVisible());
        EXPECT_EQ(designer.Selection(), QList<TComponent *>{file});
    }
    form->Free();
}

} // namespace
} // namespace vel

namespace vel {
namespace {

// The columns of the image's rows [top, bottom] holding a dark pixel: where a text was drawn.
std::pair<int, int> InkColumns(const QImage &image, int top, int bottom)
{
    int first = image.width(), last = -1;
    for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// A non-visual component at either edge of the form has its whole name shown under its
// icon, inside the form (a timer at the left edge read "imer1").
TEST(DesignerWidgets, ANonVisualComponentAtTheFormsEdgeShowsItsWholeName)
{
    TForm *form = NewDesignedForm();
    {
        TFormDesigner designer(form);
        TComponent *left = designer.PlaceComponent(TTimer::StaticClass(), QPoint(0, 40));
        TComponent *right = designer.PlaceComponent(TTimer::StaticClass(), QPoint(300 - TFormDesigner::IconSize, 120));
        designer.RenameComponent(right, QStringLiteral("RefreshJournalTimer"));
        designer.SetGrid(1000, 1000); // no grid dots among the names
        TDesignerWindows windows(&designer);
        windows.Show();
        auto *surface = windows.Surface();
        const QImage shot = surface->grab().toImage();
        shot.save(screenshot::ShotPath(QStringLiteral("designer_icon_names.png")));
        for (TComponent *c : {left, right}) {
            SCOPED_TRACE(c->Name().toStdString());
            const QRect icon = designer.IconRect(c);
            const int below = icon.bottom() + 1;
            const auto [first, last] = InkColumns(shot, below + 1, below + surface->fontMetrics().height());
            ASSERT_LE(first, last);
            EXPECT_GE(first, 0);
            EXPECT_LT(last, surface->width());
            // Glyphs' side bearings make the ink a little narrower than the advance.
            EXPECT_GE(last - first + 1, surface->fontMetrics().horizontalAdvance(c->Name()) - 4);
        }
    }
    form->Free();
}

} // namespace
} // namespace vel
