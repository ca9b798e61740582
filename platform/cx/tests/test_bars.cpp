// Bars as the main window stores them: bars with links to buttons, a sub item and the
// recent-file list come back from the stream, write back the same, and show as tool bars.
#include "platform/cx/CxRegistration.h"
#include "platform/cx/DxBars.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QMenu>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Reads a form with two bars, a submenu and a recent-file list, checks that it writes back the
// same, then works the objects without showing a window. Links become actions of a QToolBar built
// under a plain host widget, and triggering an action must end in the item's OnClick. The bars
// name items declared further down, so the reader has to resolve those names after the items
// exist. The hidden bar and the hidden Exit link in the submenu are there to be left out.
const char *const MainBars = R"(object MainForm1: TForm
  Left = 0
  Top = 0
  Caption = 'Shop'
  ClientHeight = 300
  ClientWidth = 500
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object dxBarManager1: TdxBarManager
    Bars = <
      item
        Caption = 'Main'
        ItemLinks = <
          item
            Item = dxBarSubFile
          end
          item
            BeginGroup = True
            Item = dxBarExit
          end>
      end
      item
        Caption = 'Windows'
        ItemLinks = <>
        Visible = False
      end>
  end
  object dxBarExit: TdxBarButton
    Caption = 'Exit'
  end
  object dxBarRecent: TdxBarMRUListItem
    Caption = 'Recent'
    MaxItemCount = 2
  end
  object dxBarSubFile: TdxBarSubItem
    Caption = 'File'
    ItemLinks = <
      item
        Item = dxBarRecent
      end
      item
        Item = dxBarExit
        Visible = False
      end>
  end
end
)";

TEST(Bars, MainWindowBarsComeBackFromTheStreamAndShowAsToolBars)
{
    RegisterFormsClasses();
    RegisterCxClasses();
    const QByteArray stream = ObjectTextToBinary(QString::fromLatin1(MainBars));
    auto *form = new TForm(nullptr);
    BytesToComponent(stream, form);
    EXPECT_EQ(ObjectBinaryToText(ComponentToBytes(form)).toStdString(), ObjectBinaryToText(stream).toStdString());

    auto *manager = dynamic_cast<TdxBarManager *>(form->FindComponent(QStringLiteral("dxBarManager1")));
    auto *exit = dynamic_cast<TdxBarButton *>(form->FindComponent(QStringLiteral("dxBarExit")));
    auto *sub = dynamic_cast<TdxBarSubItem *>(form->FindComponent(QStringLiteral("dxBarSubFile")));
    auto *recent = dynamic_cast<TdxBarMRUListItem *>(form->FindComponent(QStringLiteral("dxBarRecent")));
    // All four are dereferenced below, so a failed lookup or cast ends the test here.
    ASSERT_TRUE(manager && exit && sub && recent);
    ASSERT_EQ(manager->BarCount(), 2);
    ASSERT_EQ(manager->Bar(0)->ItemLinks().size(), 2);
    // The link must lead to the very object read from the stream, so pointers are compared, not
    // captions.
    EXPECT_EQ(manager->Bar(0)->ItemLinks()[0], sub);
    EXPECT_EQ(sub->ItemLinks()->Items(0)->Item(), recent);

    // The recent-file list: the latest first, no doubles, at most MaxItemCount.
    recent->AddItem(QStringLiteral("/srv/a.vapp"));
    recent->AddItem(QStringLiteral("/srv/b.vapp"));
    // The same file in another case replaces the old entry and moves to the front: b, a becomes A,
    // b. Adding c then gives c, A, b, and the limit of 2 drops b.
    recent->AddItem(QStringLiteral("/SRV/A.vapp"));
    recent->AddItem(QStringLiteral("/srv/c.vapp"));
    ASSERT_EQ(recent->Items()->Count(), 2);
    EXPECT_EQ(recent->Items()->Strings(0), QStringLiteral("/srv/c.vapp"));
    EXPECT_EQ(recent->Items()->Strings(1), QStringLiteral("/SRV/A.vapp"));
    int clicked = -1;
    // The handler asks the list which entry was clicked, so ItemIndex must be set before OnClick
    // runs.
    recent->OnClick = TNotifyEvent::FromFunction([&](TObject *) { clicked = recent->ItemIndex(); });
    recent->ClickItem(1);
    EXPECT_EQ(clicked, 1);

    int exits = 0;
    exit->OnClick = TNotifyEvent::FromFunction([&](TObject *) { ++exits; });
    QWidget host;
    QToolBar *bar = manager->CreateToolBar(0, &host);
    const QList<QAction *> actions = bar->actions();
    // Two links give three actions because BeginGroup on the second puts a separator before it.
    ASSERT_EQ(actions.size(), 3); // File, a separator, Exit
    EXPECT_EQ(actions[0]->text(), QStringLiteral("File"));
    ASSERT_NE(actions[0]->menu(), nullptr);
    EXPECT_EQ(actions[0]->menu()->actions().size(), 1); // the hidden Exit link is left out
    EXPECT_TRUE(actions[1]->isSeparator());
    actions[2]->trigger();
    EXPECT_EQ(exits, 1);
    // The host is never shown, so isVisible would be false for an ordinary bar as well;
    // isVisibleTo tells whether the bar would show along with its host.
    EXPECT_FALSE(manager->CreateToolBar(1, &host)->isVisibleTo(&host));
    form->Free();
}

} // namespace
