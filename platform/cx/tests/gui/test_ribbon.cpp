// A main window stored with a ribbon: it reads back from its stream, writes the same stream
// again, and shows its tabs of groups; a click on a group's button runs the item, a click on
// a tab shows that tab's groups, and a bar a group shows is not docked as a tool bar too.
#include "platform/cx/CxRegistration.h"
#include "platform/cx/CxScheduler.h"
#include "platform/cx/DxRibbon.h"
#include "platform/cx/design/CxReg.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/testing/OnScreen.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QLabel>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Takes a ribbon from both ends: one test reads a stored form and works its window with mouse
// clicks, the other builds a form in code through the component editor. Both pass the form through
// its stream and look for group captions as visible labels. The classes are registered before
// anything is read, because the stream names them as text. In this form two bars are named by
// ToolbarName in the tabs' groups and belong to the ribbon; the third, 'Файл', is in no group and
// has to appear as an ordinary tool bar.
const char *const MainText = R"(object MainWindow: TForm
  Left = 100
  Top = 100
  Caption = 'Магазин'
  ClientHeight = 300
  ClientWidth = 640
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object dxRibbon1: TdxRibbon
    Left = 0
    Top = 0
    Width = 640
    Height = 125
    Align = alTop
    TabOrder = 0
    ActiveTab = dxRibbon1Tab1
    BarManager = dxBarManager1
    ColorSchemeName = 'Blue'
    object dxRibbon1Tab1: TdxRibbonTab
      Active = True
      Caption = 'Магазин'
      Groups = <
        item
          ToolbarName = 'Справочники'
        end>
      Index = 0
    end
    object dxRibbon1Tab2: TdxRibbonTab
      Caption = 'Вид'
      Groups = <
        item
          ToolbarName = 'Окна'
        end>
      Index = 1
    end
  end
  object dxBarManager1: TdxBarManager
    Bars = <
      item
        Caption = 'Справочники'
        ItemLinks = <
          item
            Item = dxBarGoods
          end
          item
            Item = dxBarReceipts
          end>
      end
      item
        Caption = 'Окна'
        ItemLinks = <
          item
            Item = dxBarCascade
          end>
      end
      item
        Caption = 'Файл'
        ItemLinks = <
          item
            Item = dxBarExit
          end>
      end>
  end
  object dxBarGoods: TdxBarButton
    Caption = 'Товары'
  end
  object dxBarReceipts: TdxBarButton
    Caption = 'Чеки'
  end
  object dxBarCascade: TdxBarButton
    Caption = 'Каскадом'
  end
  object dxBarExit: TdxBarButton
    Caption = 'Выход'
  end
end
)";

// Only a visible label counts: the group of a tab that is not active may still have its label
// among the children, so null means "not on screen", not "does not exist".
QLabel *GroupCaption(QWidget *Window, const QString &Text)
{
    for (QLabel *l : Window->findChildren<QLabel *>())
        if (l->isVisible() && l->text() == Text)
            return l;
    return nullptr;
}

} // namespace

TEST(Ribbon, AMainWindowStoredWithARibbonShowsItsTabsOfGroups)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("cx_gui_tests");
    RegisterFormsClasses();
    RegisterCxClasses();
    const QByteArray stream = ObjectTextToBinary(QString::fromUtf8(MainText));
    auto *form = new TForm(Application);
    BytesToComponent(stream, form);
    // Compared before the bars are docked and the form is shown, so only what reading set up is
    // written. Both sides go through text, so a difference prints as readable properties.
    EXPECT_EQ(ObjectBinaryToText(ComponentToBytes(form)).toStdString(), ObjectBinaryToText(stream).toStdString());

    int goods = 0;
    auto *button = dynamic_cast<TdxBarButton *>(form->FindComponent(QStringLiteral("dxBarGoods")));
    ASSERT_NE(button, nullptr);
    // The handler holds the counter by reference; the counter is a local that outlives the form
    // freed at the end.
    button->OnClick = TNotifyEvent::FromFunction([&](TObject *) { ++goods; });
    DockBars(form);
    form->Show();
    QWidget *window = form->Peer();
    ASSERT_NE(window, nullptr);
    // Positions and clicks below need a laid out window, so the test stops here if it is not
    // exposed within 30 seconds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));

    QTabBar *tabs = window->findChild<QTabBar *>();
    ASSERT_TRUE(tabs && tabs->isVisible());
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Магазин"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Вид"));
    // The stream's ActiveTab names the first tab, so index 0 comes from the stored value.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_NE(GroupCaption(window, QStringLiteral("Справочники")), nullptr) << "the first tab's group";
    EXPECT_EQ(GroupCaption(window, QStringLiteral("Окна")), nullptr) << "the other tab's group shows too";
    // The bar the ribbon does not show is docked as ever; the ribbon's own are not.
    EXPECT_EQ(onscreen::ToolBarTitles(window).count(QStringLiteral("Файл")), 1);
    // The titles include the bars drawn inside groups: 1 is the group itself, and a copy docked as
    // well would make it 2.
    EXPECT_EQ(onscreen::ToolBarTitles(window).count(QStringLiteral("Справочники")), 1) << "only as the group";
    QToolBar *file = onscreen::ToolBar(window, QStringLiteral("Файл"));
    ASSERT_NE(file, nullptr);
    // Both origins are mapped to the window first, as each widget's own coordinates could not be
    // compared.
    EXPECT_GT(file->mapTo(window, QPoint()).y(), tabs->mapTo(window, QPoint()).y()) << "the ribbon comes first";
    window->grab().save(screenshot::ShotPath(QStringLiteral("ribbon.png")));

    // The button is looked up under its bar's title, so the click lands inside the ribbon's group.
    QToolButton *goodsButton = onscreen::ToolButton(window, QStringLiteral("Справочники"), QStringLiteral("Товары"));
    ASSERT_NE(goodsButton, nullptr);
    QTest::mouseClick(goodsButton, Qt::LeftButton);
    EXPECT_EQ(goods, 1);

    // The point is in the tab bar's own coordinates, which is what both tabRect gives and
    // mouseClick takes.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // Lets posted layout and show events run before visibility is checked.
    QTest::qWait(50);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_NE(GroupCaption(window, QStringLiteral("Окна")), nullptr);
    EXPECT_EQ(GroupCaption(window, QStringLiteral("Справочники")), nullptr);
    auto *ribbon = dynamic_cast<TdxRibbon *>(form->FindComponent(QStringLiteral("dxRibbon1")));
    ASSERT_NE(ribbon, nullptr);
    // The click has to reach the component too: ActiveTab is what the stream stores, not the Qt
    // index.
    EXPECT_EQ(ribbon->ActiveTab(), form->FindComponent(QStringLiteral("dxRibbon1Tab2")));
    form->Free();
}

