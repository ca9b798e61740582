// The login, new-password and report dialogs on a real X display (xvfb-run): each window is
// drawn with its texts. Skips when there is no display.
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/Screenshot.h"
#include "stdforms/StdForms.h"
#include "stdforms/UfrmReportDlg.h"
#include "stdforms/frmDBLoginDlg.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Colours and dark pixels of the shown window, once it has drawn (or after five seconds).
std::pair<int, int> DrawnWindow(TForm *Form)
{
    QWidget *window = Form->Peer();
    if (!window || !QTest::qWaitForWindowExposed(window))
        return {0, 0};
    return screenshot::ColoursAndInk(screenshot::GrabWindowUntil(window, [](const QImage &Shot) {
        const auto drawn = screenshot::ColoursAndInk(Shot);
        return drawn.first >= 4 && drawn.second >= 20;
    }));
}

} // namespace

TEST(DialogScreenshot, EachDialogIsDrawn)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("stdforms_gui_tests");
    QTemporaryDir dir;
    qputenv("VELMORA_MACHINE_CONFIG", dir.filePath(QStringLiteral("etc")).toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("reports/Sales")));
    QFile f(dir.filePath(QStringLiteral("reports/Sales/month.fr3")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("report");
    f.close();

    auto *login = new TfrmLoginDlg(nullptr);
    login->SetLang(2);
    auto *password = new TfrmNewPasswordDlg(nullptr);
    password->SetLang(0);
    auto *reports = new TfrmReportDlg(nullptr);
    reports->Ext = QStringLiteral("fr3");
    reports->SetReportFolder(dir.filePath(QStringLiteral("reports")));
    RegisterStdFormClasses();
    TcxSchedulerStorage storage(nullptr);
    auto event = storage.CreateControlEvent();
    event->Caption = QStringLiteral("Supplier visit");
    event->Start = EncodeDateTime(2026, 6, 1, 10, 0, 0, 0);
    event->Finish = EncodeDateTime(2026, 6, 1, 11, 30, 0, 0);
    auto *editor = new TcxVelSchedulerEventEditorForm(nullptr);
    editor->SetDefault(event.get());
    for (TForm *form : std::initializer_list<TForm *>{login, password, reports, editor}) {
        form->Show();
        const auto seen = DrawnWindow(form);
        EXPECT_GE(seen.first, 4) << form->ClassName().toStdString();
        EXPECT_GE(seen.second, 20) << form->ClassName().toStdString();
        form->Free();
    }
    qunsetenv("VELMORA_MACHINE_CONFIG");
}
