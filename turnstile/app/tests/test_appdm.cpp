// The data module against an embedded pass database made from the script, with a
// controller simulator on a pseudo-terminal.
#include "PassRig.h"
#include "turnstile/LinkSettings.h"
#include <QDir>
#include <QFileInfo>
#include "turnstile/link/ControllerLine.h"
#include "turnstile/app/AppLog.h"
#include "turnstile/app/CardConvert.h"
#include "turnstile/app/PassDatabase.h"
#include "turnstile/app/UAppDM.h"
#include "turnstile/sim/ControllerSimulator.h"
#include <QCoreApplication>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;
using sim::WaitUntil;


TEST(TurnstileCardConvert, Conversions)
{
    struct Case {
        int algo;
        QString in, out;
    };
    // In mode 1 each comma group becomes hex on its own: 123 is 7B and 45678 is B26E, padded to
    // 007BB26E. The rows for 2, 3 and 7 all fit dropping the first algo-1 characters, so 7 drops
    // six and leaves 789. Modes 0, -1 and 8 stand for numbers without a conversion and must hand
    // the card back untouched.
    const Case cases[] = {
        {1, "123,45678", "007BB26E"}, {1, "255", "000000FF"},   {1, " 4294967295 ", "FFFFFFFF"},
        {3, "AB123456", "123456"},    {2, "X1", "1"},           {7, "123456789", "789"},
        {0, "00AB", "00AB"},          {-1, "00AB", "00AB"},     {8, "00AB", "00AB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConvertCard(c.algo, c.in), c.out) << c.algo << " " << c.in.toStdString();
}

TEST(TurnstileCardConvert, GroupsThatCannotBeConverted)
{
    // Empty groups, and a group beyond 64 bits: reported, never wrapped.
    for (const QString &bad : {QStringLiteral("12,,3"), QStringLiteral(",12"), QStringLiteral("18446744073709551616")})
        EXPECT_THROW(ConvertCardDecimalToHex(bad), EConvertError) << bad.toStdString();
    // The largest 64-bit value, one below the failing group above, still converts. It gives
    // sixteen digits, so the eight digits seen for 255 are a minimum width and not a cut.
    EXPECT_EQ(ConvertCardDecimalToHex("18446744073709551615"), "FFFFFFFFFFFFFFFF");
}

TEST(TurnstileSetting, DatabaseNameAndParameters)
{
    // The first argument selects how server and path are joined. Protocol 0 ignores the server
    // even when one is given, and a number outside the list, such as 9, falls back to the bare
    // name.
    EXPECT_EQ(TAppSetting::DatabaseName(0, "srv", "/d/pass.fdb"), "/d/pass.fdb");
    EXPECT_EQ(TAppSetting::DatabaseName(1, "srv", "pass"), "\\\\srv\\pass");
    EXPECT_EQ(TAppSetting::DatabaseName(2, "srv", "pass"), "srv@pass");
    EXPECT_EQ(TAppSetting::DatabaseName(3, "srv", "/d/pass.fdb"), "srv:/d/pass.fdb");
    EXPECT_EQ(TAppSetting::DatabaseName(9, "srv", "pass"), "pass");
    // A user name of blanks counts as not given and produces no parameter, while the password
    // keeps its outer spaces because they may belong to it. Empty role and code page are left out
    // instead of being sent as empty values.
    EXPECT_EQ(TAppSetting::ConnectionParams("   ", " pw ", "", "WIN1251"),
              (QStringList{"password= pw ", "lc_ctype=WIN1251"}));
    EXPECT_EQ(TAppSetting::ConnectionParams("GATE", "", "R1", ""), (QStringList{"user_name=GATE", "sql_role_name=R1"}));
}

TEST(TurnstileSetting, DeskKeysRoundTripOwnerOnly)
{
    // Must exist before the settings are loaded: the default database path checked below is built
    // from this user's data folder.
    TUserFolders user;
    QTemporaryDir dir;
    const QString file = dir.filePath("setting.ini");
    WriteIni(file, "[Database Setting]\nPassword=plain secret\nRole=GATES\n[Device Setting]\nTimeOut=9\nRemote=1\n");
    TAppSetting s = TAppSetting::Load(file);
    EXPECT_EQ(s.Password, "plain secret");
    EXPECT_EQ(s.TimeOut, 9);
    // Neither the code page nor the serial port is in the file, so these two are the built-in
    // defaults.
    EXPECT_EQ(s.CodePage, "WIN1251");
    EXPECT_EQ(s.ServerComPort, "/dev/ttyS0");
    // In the user's data folder, never beside the settings or in the current folder.
    EXPECT_EQ(s.DataBase, user.Data() + "/velmora/turnstile/turnstile.fdb");
    s.Protocol = 3;
    s.Server = "gatehost";
    s.ServerType = 2;
    s.RFIDConvert = 4;
    s.Screen = true;
    s.AutoStart = true;
    s.IDLang = 2;
    s.Password = "new one";
    s.TimeOut = 1; // no control on the page: not written
    // Saving rewrites only the keys the settings page owns. The file already holds other keys, and
    // the checks after the reload show that those survive.
    s.SaveDeskKeys(file);
    const TAppSetting back = TAppSetting::Load(file);
    EXPECT_EQ(back.Protocol, 3);
    EXPECT_EQ(back.Server, "gatehost");
    EXPECT_EQ(back.ServerType, 2);
    EXPECT_EQ(back.RFIDConvert, 4);
    EXPECT_TRUE(back.Screen);
    EXPECT_TRUE(back.AutoStart);
    EXPECT_EQ(back.IDLang, 2);
    EXPECT_EQ(back.Password, "new one");
    // 9 is the value from the original file. A 1 here would mean the save had written a field the
    // page does not show.
    EXPECT_EQ(back.TimeOut, 9);
    EXPECT_EQ(back.Role, "GATES");
    EXPECT_EQ(back.Remote, 1);
    // The file holds the database password. The owner's bits are masked out, under both names Qt
    // reports them by, and nothing may remain for group or others.
    EXPECT_EQ(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFile::Permissions());
}

// The controller server's address and port, and the switches of the gates, go through the
// settings page; the link settings read the same address and port.
TEST(TurnstileSetting, ControllerServerAndGateSwitches)
{
    TUserFolders user;
    QTemporaryDir dir;
    const QString file = dir.filePath("setting.ini");
    // No file exists yet, so loading must succeed with defaults alone; the save further down
    // creates it. All three gate switches have to start off, since one of them opens the gates for
    // every card.
    TAppSetting s = TAppSetting::Load(file);
    EXPECT_EQ(s.NetAddress, "0.0.0.0");
    EXPECT_EQ(s.NetPort, 1001);
    EXPECT_FALSE(s.GatesOpenForAll);
    EXPECT_FALSE(s.ProtocolOnScreen);
    EXPECT_FALSE(s.ConfirmHandOpen);
    s.ServerType = 1;
    s.NetAddress = "127.0.0.5";
    s.NetPort = 4100;
    s.GatesOpenForAll = s.ProtocolOnScreen = s.ConfirmHandOpen = true;
    s.SaveDeskKeys(file);
    const TAppSetting back = TAppSetting::Load(file);
    EXPECT_EQ(back.NetAddress, "127.0.0.5");
    EXPECT_EQ(back.NetPort, 4100);
    EXPECT_TRUE(back.GatesOpenForAll && back.ProtocolOnScreen && back.ConfirmHandOpen);
    // Reads the same file through the link's own reader. It keeps the port as text, hence "4100"
    // here against the number 4100 above.
    const TLinkSettings link = TLinkSettings::ReadFile(file);
    EXPECT_EQ(link.NetAddress, "127.0.0.5");
    EXPECT_EQ(link.NetPort, "4100");

    struct Case {
        int ServerType;
        const char *Address;
        int Port;
        const char *Problem; // part of the text, "" none
    };
    // Address and port are judged only for server type 1: the rows with types 2 and 0 carry a bad
    // address and port 0 and still pass. For type 1 the port must lie in 1 to 65535, so 0 and
    // 70000 are named in the problem, and a host name such as gates is no address.
    const Case cases[] = {
        {1, "0.0.0.0", 1001, ""},       {1, "::1", 65535, ""},          {1, "300.1.1.1", 1001, "300.1.1.1"},
        {1, "gates", 1001, "«gates»"},  {1, "", 1001, "«»"},            {1, "127.0.0.1", 0, "0 вне диапазона"},
        {1, "127.0.0.1", 70000, "70000"}, {2, "300.1.1.1", 0, ""},      {0, "", 0, ""},
    };
    for (const Case &c : cases) {
        TAppSetting t;
        t.ServerType = c.ServerType;
        t.NetAddress = QString::fromUtf8(c.Address);
        t.NetPort = c.Port;
        const QString problem = t.DeskKeysProblem();
        // An empty expected text means that no problem may be reported at all. It needs its own
        // branch, because every string contains the empty one and the check would pass on any
        // message.
        if (*c.Problem)
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.Problem))) << c.Address << " " << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << c.Address << " " << problem.toStdString();
    }
}

