// Actions' shortcuts on a real X display (xvfb-run): a key pressed in a form runs the action of
// that form with the shortcut, else the main form's, before the focused control sees the key;
// a disabled or hidden action leaves the key to the control.
#include "platform/forms/ActnList.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Ctrl+A is the edit's own select-all: taken by an action, the edit never selects.
const char *const EditWithActions = R"(object %1: TForm
  Left = %2
  Top = 100
  Caption = '%1'
  ClientHeight = 80
  ClientWidth = 240
  ActiveControl = Edit
  object Edit: TEdit
    Left = 10
    Top = 10
    Width = 200
    Height = 24
    Text = 'some text'
  end
  object Actions: TActionList
    object SelectAll: TAction
      Caption = 'Select'
      ShortCut = 16449
    end
    object Refresh: TAction
      Caption = 'Refresh'
      ShortCut = 116
    end
  end
end
)";

TForm *ReadForm(const QString &Name, int Left)
{
    auto *form = new TForm(Application);
    BytesToComponent(ObjectTextToBinary(QString::fromLatin1(EditWithActions).arg(Name).arg(Left)), form);
    return form;
}

struct Counted {
    int Ran = 0;
};

TAction *Counting(TForm *Form, const char *Name, Counted &Count)
{
    auto *action = static_cast<TAction *>(Form->FindComponent(QString::fromLatin1(Name)));
    action->OnExecute = TNotifyEvent::FromFunction([&Count](TObject *) { ++Count.Ran; });
    return action;
}

} // namespace

TEST(ShortCuts, AKeyRunsTheFormsActionThenTheMainFormsBeforeTheFocusedControl)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("forms_gui_tests");
    RegisterFormsClasses();
    TForm *main = ReadForm(QStringLiteral("MainWindow"), 40);
    TForm *child = ReadForm(QStringLiteral("ChildWindow"), 400);
    Application->SetMainForm(main);
    Counted mainSelect, mainRefresh, childSelect;
    Counting(main, "SelectAll", mainSelect);
    Counting(main, "Refresh", mainRefresh);
    TAction *select = Counting(child, "SelectAll", childSelect);
    // The child has a Refresh action of its own, with no handler and hidden: F5 goes on to the main form.
    static_cast<TAction *>(child->FindComponent("Refresh"))->SetVisible(false);
    auto *edit = static_cast<TEdit *>(child->FindComponent("Edit"));
    int editKeys = 0;
    edit->OnKeyDown = TKeyEvent::FromFunction([&](TObject *, Word &Key, TShiftState) { editKeys += Key == 'A'; });
    main->Show();
    child->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(child->Peer(), 30000));
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(box && box->window() == child->Peer()) << "the child's edit has the focus";

    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(childSelect.Ran, 1) << "the form's own action first";
    EXPECT_EQ(mainSelect.Ran, 0);
    EXPECT_FALSE(box->hasSelectedText()) << "the edit saw the key the action took";
    EXPECT_EQ(editKeys, 0);

    QTest::keyClick(box, Qt::Key_F5);
    EXPECT_EQ(mainRefresh.Ran, 1) << "no action of the form has it: the main form's";

    // Disabled, the child's action leaves the key to the main form's; with none enabled the edit has it.
    select->SetEnabled(false);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(childSelect.Ran, 1);
    EXPECT_EQ(mainSelect.Ran, 1);
    static_cast<TAction *>(main->FindComponent("SelectAll"))->SetEnabled(false);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(mainSelect.Ran, 1);
    EXPECT_TRUE(box->hasSelectedText()) << "a key no action takes is the edit's";
    EXPECT_EQ(editKeys, 1);
    EXPECT_EQ(box->window(), child->Peer());

    child->Free();
    Application->SetMainForm(nullptr);
    main->Free();
}
