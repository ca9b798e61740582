// The designer's windows on a real X display (xvfb-run): the form with a selection's
// handles, the object inspector showing the selected button and the component palette.
// Saves designer_screenshot.png in the build folder. Skips when there is no display.
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Timer.h"
#include "platform/forms/testing/Screenshot.h"
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vel;

// Two tests build a form through TFormDesigner, show it with TDesignerWindows and check the pixels
// of the grabbed surface. The first also reads the inspector's trees and the palette's page count;
// the second looks for a label's caption in red ink. In both, the designer and its windows live in
// an inner block that closes before the form is freed, since they work on that form. Dialogs are
// set headless beforehand, so no question can hold up a run.
TEST(DesignerScreenshot, FormWithASelectionTheInspectorAndThePalette)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("designer_gui_tests");
    RegisterFormsClasses();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    {
        // What is registered while the scope lives belongs to the named package, so the one call
        // at the end of the test withdraws both pages.
        TDesignPackageScope scope(QStringLiteral("ScreenshotTest"));
        RegisterComponents(QStringLiteral("Standard"), {TLabel::StaticClass(), TButton::StaticClass(),
                                                        TEdit::StaticClass(), TPanel::StaticClass()});
        RegisterComponents(QStringLiteral("System"), {TTimer::StaticClass()});
    }

    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    form->SetClientWidth(360);
    form->SetClientHeight(220);
    {
        TFormDesigner designer(form);
        auto *panel = designer.PlaceComponentOn(TPanel::StaticClass(), nullptr, QRect(16, 16, 200, 120));
        auto *button = static_cast<TControl *>(
            designer.PlaceComponentOn(TButton::StaticClass(), static_cast<TWinControl *>(panel), QRect(24, 24, 96, 32)));
        auto *edit = designer.PlaceComponentOn(TEdit::StaticClass(), nullptr, QRect(232, 16, 112, 24));
        designer.PlaceComponent(TTimer::StaticClass(), QPoint(240, 160));
        // Two classes are selected on purpose: the inspector then has to cut its rows down to what
        // a button and an edit share.
        designer.SetSelection({button, edit});
        TDesignerWindows windows(&designer);
        windows.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.FormWindow(), 30000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.Inspector(), 30000));
        // Exposed means only that the windows are on the screen; events still queued are handled
        // before anything is grabbed.
        QCoreApplication::processEvents();

        const QImage shot = windows.Grab();
        const QString file = screenshot::ShotPath(QStringLiteral("designer_screenshot.png"));
        shot.save(file);

        // The surface itself: grey handles (two selected) at the button's corners, on the panel.
        const QImage surface = windows.Surface()->grab().toImage();
        const QPoint corner = designer.RootPos(button);
        // RootPos adds up the parents' offsets: the panel at (16, 16) plus the button at (24, 24)
        // inside it gives (40, 40) on the form.
        EXPECT_EQ(corner, QPoint(40, 40));
        EXPECT_EQ(surface.pixelColor(corner.x() - 1, corner.y() - 1), QColor(Qt::gray)) << file.toStdString();
        // The point (80, 48) is inside the button's face, away from its corner, so grey there
        // would mean more than the handles was painted.
        EXPECT_NE(surface.pixelColor(corner.x() + 40, corner.y() + 8), QColor(Qt::gray));
        // The inspector lists the common properties of the two.
        const QList<QTreeWidget *> pages = windows.Inspector()->findChildren<QTreeWidget *>();
        // Properties and events may stand in different trees, so a name counts as listed when one
        // of the trees holds it exactly.
        const auto listed = [&](const char *name) {
            for (QTreeWidget *page : pages)
                if (!page->findItems(QString::fromLatin1(name), Qt::MatchExactly).isEmpty())
                    return true;
            return false;
        };
        EXPECT_TRUE(listed("Left"));
        EXPECT_TRUE(listed("OnEnter"));
        EXPECT_FALSE(listed("Name"));
        // One tab for each page registered above, Standard and System.
        EXPECT_EQ(windows.Palette()->count(), 2);
        EXPECT_GT(shot.width(), windows.Inspector()->width());
    }
    form->Free();
    UnregisterDesignPackage(QStringLiteral("ScreenshotTest"));
}

// The form's preview draws texts as the form will: in each control's font colour, a label's
// where its alignment puts it.
TEST(DesignerScreenshot, TextsAreDrawnInTheirFontsColour)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("designer_gui_tests");
    RegisterFormsClasses();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    form->SetClientWidth(300);
    form->SetClientHeight(120);
    {
        TFormDesigner designer(form);
        auto *label =
            static_cast<TLabel *>(designer.PlaceComponentOn(TLabel::StaticClass(), nullptr, QRect(16, 16, 260, 40)));
        // Auto-size goes off before the bounds are set again; a label shrunk to its caption would
        // have no empty left part to check.
        label->SetAutoSize(false);
        label->SetBounds(16, 16, 260, 40);
        label->SetCaption(QStringLiteral("ЖЖЖЖ"));
        label->Font()->SetSize(20);
        label->Font()->SetColor(clRed);
        label->SetAlignment(taRightJustify);
        TDesignerWindows windows(&designer);
        windows.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.FormWindow(), 30000));
        QCoreApplication::processEvents();
        const QImage surface = windows.Surface()->grab().toImage();
        const QPoint at = designer.RootPos(label);
        int red = 0, leftInk = 0;
        for (int y = at.y(); y < at.y() + 40; ++y)
            for (int x = at.x(); x < at.x() + 260; ++x) {
                const QColor c = surface.pixelColor(x, y);
                // Smoothed glyph edges blend red with the background, so only pixels near pure red
                // are counted as ink.
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80) {
                    ++red;
                    // The comparison adds 1 for ink in the label's first 100 columns, x from 16 to
                    // 115, which right-justified text must leave empty.
                    leftInk += x < at.x() + 100;
                }
            }
        // A low bound, not an exact count, because the glyphs' shapes depend on the fonts
        // installed.
        EXPECT_GT(red, 20) << "the caption is not drawn in its font's colour";
        EXPECT_EQ(leftInk, 0) << "a right-justified caption stands at the right";
    }
    form->Free();
}