// The user's copy is read over the defaults an installer put beside the program, key by
// key, in the pass settings and the link settings alike.
TEST(TurnstileSetting, UserCopyOverTheDefaultsBesideTheProgram)
{
    TUserFolders user;
    QTemporaryDir bin;
    WriteIni(bin.filePath("setting.ini"),
             "[Database Setting]\nDataBase=/srv/pass.fdb\nRole=GATES\n"
             "[Device Setting]\nServerType=1\nNetPort=4100\nTimeOut=9\nNetAllowedPeers=10.0.0.0/8\n");
    TAppDM dm(bin.filePath("vilsrv"));
    // Two paths are in play: the user's copy, which is also where saves go, and the defaults
    // beside the program, which are only read here.
    EXPECT_EQ(dm.SettingFile(), user.SettingFile());
    EXPECT_EQ(dm.DefaultSettingFile(), bin.filePath("setting.ini"));

    TAppSetting s = dm.ReadSetting(); // the user has no copy yet
    EXPECT_EQ(s.DataBase, "/srv/pass.fdb");
    EXPECT_EQ(s.NetPort, 4100);
    EXPECT_EQ(s.TimeOut, 9);
    EXPECT_FALSE(QFileInfo::exists(user.Data() + "/velmora/turnstile")); // a database is named: no default made

    WriteIni(user.SettingFile(), "[Database Setting]\nDataBase=/home/pass.fdb\n[Device Setting]\nNetPort=4200\nTimeOut=3\n");
    // The second read has to pick up the file written since the first one. DataBase, NetPort and
    // TimeOut come from the user's copy, Role and ServerType fall through to the defaults, and
    // CodePage is in neither file and comes from the program.
    s = dm.ReadSetting();
    EXPECT_EQ(s.DataBase, "/home/pass.fdb");
    EXPECT_EQ(s.NetPort, 4200);
    EXPECT_EQ(s.TimeOut, 3);
    EXPECT_EQ(s.Role, "GATES");
    EXPECT_EQ(s.ServerType, 1);
    EXPECT_EQ(s.CodePage, "WIN1251");
    // The user's file goes first and the defaults second. With them swapped the port would come
    // out as 4100 instead of 4200.
    const TLinkSettings link = TLinkSettings::ReadFiles(dm.SettingFile(), dm.DefaultSettingFile());
    EXPECT_EQ(link.NetPort, "4200");
    EXPECT_EQ(link.NetAllowedPeers, QStringList{"10.0.0.0/8"});
    EXPECT_EQ(link.NetAddress, "0.0.0.0");

    // The first save makes the user's folder for its owner alone.
    QFile::remove(user.SettingFile());
    // The folder was made by the test when it wrote the user's copy. It is removed so that the
    // save has to create it and its permissions are the ones the save chose.
    QDir(user.Config() + "/velmora/turnstile").removeRecursively();
    s.SaveDeskKeys(dm.SettingFile());
    EXPECT_EQ(TAppSetting::Load(dm.SettingFile()).NetPort, 4200);
    EXPECT_EQ(QFile::permissions(user.Config() + "/velmora/turnstile") & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST(TurnstileSetting, DatabaseProblemsForStaff)
{
    QTemporaryDir dir;
    const QString here = dir.filePath("pass.fdb");
    // The file is really there, so the rows that use it cannot be explained by a missing file. In
    // the first row even the folder is missing.
    QFile(here).open(QIODevice::WriteOnly);
    // The message for staff is chosen from the engine's English text and always carries the
    // database name. The last row has a text with no message of its own and gets the general one.
    const struct {
        QString Name, Engine, Text;
    } cases[] = {
        {dir.filePath("gone/pass.fdb"), "I/O error during \"open\" operation ... No such file or directory",
         "Файл базы данных не найден: " + dir.filePath("gone/pass.fdb")},
        {here, "Your user name and password are not defined", "Неверное имя пользователя или пароль базы данных " + here},
        {here, "lock time-out on wait transaction", "База данных " + here + " занята другой программой"},
        {"gates:/db/pass.fdb", "Unable to complete network request to host \"gates\"", "Сервер базы данных gates:/db/pass.fdb недоступен"},
        {here, "database file appears corrupt", "Не удалось открыть базу данных " + here},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseProblemText(c.Name, c.Engine), c.Text);
}

TEST(TurnstileLogs, DayLogStartsAnewEachDayErrorLogKeepsGrowing)
{
    QTemporaryDir dir;
    const QString day = dir.filePath("vilsrv.log");
    const QString err = dir.filePath("vilsrv.err");
    EXPECT_EQ(ProgramFileWithExtension(dir.filePath("vilsrv"), ".log"), day);
    EXPECT_EQ(ProgramFileWithExtension(dir.filePath("vilsrv.exe"), ".err"), err);
    const QDateTime yesterday(QDate(2026, 3, 1), QTime(23, 0));
    const QDateTime today(QDate(2026, 3, 2), QTime(8, 0));
    // Both logs get one line dated yesterday. The write itself leaves today's real time on the
    // file, so the modification time is set back by hand to make the files look a day old.
    for (const QString &f : {day, err}) {
        AppendLogLine(f, yesterday, "old", false);
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(yesterday, QFileDevice::FileModificationTime));
    }
    // The last argument is the difference between the two logs: true lets a file from an earlier
    // day start anew, false always appends. After this the day log has lost "old" and the error
    // log has two lines.
    AppendLogLine(day, today, "new", true);
    AppendLogLine(err, today, "new", false);
    EXPECT_FALSE(ReadAll(day).contains("old"));
    EXPECT_TRUE(ReadAll(day).endsWith("\tnew\r\r\n"));
    EXPECT_TRUE(ReadAll(err).contains("old"));
    EXPECT_EQ(ReadAll(err).count("\r\r\n"), 2);
}

// The logs stay beside the program where it may write (their names are its own); the
// folder of an installed program it cannot write sends them to the user's state folder.
TEST(TurnstileLogs, BesideTheProgramOrInTheStateFolder)
{
    TUserFolders user;
    QTemporaryDir bin;
    const QString state = user.State() + "/velmora/turnstile/";
    EXPECT_EQ(TAppDM::LogFileOf(bin.filePath("vilsrv"), ".log"), bin.filePath("vilsrv.log"));
    // A program folder that does not exist cannot be written to either, so this covers the
    // fallback for root too, where the permission check below is skipped.
    EXPECT_EQ(TAppDM::LogFileOf(bin.filePath("gone/vilsrv"), ".err"), state + "vilsrv.err");
    if (geteuid() != 0) { // root writes into a read-only folder
        ASSERT_TRUE(QFile::setPermissions(bin.path(), QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_EQ(TAppDM::LogFileOf(bin.filePath("vilsrv"), ".log"), state + "vilsrv.log");
        // Write permission is given back so that the temporary folder can be cleaned up.
        QFile::setPermissions(bin.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The folder beside this program is missing, so both logs must appear in the state folder. The
    // program's base name is kept and only the extension tells them apart.
    TAppDM dm(bin.filePath("gone/vilmoraturnstyler"));
    dm.WriteDayLog("day");
    dm.WriteErrorLog("error");
    EXPECT_TRUE(ReadAll(state + "vilmoraturnstyler.log").endsWith("\tday\r\r\n"));
    EXPECT_TRUE(ReadAll(state + "vilmoraturnstyler.err").endsWith("\terror\r\r\n"));
}

TEST(TurnstilePassDatabase, ScriptStatements)
{
    // SET TERM makes ^ the end of a statement, so the semicolons inside the procedure body do not
    // split it. The note and the two SET TERM lines yield nothing, which leaves three statements,
    // each without its terminator.
    const QStringList s = ScriptStatements("-- note\nSET TERM ^ ;\nCREATE TABLE T (A INTEGER)^\n"
                                           "CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND^\nSET TERM ; ^\nSELECT 1 FROM RDB$DATABASE;\n");
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], "CREATE TABLE T (A INTEGER)");
    EXPECT_TRUE(s[1].endsWith("EXIT;\nEND"));
    EXPECT_EQ(s[2], "SELECT 1 FROM RDB$DATABASE");
}

TEST(TurnstilePass, AllowedCardOpensWithTheDisplayText)
{
    PassRig rig;
    ASSERT_TRUE(rig.Start()) << rig.ErrorLog().toStdString();
    rig.KnowDisplay("001A");
    // The simulated reader sends the card over the pseudo-terminal, the driver asks the data
    // module, and the answer comes back as a GO command. That takes several turns of the event
    // loop, so the test waits for the command before looking at the display.
    rig.controller.Card("001A", "0012345678");
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "GO") == 1; })) << rig.ErrorLog().toStdString();
    EXPECT_EQ(rig.controller.Display("001A")[0].trimmed(), "Проход");
    EXPECT_EQ(rig.controller.Display("001A")[1].trimmed(), "разрешен");
    EXPECT_TRUE(rig.DayLog().contains("SQL\tNEW\t001A\t0012345678\r"));
    // Walked through: the passage is recorded with G.
    rig.controller.PassageStarted("001A");
    ASSERT_TRUE(WaitUntil([&] { return rig.dm->TurnStylerDeviceD241.Request(0).Status == "PROGRESSSTART"; }));
    rig.clock.Advance(10);
    rig.controller.PassageDone("001A");
    // A finished request stays in the list with this status until the clock moves on. Only after
    // the next advance is the count back to 0.
    ASSERT_TRUE(WaitUntil([&] { return rig.dm->TurnStylerDeviceD241.Request(0).Status == "FINISH"; }));
    rig.clock.Advance(10);
    EXPECT_EQ(rig.dm->TurnStylerDeviceD241.RequestCount(), 0);
    EXPECT_EQ(rig.PassLog(), (QStringList{"R|001A|0012345678|ALLOWED", "G|001A|0012345678|PASSED"}));
    EXPECT_EQ(rig.controller.BadFrames, 0);
}