// The designer offers the ribbon beside the bars and the scheduler control beside its
// storages; a new ribbon's first verb gives it a tab with a group for each bar of the form's
// bar manager, which the form then shows.
TEST(Ribbon, TheDesignerOffersItAndItsFirstVerbGivesItATab)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("cx_gui_tests");
    RegisterFormsClasses();
    RegisterCxClasses();
    CxReg::Start();
    // Runs on each way out, an ASSERT's early return included, so the design registrations do not
    // stay for the tests that follow.
    const auto stop = qScopeGuard([] { CxReg::Stop(); });
    EXPECT_EQ(PalettePageOf(TdxRibbon::StaticClass()), PalettePageOf(TdxBarManager::StaticClass()));
    EXPECT_EQ(PalettePageOf(TcxScheduler::StaticClass()), PalettePageOf(TcxSchedulerStorage::StaticClass()));
    // Two empty page names would also be equal; this makes the comparison above mean something.
    EXPECT_FALSE(PalettePageOf(TcxScheduler::StaticClass()).isEmpty());

    auto *form = new TForm(Application);
    auto *manager = new TdxBarManager(form);
    manager->SetName(QStringLiteral("dxBarManager1"));
    // One bar, so the tab made by the verb must hold exactly one group, named after it.
    manager->AddBar(QStringLiteral("Справочники"));
    auto *ribbon = new TdxRibbon(form);
    ribbon->SetName(QStringLiteral("dxRibbon1"));
    ribbon->SetParent(form);
    std::unique_ptr<TComponentEditor> editor = CreateComponentEditor(ribbon);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Verbs(), QStringList{QStringLiteral("Добавить &вкладку")});
    // No verb is run by index here: Edit alone has to carry out the first one. The ribbon was
    // given no bar manager either, so the verb must find the form's own.
    editor->Edit();
    ASSERT_EQ(ribbon->TabCount(), 1);
    EXPECT_EQ(ribbon->BarManager(), manager);
    // The new tab's name is built from the ribbon's: dxRibbon1 gives dxRibbon1Tab1.
    EXPECT_EQ(ribbon->Tabs(0)->Name(), QStringLiteral("dxRibbon1Tab1"));
    ASSERT_EQ(ribbon->Tabs(0)->Groups()->Count(), 1);
    EXPECT_EQ(ribbon->Tabs(0)->Group(0)->ToolbarName(), QStringLiteral("Справочники"));
    // The designed form's stream holds the tab inside the ribbon, and reads back.
    const QByteArray stream = ComponentToBytes(form);
    EXPECT_TRUE(ObjectBinaryToText(stream).contains(QStringLiteral("object dxRibbon1Tab1: TdxRibbonTab")));
    // A second form can hold the same component names, since FindComponent looks among one owner's
    // components.
    auto *again = new TForm(Application);
    BytesToComponent(stream, again);
    auto *read = dynamic_cast<TdxRibbon *>(again->FindComponent(QStringLiteral("dxRibbon1")));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->TabCount(), 1);
    // DockBars is not called for this form: the ribbon shows its groups without it.
    again->Show();
    ASSERT_NE(again->Peer(), nullptr);
    EXPECT_NE(GroupCaption(again->Peer(), QStringLiteral("Справочники")), nullptr);
    again->Free();
    form->Free();
}
