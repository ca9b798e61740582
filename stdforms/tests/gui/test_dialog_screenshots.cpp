// The login, new-password, report and event dialogs on a real X display (xvfb-run): each
// window shows its title and texts unclipped and takes the keyboard in the field the dialog's
// rule names. Skips when there is no display.
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/OnScreen.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/settings/SettingsRegistry.h"
#include "stdforms/StdForms.h"
#include "stdforms/UfrmReportDlg.h"
#include "stdforms/frmDBLoginDlg.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;

// Two tests share a pattern: point the machine settings at a temporary directory, make the
// dialogs, show each one, wait until it is active, then read titles, texts and focus from its Qt
// widgets. The first drives four different forms through one table of expectations. The second
// stores a user name in the settings and opens the login dialog twice, so the second opening
// depends on what the first left there. The settings variable must be set before a dialog is made
// and is unset at the end.
TEST(DialogScreenshot, EachDialogShowsItsTextsUnclippedAndTakesTheKeyboard)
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

    // The forms have no owner, so the loop below frees them. All four exist before any is shown
    // because the table needs the widgets of their fields.
    auto *login = new TfrmLoginDlg(nullptr);
    login->SetLang(2);
    auto *password = new TfrmNewPasswordDlg(nullptr);
    password->SetLang(0);
    auto *reports = new TfrmReportDlg(nullptr);
    reports->Ext = QStringLiteral("fr3");
    reports->SetReportFolder(dir.filePath(QStringLiteral("reports")));
    RegisterStdFormClasses();
    // The editor receives a bare pointer to the event, so the storage and the event are locals
    // that outlive the editor's Free in the loop.
    TcxSchedulerStorage storage(nullptr);
    auto event = storage.CreateControlEvent();
    event->Caption = QStringLiteral("Supplier visit");
    event->Start = EncodeDateTime(2026, 6, 1, 10, 0, 0, 0);
    event->Finish = EncodeDateTime(2026, 6, 1, 11, 30, 0, 0);
    auto *editor = new TcxVelSchedulerEventEditorForm(nullptr);
    editor->SetDefault(event.get());
    // Finds a field's Qt widget by component name; a name that is not found gives nullptr, which
    // the table reads as "any of its widgets".
    auto edit = [](TForm *Form, const char *Name) {
        auto *control = dynamic_cast<TWinControl *>(Form->FindComponent(QString::fromLatin1(Name)));
        return control ? control->Peer() : nullptr;
    };
    const struct {
        TForm *Form;
        const char *Title;
        QWidget *Focus;  // nullptr: any of its widgets
    } dialogs[] = {
        {login, "Login", edit(login, "UserNameEDlg")},  // no name remembered: the name comes first
        {password, "Смена пароля", edit(password, "PasswordEDlg")},
        {reports, nullptr, nullptr},
        {editor, nullptr, nullptr},
    };
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.Form->ClassName().toStdString());
        d.Form->Show();
        QWidget *window = d.Form->Peer();
        // Focus can only be judged in an active window, hence the wait of up to 30 seconds before
        // anything is read.
        ASSERT_TRUE(window && QTest::qWaitForWindowActive(window, 30000));
        if (d.Title)
            EXPECT_EQ(window->windowTitle(), QString::fromUtf8(d.Title));
        else
            EXPECT_FALSE(window->windowTitle().isEmpty());
        for (const onscreen::ShownText &t : onscreen::ShownTexts(window))
            EXPECT_FALSE(t.Clipped) << "clipped: " << t.Text.toStdString();
        window->grab().save(screenshot::ShotPath(QStringLiteral("dialog_%1.png").arg(d.Form->ClassName())));
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // An editor may pass the focus to an inner widget, such as a combo box's line edit.
        // isAncestorOf is false for the widget itself, so both cases are tested.
        if (d.Focus)
            EXPECT_TRUE(focused == d.Focus || d.Focus->isAncestorOf(focused));
        else
            EXPECT_TRUE(window->isAncestorOf(focused));
        // Freed before the next form is shown, so that the next one can become active and own the
        // focus widget.
        d.Form->Free();
    }
    qunsetenv("VELMORA_MACHINE_CONFIG");
}

// A name remembered from the last login is shown once, with the users' list filled after it,
// and is remembered unchanged when the dialog closes.
TEST(DialogScreenshot, LoginShowsTheRememberedNameOnceAmongTheUsers)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("stdforms_gui_tests");
    QTemporaryDir dir;
    qputenv("VELMORA_MACHINE_CONFIG", dir.filePath(QStringLiteral("etc")).toUtf8());
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // The true creates the key, as the temporary settings start empty.
        ASSERT_TRUE(reg.OpenKey(LastUserNameKey(), true));
        reg.WriteString(QStringLiteral("LASTUSERNAME"), QStringLiteral("admin"));
    }
    // Nothing rewrites the name between the rounds, so round 1 sees "admin" only if closing the
    // dialog in round 0 kept it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto *login = new TfrmLoginDlg(nullptr);
        login->SetLang(0);
        // As the login routine does: the users come after the dialog is made.
        for (const char *user : {"anna", "admin", "boris"})
            login->UserNameEDlg->Items()->Add(QString::fromLatin1(user));
        login->Show();
        QWidget *window = login->Peer();
        ASSERT_TRUE(window && QTest::qWaitForWindowActive(window, 30000));
        auto *combo = qobject_cast<QComboBox *>(login->UserNameEDlg->Peer());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentText(), QStringLiteral("admin"));
        // "admin" is both remembered and added above; if it were listed twice the count would be
        // 4.
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(QApplication::focusWidget(), login->PasswordEDlg->Peer())
            << "a remembered name: the password comes first";
        login->Free();
    }
    qunsetenv("VELMORA_MACHINE_CONFIG");
}