// A setting file copied from a site names its port "COM3": the port that name stands for on
// this machine (here by the site's ports file) carries the controllers.
TEST(TurnstilePass, StoredComPortNameReachesItsDevice)
{
    PassRig rig;
    QTemporaryDir ports;
    const QString file = ports.filePath("serial.conf");
    WriteIni(file, "COM3=" + rig.controller.SlavePath() + "\n");
    // Set before the start, because that is when the port name has to be resolved.
    qputenv("VELMORA_SERIAL_CONFIG", file.toUtf8());
    // The variable belongs to the whole process. The guard clears it even when an assertion leaves
    // the test early, so later tests do not resolve ports through a deleted file.
    const auto restore = qScopeGuard([] { qunsetenv("VELMORA_SERIAL_CONFIG"); });
    WriteIni(rig.SettingFile(), "[Database Setting]\nProtocol=0\nDataBase=" + rig.db.Name() +
                                    "\n[Device Setting]\nServerType=2\nServerComPort=COM3\n");
    ASSERT_TRUE(rig.Start()) << rig.ErrorLog().toStdString();
    // The component keeps the name from the setting file; the device path behind it is not written
    // back.
    EXPECT_EQ(rig.dm->ComPort1.Port(), "COM3");
    rig.controller.Card("001A", "0012345678");
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "GO") == 1; })) << rig.ErrorLog().toStdString();
}

