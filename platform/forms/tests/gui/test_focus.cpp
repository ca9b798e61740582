// The keyboard focus on a real X display (xvfb-run): what a person types goes into the form's
// ActiveControl, whether a stream, the code before showing or the code afterwards chose it.
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;

namespace {

const char *const TwoEdits = R"(object FocusForm: TForm
  Left = 100
  Top = 100
  Caption = 'Focus'
  ClientHeight = 120
  ClientWidth = 240
  ActiveControl = Second
  object First: TEdit
    Left = 10
    Top = 10
    Width = 200
    Height = 24
    TabOrder = 0
  end
  object Second: TEdit
    Left = 10
    Top = 50
    Width = 200
    Height = 24
    TabOrder = 1
  end
end
)";

TForm *ReadForm()
{
    auto *form = new TForm(Application);
    BytesToComponent(ObjectTextToBinary(QString::fromLatin1(TwoEdits)), form);
    return form;
}

// Types into whatever widget has the keyboard focus, as a keyboard does.
void TypeAtFocus(const QString &Text)
{
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing has the keyboard focus";
    QTest::keyClicks(focused, Text);
}

} // namespace

TEST(Focus, TypedTextGoesIntoTheActiveControl)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("forms_gui_tests");
    RegisterFormsClasses();
    enum When { FromStream, BeforeShow, AfterShow };
    for (When when : {FromStream, BeforeShow, AfterShow}) {
        SCOPED_TRACE(int(when));
        TForm *form = ReadForm();
        auto *first = static_cast<TEdit *>(form->FindComponent("First"));
        auto *second = static_cast<TEdit *>(form->FindComponent("Second"));
        TEdit *target = when == FromStream ? second : first;
        if (when == BeforeShow)
            form->SetActiveControl(first);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Peer(), 30000));
        if (when == AfterShow) {
            form->SetActiveControl(second);
            target = second;
            QApplication::processEvents();
        }
        TypeAtFocus("secret");
        EXPECT_EQ(target->Text(), "secret");
        EXPECT_EQ((target == first ? second : first)->Text(), "");
        EXPECT_EQ(form->ActiveControl(), target);
        form->Free();
    }
}
