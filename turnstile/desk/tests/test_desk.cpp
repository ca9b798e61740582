// The desk window on an embedded pass database with a simulated controller: the panel
// from the database, status texts and pictures, hand-opening, the message pane, the
// controller list and the settings page.
#include "turnstile/app/tests/PassRig.h"
#include "turnstile/desk/UAppTestForm.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTreeWidget>

using namespace vel;
using namespace vel::test;

namespace {

// Adds the desk window to the pass rig and replaces its questions and notices with recorders, so
// that no dialog waits for a person. Tests set answer for the next question and read asked and
// told afterwards.
struct DeskRig : PassRig {
    std::unique_ptr<TAppTestForm> form;
    QStringList asked, told;
    bool answer = true;

    DeskRig()
    {
        dm.reset(); // the form makes its own data module
        // The window gets the rig's clock, so its timers move only when a test advances it.
        form = std::make_unique<TAppTestForm>(ProgramPath(), &clock);
        form->Ask = [this](const QString &q) { asked << q; return answer; };
        form->Inform = [this](const QString &t) { told << t; };
    }
    // One "address|state" string for each top-level entry, in list order, so that a single
    // comparison covers the whole list.
    QStringList Entries() const
    {
        QStringList list;
        for (int i = 0; i < form->ControllerList->topLevelItemCount(); ++i)
            list << form->ControllerList->topLevelItem(i)->text(0) + u'|' + form->ControllerList->topLevelItem(i)->text(1);
        return list;
    }
};

} // namespace

TEST(TurnstileDesk, StartBuildsThePanelAndFollowsTheGates)
{
    DeskRig rig;
    // A second row with a gate A and no gate B, which is why its second button is expected to be
    // disabled below.
    rig.db.Execute({"INSERT INTO TURNSTYLES (IDKEY, TEXT, GATEA, IPADRESS) VALUES (2, 'Склад', '002A', '0.0.0.0')"});
    rig.form->StartClick();
    ASSERT_EQ(rig.form->Pages->currentIndex(), 1) << ReadAll(rig.form->DM().ErrorLogFile()).toStdString();
    EXPECT_FALSE(rig.form->StartButton->isEnabled());
    EXPECT_TRUE(rig.form->StopButton->isEnabled());
    TTurnStyler &panel = rig.form->TurnStyler();
    ASSERT_EQ(panel.Count(), 2);
    EXPECT_EQ(panel.Items(0)->IP(), "127.0.0.1");
    EXPECT_FALSE(panel.Items(1)->ButtonB->Enabled());

    rig.form->CheckStatus("COME", "0.0.0.0", "001A", "OPEN");
    EXPECT_EQ(rig.Entries(), QStringList{"0.0.0.0:001A|Открыто"});
    EXPECT_EQ(panel.Items(0)->StateIndex(), 0);
    EXPECT_EQ(panel.Items(0)->CaptionPanel->Caption(), "Главный [Открыто...]");
    // 001B is gate B of the same row, so the first row changes again and no other does.
    rig.form->CheckStatus("COME", "0.0.0.0", "001B", "PROGRESS");
    EXPECT_EQ(panel.Items(0)->StateIndex(), 2);
    // A device no row has is said on the message pane.
    rig.form->CheckStatus("PING", "0.0.0.0", "009A", "PING");
    EXPECT_TRUE(rig.form->MessagePane->toPlainText().contains("\tPINGНе найдено Device 009A"));

    // A gate button opens the gate by hand through the driver.
    rig.form->DM().TurnStylerDeviceD241.p_hw_ProtocolIn("$0.0.0.0:001BRQ-1-1-1-1-100");
    // The command goes out to the simulated controller, so it is waited for and not expected as
    // soon as the call returns.
    ASSERT_TRUE(sim::WaitUntil([&] { return rig.controller.Count("001B", "GO") == 1; }));

    rig.form->show();
    // Put in by the test itself and not by a controller; nothing after the picture reads the list.
    rig.form->ControllerList->addTopLevelItem(new QTreeWidgetItem({"0.0.0.0:002A", "Живой"}));
    const QString shot = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + "/vilsrv-desk.png";
    EXPECT_TRUE(rig.form->grab().save(shot));

    rig.form->StopClick();
    EXPECT_TRUE(rig.form->StartButton->isEnabled());
    EXPECT_FALSE(rig.form->DM().BellDatabase->Connected());
}