TEST(TurnstilePass, RefusedAndUnknownCards)
{
    PassRig rig;
    ASSERT_TRUE(rig.Start());
    rig.KnowDisplay("001A");
    // This card is known but not allowed, and the next one is not in the database. Both get PH, so
    // only the second display line tells staff which it was.
    rig.controller.Card("001A", "0099999999");
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "PH") == 1; }));
    EXPECT_EQ(rig.controller.Display("001A")[1].trimmed(), "запрещен");
    rig.clock.Advance(20);
    rig.controller.Card("001A", "0000000001");
    // The simulator's count runs on from the first card, so the second refusal shows as 2.
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "PH") == 2; }));
    EXPECT_EQ(rig.controller.Display("001A")[1].trimmed(), "не найдена");
    EXPECT_EQ(rig.controller.Count("001A", "GO"), 0);
}

// A gate asks the pass database as a turnstile does; only the emergency setting opens it
// for every card, and then without asking.
TEST(TurnstilePass, GatesAskThePassDatabase)
{
    struct Case {
        const char *Keys;
        const char *Card;
        const char *Command;
        QStringList Log;
    };
    // Without the key, and with it set to 0, the gate follows the database. With 1 the card that
    // was refused before gets GO, and the empty log shows that the pass procedure was not asked.
    const Case cases[] = {
        {"", "0012345678", "GO", {"R|001G|0012345678|ALLOWED"}},
        {"", "0099999999", "PH", {"R|001G|0099999999|REFUSED"}},
        {"", "0000000001", "PH", {"R|001G|0000000001|UNKNOWN"}},
        {"GatesOpenForAll=0\n", "0099999999", "PH", {"R|001G|0099999999|REFUSED"}},
        {"GatesOpenForAll=1\n", "0099999999", "GO", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Keys) + c.Card);
        // Each case gets a new rig, so command counts and the pass log start empty.
        PassRig rig(QString::fromLatin1(c.Keys));
        ASSERT_TRUE(rig.Start()) << rig.ErrorLog().toStdString();
        rig.KnowDisplay("001G");
        rig.controller.Card("001G", QString::fromLatin1(c.Card));
        ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001G", c.Command) == 1; }))
            << rig.controller.Commands("001G").join(u' ').toStdString();
        EXPECT_EQ(rig.controller.Count("001G", QString::fromLatin1(c.Command) == "GO" ? "PH" : "GO"), 0);
        EXPECT_EQ(rig.PassLog(), c.Log);
    }
}

