// On a real X display: a program a debugger resumes comes back in front of the other
// windows, its main window active again.
#include "engine/debug/Dcdscript.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/testing/Screenshot.h"
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(DebuggedApplication, ComesToTheFrontAfterAResume)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    // A window manager decides who is in front, as on a person's desktop.
    const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (wm.isEmpty())
        GTEST_SKIP() << "openbox is not installed";
    screenshot::EnsureGuiApplication("engine_debug_gui_tests");
    QProcess openbox;
    openbox.start(wm, {});
    ASSERT_TRUE(openbox.waitForStarted());
    QTest::qWait(500);

    auto *form = new TForm(Application);
    form->SetCaption(QStringLiteral("Продажа"));
    Application->SetMainForm(form);
    Application->SetTitle(QStringLiteral("Касса"));
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Peer(), 30000));
    EXPECT_EQ(ApplicationNameText(), "Касса, Продажа");

    // The debugger's window takes the front while the program is stopped.
    QWidget debugger;
    debugger.setWindowTitle(QStringLiteral("Отладчик"));
    debugger.resize(400, 300);
    debugger.show();
    debugger.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&debugger, 30000));

    TDSProjectRun program;
    program.ResumeFromBreakPoint(brtContinue);
    EXPECT_TRUE(QTest::qWaitForWindowActive(form->Peer(), 3000));
    EXPECT_EQ(QApplication::activeWindow(), form->Peer());

    Application->SetMainForm(nullptr);
    form->Free();
    openbox.terminate();
    openbox.waitForFinished(3000);
}

} // namespace
} // namespace vel
