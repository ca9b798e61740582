// The running main form of a project on a real display: a screenshot that is not blank.
#include "engine/pascal/DelphiRunner.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/testing/Screenshot.h"
#include "project/model/KRItems.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace vel;

namespace {

using screenshot::ColouredPixels;

// The button's caption is set only by the script, so finding it on the reopened form shows that
// the project was stored, loaded and run.
TEST(RunScreenshot, TheRunningMainFormShowsItsControls)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("project_model_gui_tests");
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    RegisterDelphiRunner();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRootItem *root = CreateNewProject(ITEMID_MAINFORM, dir.filePath("shop.vapp"), "DelphiScript", "MainForm",
                                       "Магазин");
    auto *form = dynamic_cast<TCustomForm *>(root->VCLObject());
    ASSERT_NE(form, nullptr);
    form->SetBounds(100, 100, 360, 220);
    auto *button = static_cast<TButton *>(TButton::StaticClass()->CreateComponent(form));
    // The script and the search at the end both find the button by this name.
    button->SetName("Pay");
    button->SetParent(form);
    button->SetBounds(20, 60, 140, 40);
    root->Designer()->SetScriptText("begin\r\n  Pay.Caption := 'Оплатить';\r\nend.");
    // The component was changed directly, with no designer to mark the item.
    root->SetModified(true);
    ASSERT_EQ(root->Save(), S_OK);
    // Frees root, form and button; root and form are fetched again below.
    CloseProjects();

    root = LoadProject(dir.filePath("shop.vapp"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Run(), 0);
    form = dynamic_cast<TCustomForm *>(root->VCLObject());
    ASSERT_NE(form, nullptr);
    QWidget *window = form->Peer();
    ASSERT_NE(window, nullptr);
    // An exposed window need not have painted its controls yet, so the grab after this repeats
    // until 50 coloured pixels are there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    const QImage shot = screenshot::GrabWindowUntil(
        window, [](const QImage &Shot) { return ColouredPixels(Shot) >= 50; }, true);
    // The picture is written before the checks, so a failed run leaves it to look at.
    const QString file = screenshot::ShotPath("run_main_form.png");
    shot.save(file);
    EXPECT_FALSE(shot.isNull());
    EXPECT_GE(ColouredPixels(shot), 50) << "the shot shows more than one colour: " << file.toStdString();
    EXPECT_EQ(static_cast<TButton *>(form->FindComponent("Pay"))->Caption(), "Оплатить");
    CloseProjects();
}

} // namespace