TEST(TurnstilePass, HandOpeningUsesThePlaceholderCommand)
{
    // Card conversion is switched on to show that the hand-opening placeholder bypasses it; read
    // as a decimal card number it could not come through unchanged.
    PassRig rig("RFIDConvert=1\n");
    ASSERT_TRUE(rig.Start());
    // The request is handed straight to the driver instead of coming from the simulator. It names
    // device 001B and the placeholder -1-1-1-1-1, which the log shows without the final 00.
    rig.dm->TurnStylerDeviceD241.p_hw_ProtocolIn("$0.0.0.0:001BRQ-1-1-1-1-100");
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001B", "GO") == 1; }));
    // Never converted; its passage and timeout are not recorded.
    rig.clock.AdvanceSeconds(30);
    EXPECT_EQ(rig.PassLog(), QStringList{"H|001B|-1-1-1-1-1|HAND"});
}

TEST(TurnstilePass, FailingProcedureRefusesAndRollsBack)
{
    PassRig rig;
    // The replaced procedure inserts a row marked X and then raises an error. Neither that row nor
    // an open transaction may be left behind.
    rig.db.Execute({"CREATE EXCEPTION E_TEST_BROKEN 'pass check broken'",
                    "ALTER PROCEDURE SP_GATES_NEW (DEPOTID VARCHAR(20), RFID VARCHAR(100), COMMANDID VARCHAR(1), "
                    "IDLANG INTEGER) RETURNS (RESULT INTEGER, IDRFID INTEGER, MESS VARCHAR(200)) AS BEGIN "
                    "INSERT INTO PASSLOG (EVENTTYPE, DEVICE) VALUES ('X', :DEPOTID); "
                    "EXCEPTION E_TEST_BROKEN; END"});
    ASSERT_TRUE(rig.Start());
    // Starts at -1 so that the 0 checked below must have been set by the handler; a failing
    // database has to mean a refusal, not an unanswered question.
    QVariant mess, result = -1;
    rig.dm->TurnStylerDeviceD241CheckSQL(nullptr, SerialLineIP, "001A", "T", "0012345678", "NEW", nullptr, 0, mess,
                                         result);
    EXPECT_EQ(result.toInt(), 0);
    EXPECT_FALSE(rig.dm->pFIBTransaction2->Active());
    EXPECT_TRUE(rig.ErrorLog().contains("pass check broken"));
    EXPECT_TRUE(rig.PassLog().isEmpty());
}

