/*
 * Builds a complete pass system for one test: temporary user folders, a seeded database, a
 * simulated controller on a pseudo-terminal and a data module set up through a settings file. The
 * constructor prepares all of it but does not connect; a test calls Start for that, and may
 * rewrite the settings before. Controller traffic then reaches the data module over the serial
 * line, and tests check the outcome in the simulator's frames, the QV_LOG rows and the log files.
 */
#pragma once
// The pass test rig: an embedded pass database made from the script, with two cards and
// one turnstile, and a data module on a serial line to a simulated controller.
#include "platform/db/testing/TestDatabase.h"
#include "turnstile/link/ControllerLine.h"
#include "turnstile/app/PassDatabase.h"
#include "turnstile/app/UAppDM.h"
#include "turnstile/sim/ControllerSimulator.h"
#include "turnstile/app/tests/UserFolders.h"
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Stays in the global namespace, where QString lives, because GoogleTest finds PrintTo by
// argument-dependent lookup.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace vel::test {

inline QString ReadAll(const QString &file)
{
    // A file that cannot be opened reads as empty, so a test cannot tell a missing log from an
    // empty one.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline void WriteIni(const QString &file, const QString &text)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    // A failed ASSERT returns from this function only; the caller carries on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// A pass database with two cards, a turnstile 001A/001B and a data module on a serial
// line to a simulated controller; the settings in the user's file of a temporary account.
struct PassRig {
    // Declared first so the environment is redirected before the other members are built and
    // restored after they are gone. dm comes last, so it is destroyed before the clock, controller
    // and database.
    TUserFolders user;
    dbtest::TTestDatabase db;
    QTemporaryDir dir;
    ManualClock clock;
    sim::TControllerSimulator controller;
    std::unique_ptr<TAppDM> dm;

    explicit PassRig(const QString &extraDeviceKeys = {})
    {
        CreatePassDatabase(db.Database);
        db.Execute({
            "INSERT INTO ZONES (IDKEY, TEXT) VALUES (1, 'Вход')",
            "INSERT INTO TURNSTYLES (IDKEY, TEXT, GATEA, IDZONAA, GATEB, IDZONAB, IPADRESS) "
            "VALUES (1, 'Главный', '001A', 1, '001B', 1, NULL)",
            "INSERT INTO CARDS (IDKEY, RFID, NAME) VALUES (1, '0012345678', 'Иванов')",
            "INSERT INTO BALANCES (IDRFID, AMOUNT) VALUES (1, 125.50)",
            "INSERT INTO CARDS (IDKEY, RFID, NAME, BLOCKED) VALUES (2, '0099999999', 'Петров', 1)",
        });
        // The pseudo-terminal must be open before the settings are written, because they carry its
        // slave path as the serial port.
        controller.OpenPty();
        WriteSetting(db.Name(), extraDeviceKeys);
        dm = std::make_unique<TAppDM>(ProgramPath(), &clock);
    }

    QString ProgramPath() const { return dir.filePath("vilsrv"); }
    QString SettingFile() const { return user.SettingFile(); }
    void WriteSetting(const QString &database, const QString &extraDeviceKeys = {})
    {
        // The extra keys land in the Device Setting section because it comes last; each needs its
        // own line end.
        WriteIni(SettingFile(),
                 "[Database Setting]\nProtocol=0\nDataBase=" + database + "\nCodePage=WIN1251\nUserName=  \n"
                 "[Device Setting]\nServerType=2\nServerComPort=" + controller.SlavePath() + "\nScreen=1\n" +
                     extraDeviceKeys);
    }

    bool Start()
    {
        dm->LoadSetting();
        return dm->CheckConnction();
    }

    void KnowDisplay(const QString &dev)
    {
        controller.Ping(dev);
        // The lookup may give null until the ping has been handled, hence the null test before
        // DisplayLine. Frames are cleared afterwards, so a test sees only what is sent later.
        ASSERT_TRUE(sim::WaitUntil([&] {
            const TDeviceInfo *i = dm->DeviceConnector1.FindDeviceInfo(SerialLineIP, dev);
            return i && i->DisplayLine >= 0;
        }));
        controller.Frames.clear();
    }

    QStringList PassLog()
    {
        QStringList rows;
        // Ordering by IDKEY keeps the rows comparable as a list; each becomes
        // "event|device|card|status".
        auto *ds = db.DataSet("SELECT EVENTTYPE, DEVICE, CARDNUMBER, PG_STATUS FROM QV_LOG ORDER BY IDKEY");
        ds->Open();
        for (; !ds->Eof(); ds->Next())
            rows << QStringList{ds->FieldByName("EVENTTYPE")->AsString(), ds->FieldByName("DEVICE")->AsString(),
                                ds->FieldByName("CARDNUMBER")->AsString(), ds->FieldByName("PG_STATUS")->AsString()}
                        .join(u'|');
        ds->Close();
        db.ReadTransaction->Commit();
        return rows;
    }

    QString ErrorLog() const { return ReadAll(dm->ErrorLogFile()); }
    QString DayLog() const { return ReadAll(dm->DayLogFile()); }
};

} // namespace vel::test
