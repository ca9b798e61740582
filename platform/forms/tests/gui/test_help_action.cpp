// The standard help action on a real X display (xvfb-run): a button showing it is greyed
// while the application has no help file, and a click hands the help file to the desktop's
// viewer; when no viewer takes it, a message names the file. Skips when there is no display.
#include "platform/forms/ActnList.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/testing/Answers.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vel;

namespace {

const char *const HelpForm = R"(object HelpForm: TForm
  Left = 100
  Top = 100
  Caption = 'Товары'
  ClientHeight = 80
  ClientWidth = 240
  object HelpButton: TButton
    Left = 10
    Top = 10
    Width = 120
    Height = 25
    Action = HelpOnHelp
  end
  object ActionList1: TActionList
    object HelpOnHelp: THelpOnHelp
      Caption = 'Справка'
    end
  end
end
)";

// Waits in a running event loop, as a program does (actions refresh when the loop goes idle),
// until Done or Ms have passed.
bool LoopUntil(const std::function<bool()> &Done, int Ms = 10000)
{
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Done() || waited.elapsed() > Ms)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    return Done();
}

} // namespace

TEST(HelpAction, GreyedWithoutAHelpFileAndOpensTheOneTheApplicationHas)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open (xdg-utils) is needed to hand a file to a viewer";
    screenshot::EnsureGuiApplication("forms_gui_tests");
    RegisterFormsClasses();
    QTemporaryDir dir;
    const QByteArray keptBrowser = qgetenv("BROWSER");
    const QString keptHelp = Application->HelpFile();
    // The message is a real window a person answers, whatever the test run's default.
    const TDialogService::TMode keptMode = TDialogService::Instance().Mode();
    TDialogService::Instance().SetMode(TDialogService::dmInteractive);
    const auto restore = qScopeGuard([&] {
        qputenv("BROWSER", keptBrowser);
        Application->SetHelpFile(keptHelp);
        TDialogService::Instance().SetMode(keptMode);
    });
    // A viewer of the test's own (xdg-open hands a file to $BROWSER when the desktop names none):
    // it notes the file it was given.
    const QString noted = dir.filePath(QStringLiteral("viewer_got.txt"));
    const QString viewer = dir.filePath(QStringLiteral("viewer.sh"));
    ASSERT_TRUE(onscreen::WriteNotingProgram(viewer, noted));
    qputenv("BROWSER", viewer.toUtf8());
    Application->SetHelpFile(QString());

    auto *form = new TForm(Application);
    BytesToComponent(ObjectTextToBinary(QString::fromUtf8(HelpForm)), form);
    form->Show();
    QWidget *window = form->Peer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    QAbstractButton *help = onscreen::ShownButton(window, QStringLiteral("Справка"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(LoopUntil([&] { return !help->isEnabled(); })) << "help offered with no help file";

    // The application's help file, as a project names it (the folder written the Windows way).
    const QString file = dir.filePath(QStringLiteral("shop.html"));
    {
        QFile page(file);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body>Справка</body></html>");
    }
    Application->SetHelpFile(QDir::toNativeSeparators(file).replace(QLatin1Char('/'), QLatin1Char('\\')));
    ASSERT_TRUE(LoopUntil([&] { return help->isEnabled(); })) << "the help file is not offered";
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(noted); }, 10000)) << "no viewer was given the help";
    QFile got(noted);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()), file);
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a message came although the help opened";

    // No viewer takes it: the message names the file. It is read and answered as it comes up
    // (its loop runs inside the click's).
    qputenv("BROWSER", "false");
    onscreen::TModalAnswer answer(QStringLiteral("OK"));
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.Said.isEmpty(); }, 10000)) << "no message";
    EXPECT_TRUE(answer.Said.contains(file)) << answer.Said.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));

    // An application that shows its help itself: offered without a help file, its handler run.
    Application->SetHelpFile(QString());
    int shown = 0;
    auto *action = dynamic_cast<THelpOnHelp *>(form->FindComponent(QStringLiteral("HelpOnHelp")));
    ASSERT_NE(action, nullptr);
    action->SetOnExecute(TNotifyEvent::FromFunction([&](TObject *) { ++shown; }));
    ASSERT_TRUE(LoopUntil([&] { return help->isEnabled(); })) << "the application's own help is not offered";
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    form->Free();
}