TEST(TurnstilePass, CardTooLargeIsReportedByTheDriver)
{
    PassRig rig("RFIDConvert=1\n");
    ASSERT_TRUE(rig.Start());
    // Twenty nines are above 18446744073709551615, the largest group the decimal conversion
    // accepts. The conversion error must end up in the error log, with the request left unanswered
    // and no pass recorded.
    rig.controller.Card("001A", "99999999999999999999");
    ASSERT_TRUE(WaitUntil([&] { return rig.ErrorLog().contains("Error in compenent [05] "); }));
    EXPECT_EQ(rig.dm->TurnStylerDeviceD241.Request(0).Status, "NOANSWER");
    EXPECT_TRUE(rig.PassLog().isEmpty());
}

TEST(TurnstilePass, BalanceOnTheInformationTerminal)
{
    struct Case {
        QString card;
        bool screen;
        QString mess;
    };
    // For the terminal the result is 1 even when the card is unknown, since it reports a balance
    // and opens nothing. With the screen off the text is empty but the result stays 1.
    const Case cases[] = {{"0012345678", true, "|Ваш баланс|125.5|||"},
                          {"0000000001", true, "|Счет|не найден|||"},
                          {"0012345678", false, ""}};
    PassRig rig;
    ASSERT_TRUE(rig.Start());
    for (const Case &c : cases) {
        rig.dm->FScreen = c.screen;
        // The text starts with a marker, so an empty answer is proved to have been written by the
        // handler and not just left alone.
        QVariant mess = "unchanged", result = -1;
        rig.dm->TurnStylerDeviceD241CheckSQL(nullptr, SerialLineIP, "003I", "I", c.card, "NEW", nullptr, 0, mess,
                                             result);
        EXPECT_EQ(result.toInt(), 1);
        EXPECT_EQ(mess.toString(), c.mess) << c.card.toStdString();
    }
    // A turnstile decision with the display off sends no text.
    rig.dm->FScreen = false;
    QVariant mess = "x", result = -1;
    rig.dm->TurnStylerDeviceD241CheckSQL(nullptr, SerialLineIP, "001A", "T", "0012345678", "NEW", nullptr, 0, mess,
                                         result);
    EXPECT_EQ(result.toInt(), 1);
    EXPECT_EQ(mess.toString(), "");
}

