#pragma once
// The data module of both turnstile server programs: the pass database, the serial port
// and TCP server, one device connector and one turnstile driver, "setting.ini", the pass
// decisions and the day and error logs. The desk program fills the desk hooks; the
// service leaves them empty.
#include "platform/db/DataSource.h"
#include "platform/db/FIBDataSet.h"
#include "platform/db/FIBQuery.h"
#include "platform/serial/ComPort.h"
#include "turnstile/DeviceConnector.h"
#include "turnstile/TurnstileDriver.h"
#include "turnstile/link/WSocketServer.h"
#include "turnstile/app/AppSetting.h"
#include <QObject>
#include <functional>

namespace vel {

class TAppDM : public QObject {
    Q_OBJECT
public:
    // programPath: the program file; the defaults "setting.ini" lies beside it, the logs
    // are named after it.
    explicit TAppDM(const QString &programPath, Clock *clock = nullptr, QObject *owner = nullptr);
    ~TAppDM() override;

    bool StoreAllLog = true;
    int FAlgo = 0;
    bool FScreen = false;
    int lastid = 0;
    int IDLang = 0;

    // Desk build: every log text as date TAB time TAB text; the running state for the
    // start, stop and settings buttons; the driver's status reports and the connector's
    // log texts for the controller list and the panel.
    bool DeskBuild = false;
    std::function<void(const QString &line)> OnDisplay;
    std::function<void(bool running)> OnRunning;
    TCheckStatusDevice OnDeskStatus;
    TLogEvent OnDeskConnectorLog;
    // A pass was written to the pass log.
    std::function<void()> OnPassLogged;

    // The user's setting file, read and written (TAppSetting::UserFile).
    QString SettingFile() const;
    // The defaults beside the program, read only.
    QString DefaultSettingFile() const;
    // The user's file over the defaults.
    TAppSetting ReadSetting() const;
    // Beside the program, or under $XDG_STATE_HOME/velmora/turnstile where the program's
    // folder cannot be written (an installed program).
    QString DayLogFile() const;
    QString ErrorLogFile() const;
    static QString LogFileOf(const QString &programPath, const QString &extension);
    const TAppSetting &Setting() const { return FSetting; }

    void LoadSetting();
    bool CheckConnction();
    void CloseAll();
    void SaveToSQLLog(const QString &, const QString &, const QString &, const QString &, const QString &) {}
    void WriteDayLog(const QString &text);
    void WriteErrorLog(const QString &text);
    // The error log gets text, the desk's message pane shown.
    void WriteErrorLog(const QString &text, const QString &shown);
    // Why the last CheckConnction could not open the database, for staff; empty when it could.
    QString LastDatabaseProblem;
    // A text for the desk's message pane alone, stamped as the logs' lines are.
    void ShowOnDesk(const QString &text);

    void TurnStylerDeviceD241CheckSQL(QObject *sender, const QVariant &ip, const QVariant &deviceId,
                                      const QVariant &deviceType, const QVariant &cardnumber, const QVariant &status,
                                      TRequestPicture *picture, const QVariant &requestIndex, QVariant &mess,
                                      QVariant &result);

    TComponent Components{nullptr};
    TpFIBDatabase *BellDatabase;
    TpFIBTransaction *pFIBTransaction1;
    TpFIBTransaction *pFIBTransaction2;
    TpFIBQuery *pFIBQuery1;
    TpFIBDataSet *InfoSQL;
    TpFIBDataSet *xc_turnstyle;
    TpFIBDataSet *SQLLogList;
    TDataSource *DSSQLLogList;
    TComPort ComPort1;
    TWSocketServer WSocketServer1;
    TDeviceConnector DeviceConnector1;
    TTurnStylerDeviceD24 TurnStylerDeviceD241;

private:
    void SetUpComponents();
    void PassCommand(const QString &device, const QString &card, const QString &command);
    void BalanceMessage(const QString &card, QVariant &mess);
    void RollbackPass();
    void PassLogged();

    QString FProgramPath;
    Clock &FClock;
    TAppSetting FSetting;
};

} // namespace vel