TEST(TurnstileDesk, ControllerListAndMessagePane)
{
    DeskRig rig;
    rig.form->ConnectorLog("IP192.168.0.10");
    rig.form->ConnectorLog("IP192.168.0.1");
    rig.form->ConnectorLog("not an address");
    EXPECT_EQ(rig.Entries(), QStringList{"192.168.0.10|В сети"});
    for (int i = 1; i <= 201; ++i)
        rig.form->Display(QString::number(i));
    // 201 lines still stand untrimmed. The next one cuts the pane to the 50 newest and goes on
    // top, which makes 51 blocks from 202 down to 152.
    EXPECT_EQ(rig.form->MessagePane->document()->blockCount(), 201);
    rig.form->Display("202");
    QTextDocument *doc = rig.form->MessagePane->document();
    EXPECT_EQ(doc->blockCount(), 51);
    EXPECT_EQ(doc->firstBlock().text(), "202");
    EXPECT_EQ(doc->lastBlock().text(), "152");
}

TEST(TurnstileDesk, SettingsPageRoundTrip)
{
    DeskRig rig;
    WriteIni(rig.form->DM().SettingFile(), "[Database Setting]\nDataBase=/d/pass.fdb\nPassword=sec ret\n"
                                            "[Device Setting]\nTimeOut=9\nServerType=2\nRFIDConvert=3\n");
    // The window was built before this file was written, so the page is filled from it by hand.
    rig.form->SettingToControls(TAppSetting::Load(rig.form->DM().SettingFile()));
    EXPECT_EQ(rig.form->Database->text(), "/d/pass.fdb");
    EXPECT_EQ(rig.form->Convert->currentIndex(), 3);
    // With "no" as the answer, saving must leave the file alone even though the page has changed.
    rig.answer = false;
    rig.form->Server->setText("gates");
    rig.form->SaveClick();
    EXPECT_FALSE(ReadAll(rig.form->DM().SettingFile()).contains("gates"));
    rig.answer = true;
    rig.form->Protocol->setCurrentIndex(3);
    rig.form->UseScreen->setChecked(true);
    rig.form->SaveClick();
    EXPECT_EQ(rig.told.last(), "Сохранено!");
    const TAppSetting s = TAppSetting::Load(rig.form->DM().SettingFile());
    EXPECT_EQ(s.Server, "gates");
    EXPECT_EQ(s.Protocol, 3);
    EXPECT_TRUE(s.Screen);
    EXPECT_EQ(s.Password, "sec ret");
    // The page has no control for the timeout, so saving must carry over the value the file had.
    EXPECT_EQ(s.TimeOut, 9);
    // With a server named, the database name becomes "server:path".
    EXPECT_EQ(s.DatabaseName(), "gates:/d/pass.fdb");
}

// Every list on the settings page says what it chooses; the port list offers this machine's
// serial devices; fields that do not apply to the choice made are off.
TEST(TurnstileDesk, SettingsPageControlsAreLabelledAndApply)
{
    DeskRig rig;
    const auto forms = rig.form->findChildren<QFormLayout *>();
    for (QComboBox *c : rig.form->findChildren<QComboBox *>()) {
        // labelForField gives null for a field that is not in that layout, so one layout that
        // knows the list is enough.
        const bool labelled = std::any_of(forms.begin(), forms.end(), [c](QFormLayout *f) { return f->labelForField(c); });
        EXPECT_TRUE(labelled) << c->itemText(0).toStdString();
    }
    // On a machine without serial devices the list is empty and the loop checks nothing.
    for (int i = 0; i < rig.form->ComPortName->count(); ++i)
        EXPECT_TRUE(rig.form->ComPortName->itemText(i).startsWith("/dev/tty")) << rig.form->ComPortName->itemText(i).toStdString();
    // Choice 1 is the TCP/IP server, which needs no serial port; choice 2 does.
    rig.form->Transport->setCurrentIndex(1);
    EXPECT_FALSE(rig.form->ComPortName->isEnabled());
    rig.form->Transport->setCurrentIndex(2);
    EXPECT_TRUE(rig.form->ComPortName->isEnabled());
    // Protocol 0 takes no server name and 3 does, so the server field follows the choice.
    rig.form->Protocol->setCurrentIndex(0);
    EXPECT_FALSE(rig.form->Server->isEnabled());
    rig.form->Protocol->setCurrentIndex(3);
    EXPECT_TRUE(rig.form->Server->isEnabled());
}