TEST(TurnstileConnection, DatabaseThatComesUpLate)
{
    // Its folder is not there yet (storage still coming up): nothing is made in its place.
    PassRig rig;
    // The folder mnt is missing, and that is what separates this case from a first run: with the
    // folder present and only the file missing, the database would be created.
    const QString later = rig.dir.filePath("mnt/later.fdb");
    rig.WriteSetting(later);
    EXPECT_FALSE(rig.Start());
    EXPECT_TRUE(rig.ErrorLog().contains(u'\t' + later));
    EXPECT_FALSE(QFileInfo::exists(later));
    ASSERT_TRUE(QDir().mkpath(rig.dir.filePath("mnt")));
    dbtest::CreateDatabase(later); // the database is there now
    rig.WriteSetting(later);
    // The same rig starts again, so the failed attempt must not have left the data module unable
    // to open. The log must say opened and not created, as the file was already there.
    EXPECT_TRUE(rig.Start()) << rig.ErrorLog().toStdString();
    EXPECT_TRUE(rig.DayLog().contains("\tDatabase Open\r"));
    EXPECT_FALSE(rig.DayLog().contains("\tDatabase created\r"));
    EXPECT_TRUE(rig.DayLog().contains("\tLoad data\r"));
    rig.dm->CloseAll();
    EXPECT_FALSE(rig.dm->BellDatabase->Connected());
}

TEST(TurnstileConnection, FirstRunMakesThePassDatabase)
{
    PassRig rig;
    // The folder exists and only the file is missing, which is the condition for creating a
    // database.
    const QString first = rig.dir.filePath("pass.fdb");
    rig.WriteSetting(first);
    ASSERT_TRUE(rig.Start()) << rig.ErrorLog().toStdString();
    EXPECT_TRUE(rig.DayLog().contains("\tDatabase created\r"));
    // The new database decides passes: a card it does not know is refused.
    rig.KnowDisplay("001A");
    rig.controller.Card("001A", "0012345678");
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "PH") == 1; })) << rig.ErrorLog().toStdString();
    EXPECT_EQ(rig.controller.Display("001A")[1].trimmed(), "не найдена");
    // The next start opens what the first one made.
    rig.dm->CloseAll();
    rig.clock.Advance(20);
    EXPECT_TRUE(rig.Start());
    EXPECT_EQ(rig.DayLog().count("\tDatabase created\r"), 1);
}

