// What cannot be used looks it: on a real X display (xvfb-run) a disabled button and a tool
// bar command whose action is disabled draw their captions greyed, however dark the font,
// beside enabled ones drawn in the font's colour. Skips when there is no display.
#include "platform/cx/CxRegistration.h"
#include "platform/cx/DxBars.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QAbstractButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vel;

namespace {

const char *const FormText = R"(object DisabledLook: TForm
  Left = 100
  Top = 100
  Caption = 'Чеки'
  ClientHeight = 160
  ClientWidth = 420
  object ButtonOn: TButton
    Left = 20
    Top = 80
    Width = 150
    Height = 25
    Caption = 'Можно нажать'
  end
  object ButtonOff: TButton
    Left = 200
    Top = 80
    Width = 150
    Height = 25
    Caption = 'Нельзя нажать'
    Enabled = False
  end
  object ActionList1: TActionList
    object ActionOn: TAction
      Caption = 'Добавить'
    end
    object ActionOff: TAction
      Caption = 'Изменить'
      Enabled = False
    end
  end
  object dxBarManager1: TdxBarManager
    Bars = <
      item
        Caption = 'Список'
        ItemLinks = <
          item
            Item = dxBarButtonOn
          end
          item
            Item = dxBarButtonOff
          end>
      end>
  end
  object dxBarButtonOn: TdxBarButton
    Action = ActionOn
  end
  object dxBarButtonOff: TdxBarButton
    Action = ActionOff
  end
end
)";

// The darkest grey drawn inside the widget: its caption's ink.
int DarkestIn(const QImage &shot, const QWidget *window, const QWidget *w)
{
    const QRect r(w->mapTo(window, QPoint(0, 0)) * shot.devicePixelRatio(), w->size() * shot.devicePixelRatio());
    int darkest = 255;
    for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
        for (int x = r.left() + 2; x < r.right() - 1; ++x)
            if (shot.rect().contains(x, y))
                darkest = qMin(darkest, qGray(shot.pixel(x, y)));
    return darkest;
}

template <class W> W *Shown(QWidget *window, const QString &text)
{
    for (W *w : window->findChildren<W *>())
        if (w->isVisible() && w->text() == text)
            return w;
    return nullptr;
}

} // namespace

TEST(DisabledLook, DisabledButtonsAndBarCommandsDrawTheirCaptionsGreyed)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("cx_gui_tests");
    RegisterFormsClasses();
    RegisterCxClasses();
    auto *form = new TForm(Application);
    BytesToComponent(ObjectTextToBinary(QString::fromUtf8(FormText)), form);
    // As the project's forms dock their bars.
    DockBars(form);
    form->Show();
    QWidget *window = form->Peer();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    QTest::qWait(100);
    const QImage shot = window->grab().toImage();

    const struct {
        const char *on, *off;
        QWidget *onWidget, *offWidget;
    } pairs[] = {
        {"Можно нажать", "Нельзя нажать", Shown<QAbstractButton>(window, QStringLiteral("Можно нажать")),
         Shown<QAbstractButton>(window, QStringLiteral("Нельзя нажать"))},
        {"Добавить", "Изменить", Shown<QToolButton>(window, QStringLiteral("Добавить")),
         Shown<QToolButton>(window, QStringLiteral("Изменить"))},
    };
    for (const auto &p : pairs) {
        ASSERT_NE(p.onWidget, nullptr) << p.on;
        ASSERT_NE(p.offWidget, nullptr) << p.off;
        const int on = DarkestIn(shot, window, p.onWidget), off = DarkestIn(shot, window, p.offWidget);
        // The font's black against a grey a person tells from it at a glance.
        EXPECT_LT(on, 60) << p.on;
        EXPECT_GT(off, on + 60) << p.off << " is drawn as dark as " << p.on;
    }
    form->Free();
}