TEST(TurnstileDesk, ConnectionTestAndAutoStartRetry)
{
    DeskRig rig;
    rig.form->Protocol->setCurrentIndex(0);
    rig.form->Database->setText(rig.db.Name());
    rig.form->TestClick();
    EXPECT_EQ(rig.told.last(), "Соединение установлено!");
    EXPECT_TRUE(rig.form->TestButton->isEnabled());

    // A database whose storage is not up yet (its folder is missing).
    const QString later = rig.dir.filePath("mnt/later.fdb");
    rig.WriteSetting(later, "AutoStart=1\n");
    // A new window, because the auto-start setting has to be in the file when the window is built.
    // The recorders set by the rig belonged to the old one.
    rig.form = std::make_unique<TAppTestForm>(rig.ProgramPath(), &rig.clock);
    EXPECT_TRUE(rig.form->AutoStartRunning());
    // One interval, one attempt: the folder "mnt" is missing, so the start fails and the timer
    // must keep running.
    rig.clock.Advance(TAppTestForm::AutoStartInterval);
    EXPECT_TRUE(rig.form->AutoStartRunning());
    // Only the file changes, not the window, so the next attempt has to read the settings again.
    // It succeeds, which ends the timer and brings up the panel page.
    rig.WriteSetting(rig.db.Name(), "AutoStart=1\n");
    rig.clock.Advance(TAppTestForm::AutoStartInterval);
    EXPECT_FALSE(rig.form->AutoStartRunning());
    EXPECT_EQ(rig.form->Pages->currentIndex(), 1);
}

// Every day-log line reaches the message pane; the driver's own port lines only when the
// settings ask for them there.
TEST(TurnstileDesk, ProtocolLinesOnScreenWhenAsked)
{
    for (const bool asked : {false, true}) {
        DeskRig rig;
        // Written after the window was made but before the start, which is when the setting takes
        // effect.
        rig.WriteSetting(rig.db.Name(), asked ? "ProtocolOnScreen=1\n" : "");
        rig.form->StartClick();
        ASSERT_EQ(rig.form->Pages->currentIndex(), 1);
        rig.form->CheckStatus("COME", "0.0.0.0", "009A", "PING");
        rig.form->DM().TurnStylerDeviceD241.p_hw_ProtocolIn("$0.0.0.0:009ARQ0012345678XX");
        // The card is handled after the frame is taken in. Once its SQL line is in the day log,
        // the pane can be read.
        ASSERT_TRUE(sim::WaitUntil([&] { return ReadAll(rig.form->DM().DayLogFile()).contains("SQL\tNEW\t009A"); }));
        const QString pane = rig.form->MessagePane->toPlainText();
        EXPECT_TRUE(pane.contains("COMEНе найдено Device 009A"));
        EXPECT_TRUE(pane.contains("SQL\tNEW\t009A"));
        EXPECT_TRUE(pane.contains("CHECK\tRQ\tNEW\t009A"));
        EXPECT_TRUE(pane.contains("Database Open"));
        // Checks both rounds: the port line must be on the pane when asked for and missing
        // otherwise, while the four lines above appear either way.
        EXPECT_EQ(pane.contains("%Считано с порта*% $0.0.0.0:009ARQ0012345678XX"), asked);
    }
}