// Without a setting file the database is made in the user's data folder, whatever the
// current folder is, and never beside the program.
TEST(TurnstileConnection, FirstRunWithoutSettingsLeavesTheCurrentFolderAlone)
{
    dbtest::PrepareEmbeddedFirebird();
    TUserFolders user;
    const QString made = user.Data() + "/velmora/turnstile/turnstile.fdb";
    QTemporaryDir program, current;
    const QString before = QDir::currentPath();
    // An empty folder becomes the current one, so a file created through a relative path would
    // show up in the last check.
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    {
        // The module lives in its own block and is gone before the folders are inspected.
        TAppDM dm(program.filePath("vilsrv"));
        dm.LoadSetting();
        EXPECT_TRUE(dm.CheckConnction()) << ReadAll(dm.ErrorLogFile()).toStdString();
        EXPECT_EQ(dm.BellDatabase->DBName(), made);
        dm.CloseAll();
    }
    // The old folder is restored before the temporary one is deleted, so later tests do not run in
    // a folder that no longer exists.
    QDir::setCurrent(before);
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_FALSE(QFileInfo::exists(program.filePath("turnstile.fdb")));
    EXPECT_TRUE(QDir(current.path()).isEmpty()) << QDir(current.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(' ').toStdString();
}

namespace {

// A plain TCP connection from a loopback address of its own.
std::unique_ptr<QTcpSocket> ConnectFrom(const QString &local, quint16 port)
{
    auto s = std::make_unique<QTcpSocket>();
    // Binding must come before connecting, as it sets the source address that the server compares
    // with its peer list. A failure is only noted, because a fatal assertion cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(s->bind(QHostAddress(local)));
    s->connectToHost(QHostAddress::LocalHost, port);
    // The connection is still being made at this point; callers must wait for the state they
    // expect.
    return s;
}

} // namespace

TEST(TurnstileConnection, PeerListsOfTheSettingFileGuardControllerAndMonitorPorts)
{
    PassRig rig;
    // Port 0 lets the system pick free ports, so they are read back after the start. The
    // controller and monitor lists name different addresses, which shows that each port follows
    // its own list.
    WriteIni(rig.SettingFile(),
             "[Database Setting]\nProtocol=0\nDataBase=" + rig.db.Name() + "\nCodePage=WIN1251\n"
             "[Device Setting]\nServerType=1\nNetAddress=127.0.0.1\nNetPort=0\nNetAllowedPeers=127.0.0.2\n"
             "Remote=1\nRemotePort=0\nRemoteAddress=127.0.0.1\nRemoteAllowedPeers=127.0.0.5, 10.0.0.0/8\n");
    ASSERT_TRUE(rig.Start()) << rig.ErrorLog().toStdString();
    const quint16 net = rig.dm->WSocketServer1.ListeningPort();
    const quint16 monitor = rig.dm->TurnStylerDeviceD241.MonitorListeningPort();
    ASSERT_NE(net, 0);
    ASSERT_NE(monitor, 0);

    sim::TControllerSimulator known, stranger;
    ASSERT_TRUE(known.ConnectTcp(QHostAddress("127.0.0.2"), net));
    // The result is not checked, because the handshake can complete before the server drops the
    // peer. The wait below decides.
    stranger.ConnectTcp(QHostAddress("127.0.0.3"), net);
    auto desk = ConnectFrom("127.0.0.5", monitor);
    auto intruder = ConnectFrom("127.0.0.6", monitor);
    ASSERT_TRUE(WaitUntil([&] { return desk->state() == QAbstractSocket::ConnectedState; }));
    // The refusals are awaited before the clients are counted; until then the stranger could still
    // be in the count.
    ASSERT_TRUE(WaitUntil([&] {
        return !stranger.Connected() && intruder->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_TRUE(known.Connected());
    EXPECT_EQ(rig.dm->WSocketServer1.ClientCount(), 1);
    EXPECT_EQ(rig.dm->WSocketServer1.Client(0)->GetPeerAddr(), "127.0.0.2");
    // Checked again after the intruder was dropped, so that turning one peer away is shown not to
    // close the accepted one.
    EXPECT_EQ(desk->state(), QAbstractSocket::ConnectedState);
}

TEST(TurnstileConnection, UnreadablePeerListKeepsTheServersClosed)
{
    PassRig rig;
    WriteIni(rig.SettingFile(),
             "[Database Setting]\nProtocol=0\nDataBase=" + rig.db.Name() + "\nCodePage=WIN1251\n"
             "[Device Setting]\nServerType=1\nNetPort=0\nNetAllowedPeers=gate-7\nRemote=1\nRemotePort=0\n");
    // The result is not asserted; what counts is that the entry is reported and nothing listens.
    rig.Start();
    EXPECT_TRUE(rig.ErrorLog().contains("Invalid peer address: gate-7")) << rig.ErrorLog().toStdString();
    EXPECT_FALSE(rig.dm->WSocketServer1.Listening());
    // The bad entry stands in the controller list only, yet the monitor port must stay closed as
    // well. Here 0 means not listening, not the RemotePort=0 of the file.
    EXPECT_EQ(rig.dm->TurnStylerDeviceD241.MonitorListeningPort(), 0);
}
