// A designed form on a real X display (xvfb-run): the controls appear where
// the stream put them. Skips when there is no display.
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vel;

namespace {

// The probe coordinates in the test are worked out from these numbers, so a change here means a
// change there. Child positions are relative to the parent: GreenPanel at 250,5 inside BluePanel,
// whose top is at 200, starts at 250,205 in the form. The panels have no bevel, so their plain
// colour reaches to the edge.
const char *const DesignedForm = R"(object Form1: TForm
  Left = 600
  Top = 500
  BorderStyle = bsNone
  Caption = 'Screenshot'
  ClientHeight = 240
  ClientWidth = 320
  Color = clWhite
  object RedPanel: TPanel
    Left = 20
    Top = 30
    Width = 100
    Height = 50
    BevelOuter = bvNone
    Color = clRed
    TabOrder = 0
  end
  object BluePanel: TPanel
    Left = 0
    Top = 200
    Width = 320
    Height = 40
    Align = alBottom
    BevelOuter = bvNone
    Color = clBlue
    TabOrder = 1
    object GreenPanel: TPanel
      Left = 250
      Top = 5
      Width = 60
      Height = 30
      BevelOuter = bvNone
      Color = clLime
      TabOrder = 0
    end
  end
  object Button1: TButton
    Left = 150
    Top = 30
    Width = 90
    Height = 25
    Caption = 'OK'
    TabOrder = 2
  end
  object Edit1: TEdit
    Left = 150
    Top = 70
    Width = 120
    Height = 21
    TabOrder = 3
    Text = 'Edit1'
  end
end
)";

// Compares channel by channel and leaves alpha out. A difference of 15 passes and 16 fails, which
// lets slight rendering differences through while red, blue, lime and white stay far apart.
bool Near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 && qAbs(a.blue() - b.blue()) < 16;
}

} // namespace

TEST(FormScreenshot, DesignedFormShowsItsControlsWhereTheStreamPutThem)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("forms_gui_tests");
    RegisterFormsClasses();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);

    auto *form = new TForm(Application);
    BytesToComponent(ObjectTextToBinary(QString::fromLatin1(DesignedForm)), form);
    form->Show();
    QWidget *window = form->Peer();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    // An exposed window may not have painted yet, so the grab repeats until a pixel two in from
    // the red panel's corner at 20,30 reads red.
    const QImage shot = screenshot::GrabWindowUntil(
        window, [](const QImage &Shot) { return Near(Shot.pixelColor(22, 32), Qt::red); }, true);
    const QString file = screenshot::ShotPath(QStringLiteral("forms_screenshot.png"));
    shot.save(file);
    // The probes use form coordinates directly as image pixels, which holds only when the shot is
    // exactly the client area, 320 by 240.
    ASSERT_EQ(shot.size(), QSize(320, 240)) << file.toStdString();

    // The red panel covers x 20 to 119 and y 30 to 79, so 118,78 is just inside its far corner and
    // 18,28 just outside the near one. A panel shifted by a few pixels fails one of the two.
    // Qt::green is pure 0,255,0, the same colour as clLime.
    struct Probe {
        int X, Y;
        QColor Expected;
        const char *What;
    } probes[] = {
        {22, 32, Qt::red, "red panel at its Left/Top"},
        {118, 78, Qt::red, "red panel's far corner"},
        {18, 28, Qt::white, "form colour just outside the red panel"},
        {5, 205, Qt::blue, "bottom-aligned panel"},
        {252, 207, Qt::green, "lime panel inside the blue one (Left 250, Top 5)"},
        {300, 150, Qt::white, "form background"},
    };
    for (const Probe &p : probes)
        EXPECT_TRUE(Near(shot.pixelColor(p.X, p.Y), p.Expected))
            << p.What << ": " << shot.pixelColor(p.X, p.Y).name().toStdString() << " at " << p.X << "," << p.Y
            << " in " << file.toStdString();
    EXPECT_EQ(window->geometry().topLeft(), QPoint(600, 500)) << "the window sits where the stream put it";
    // The button and the edit sit where the stream put them.
    auto *button = dynamic_cast<TButton *>(form->FindComponent(QStringLiteral("Button1")));
    // A child widget's geometry is relative to its parent, so the rectangle is compared with the
    // streamed numbers as they are.
    EXPECT_EQ(button->Peer()->geometry(), QRect(150, 30, 90, 25));
    EXPECT_TRUE(button->Peer()->isVisible());
    DoneApplication();
}
