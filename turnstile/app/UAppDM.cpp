// The turnstile programs' data module: connecting, the pass decisions over the database, the
// device events and the logs.
#include "turnstile/app/UAppDM.h"
#include "turnstile/LinkSettings.h"
#include "turnstile/app/PassDatabase.h"
#include "platform/db/FIBError.h"
#include "turnstile/link/ControllerLine.h"
#include "turnstile/app/AppLog.h"
#include "turnstile/app/CardConvert.h"
#include "platform/settings/SettingsRegistry.h"
#include <QDir>
#include <QFile>
#include <cstdio>
#include <QFileInfo>
#include <unistd.h>

namespace vel {

namespace {

// PassCommand fills the parameters by name before each run. The answer is read by position: the
// first field decides the pass, the third is the text for the screen.
const QString PassSQL = QStringLiteral("execute PROCEDURE SP_GATES_NEW (?depotid,?rfid,?commandid,?idlang)");

// Splits the balance into two columns that are never negative: -30 gives AmountPlus 0, AmountMinus
// 30 and amountcredit -30. A null balance gives 0 in both, so only amountcredit can tell that
// there is none, and BalanceMessage tests that one.
const QString InfoSelect = QStringLiteral(
    "SELECT CASE WHEN AMOUNTBALANS > 0 THEN AMOUNTBALANS ELSE 0 END AS AmountPlus,\n"
    "       CASE WHEN AMOUNTBALANS < 0 THEN -AMOUNTBALANS ELSE 0 END AS AmountMinus,\n"
    "       AMOUNTBALANS AS amountcredit\n"
    "FROM SP_GET_RFID_ORDER(?RFID, null, 1, 1)");

// The zone table is joined once for each of the four zone columns. The left joins keep a turnstile
// whose zone is empty or unknown, with a null zone text.
const QString TurnstyleSelect = QStringLiteral(
    "SELECT T.IDKEY, T.TEXT, T.IDSTYLETYPE, T.GATEA, T.IDZONAA, T.IDTYPEA, T.GATEB, T.IDZONAB, T.IDTYPEB,\n"
    "       T.IDGATEA, T.IDGATEB, T.IDZONAAA, T.IDTYPEAA, T.IDZONABB, T.IDTYPEBB, T.IPADRESS AS IP,\n"
    "       ZA.TEXT AS ZonaTextA, ZB.TEXT AS ZonaTextB, ZAA.TEXT AS ZonaTextAA, ZBB.TEXT AS ZonaTextBB\n"
    "FROM qv_turnstyle T\n"
    "LEFT JOIN qv_zones ZA ON ZA.IDKEY = T.IDZONAA\n"
    "LEFT JOIN qv_zones ZB ON ZB.IDKEY = T.IDZONAB\n"
    "LEFT JOIN qv_zones ZAA ON ZAA.IDKEY = T.IDZONAAA\n"
    "LEFT JOIN qv_zones ZBB ON ZBB.IDKEY = T.IDZONABB");

// An IDKey of -1 lists all zones; another value lists that zone alone. Only today's entries are
// taken, highest IDKEY first.
const QString LogSelect = QStringLiteral(
    "SELECT * FROM qv_log WHERE PG_DATE = CURRENT_DATE AND (IDZONE = ?IDKey OR ?IDKey = -1)\n"
    "ORDER BY IDKEY DESC");

} // namespace

// Components is declared ahead of the database pointers in the class, so it already exists when
// they are created with it as their owner; keep that order. Without a clock the system clock is
// used. A clock passed in is held by reference and must outlive this object.
TAppDM::TAppDM(const QString &programPath, Clock *clock, QObject *owner)
    : QObject(owner), BellDatabase(new TpFIBDatabase(&Components)),
      pFIBTransaction1(new TpFIBTransaction(&Components)), pFIBTransaction2(new TpFIBTransaction(&Components)),
      pFIBQuery1(new TpFIBQuery(&Components)), InfoSQL(new TpFIBDataSet(&Components)),
      xc_turnstyle(new TpFIBDataSet(&Components)), SQLLogList(new TpFIBDataSet(&Components)),
      DSSQLLogList(new TDataSource(&Components)), DeviceConnector1(nullptr, clock),
      TurnStylerDeviceD241(nullptr, clock), FProgramPath(programPath),
      FClock(clock ? *clock : Clock::System())
{
    SetUpComponents();
}

TAppDM::~TAppDM()
{
    // Nothing leaves a destructor: a database that will not detach only gets logged.
    try {
        // CloseAll also calls OnRunning(false) in a desk build, so whatever that hook refers to
        // must still exist here, or the hook must be emptied first.
        CloseAll();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

// Runs once, from the constructor. The time-outs set here are starting values that LoadSetting
// replaces. The handlers test DeskBuild and the desk hooks at each call, so both can be set after
// construction.
void TAppDM::SetUpComponents()
{
    BellDatabase->SetSQLDialect(3);
    BellDatabase->SetLibraryName(QStringLiteral("fbclient.dll"));
    pFIBTransaction1->SetDefaultDatabase(BellDatabase);
    // Reads see the last committed version of a record even while another transaction is changing
    // it. With nowait a lock conflict raises an error at once; in the write transaction below,
    // this keeps a card at a turnstile from waiting on another writer's lock.
    pFIBTransaction1->TRParams()->SetText(QStringLiteral("read\nread_committed\nrec_version\nnowait"));
    pFIBTransaction2->SetDefaultDatabase(BellDatabase);
    pFIBTransaction2->TRParams()->SetText(QStringLiteral("write\nread_committed\nrec_version\nnowait"));
    BellDatabase->SetDefaultTransaction(pFIBTransaction1);
    BellDatabase->SetDefaultUpdateTransaction(pFIBTransaction2);

    pFIBQuery1->SetDatabase(BellDatabase);
    pFIBQuery1->SetTransaction(pFIBTransaction2);
    // Running the query starts the write transaction by itself, so the code that runs it has to
    // commit or roll back afterwards.
    pFIBQuery1->SetOptions({qoStartTransaction});
    pFIBQuery1->SQL()->SetText(PassSQL);

    for (TpFIBDataSet *ds : {InfoSQL, xc_turnstyle, SQLLogList}) {
        ds->SetDatabase(BellDatabase);
        ds->SetTransaction(pFIBTransaction1);
    }
    InfoSQL->SelectSQL()->SetText(InfoSelect);
    xc_turnstyle->SelectSQL()->SetText(TurnstyleSelect);
    SQLLogList->SelectSQL()->SetText(LogSelect);
    SQLLogList->SetAutoCommit(true);
    DSSQLLogList->SetDataSet(SQLLogList);

    ComPort1.BaudRate = 38400;
    ComPort1.DataBits = QSerialPort::Data8;
    ComPort1.Parity = QSerialPort::NoParity;
    ComPort1.StopBits = QSerialPort::OneStop;
    ComPort1.FlowControl = QSerialPort::NoFlowControl;
    ComPort1.DTR = false;
    ComPort1.RTS = false;
    WSocketServer1.OnDataSent = [this](TWSocketServer *, int error) {
        WriteErrorLog(QStringLiteral("ByteSended ") + QString::number(error));
    };

    DeviceConnector1.SetComPort(&ComPort1);
    DeviceConnector1.SetWSocketServer(&WSocketServer1);
    DeviceConnector1.OnError = [this](QObject *, const QString &s) {
        WriteErrorLog(s + QStringLiteral(" DeviceConnector"));
    };
    DeviceConnector1.OnLog = [this](QObject *sender, const QString &s) {
        if (!DeskBuild)
            return;
        WriteProtocolLog(QStringLiteral("LOG -- ") + s);
        if (OnDeskConnectorLog)
            OnDeskConnectorLog(sender, s);
    };

    TurnStylerDeviceD241.SetConnector(&DeviceConnector1);
    TurnStylerDeviceD241.CheckET = false;
    TurnStylerDeviceD241.TimeOut = 5;
    TurnStylerDeviceD241.TimeDelayOpen = 2;
    TurnStylerDeviceD241.SetServer(QStringLiteral("127.0.0.1"));
    TurnStylerDeviceD241.OnError = [this](QObject *, const QString &s) {
        WriteErrorLog(QStringLiteral("Error in compenent ") + s);
    };
    TurnStylerDeviceD241.OnCheckSQL =
        [this](QObject *sender, const QVariant &ip, const QVariant &device, const QVariant &type, const QVariant &card,
               const QVariant &status, TRequestPicture *img, const QVariant &index, QVariant &mess, QVariant &result) {
            TurnStylerDeviceD241CheckSQL(sender, ip, device, type, card, status, img, index, mess, result);
        };
    TurnStylerDeviceD241.OnCheckStatus = [this](QObject *sender, const QVariant &name, const QVariant &ip,
                                                const QVariant &device, const QVariant &type,
                                                const QVariant &card, const QVariant &s1, const QVariant &s2) {
        if (!DeskBuild)
            return;
        // The desk gets the report before the log line is written. The line holds name, both
        // status values, device and card, split by tabs.
        if (OnDeskStatus)
            OnDeskStatus(sender, name, ip, device, type, card, s1, s2);
        WriteProtocolLog(
            QStringList{name.toString(), s1.toString(), s2.toString(), device.toString(), card.toString()}.join(u'\t'));
    };
}

QString TAppDM::SettingFile() const
{
    return TAppSetting::UserFile();
}

QString TAppDM::DefaultSettingFile() const
{
    return TAppSetting::DefaultsFileOf(FProgramPath);
}

TAppSetting TAppDM::ReadSetting() const
{
    return TAppSetting::Load(SettingFile(), DefaultSettingFile());
}

// Picks the place on each call by testing write access. The file beside the program is used when
// its folder can be written and the file is either absent or writable itself. Otherwise the same
// file name is used in the user's state folder, which is created when needed.
QString TAppDM::LogFileOf(const QString &programPath, const QString &extension)
{
    const QString beside = ProgramFileWithExtension(programPath, extension);
    const QFileInfo file(beside);
    // The folder too: the day log is replaced each day.
    const auto writable = [](const QString &path) { return access(QFile::encodeName(path).constData(), W_OK) == 0; };
    if (writable(file.absolutePath()) && (!file.exists() || writable(beside)))
        return beside;
    const QString folder =
        TSettingsFolders::UserFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/velmora/turnstile");
    QDir().mkpath(folder);
    return folder + u'/' + file.fileName();
}

QString TAppDM::DayLogFile() const
{
    return LogFileOf(FProgramPath, QStringLiteral(".log"));
}

QString TAppDM::ErrorLogFile() const
{
    return LogFileOf(FProgramPath, QStringLiteral(".err"));
}

void TAppDM::WriteDayLine(const QString &text, bool show)
{
    // The time is taken once, so the line in the file and the line on the desk carry the same
    // stamp. The file gets the line whatever show says.
    const QDateTime now = FClock.Now();
    AppendLogLine(DayLogFile(), now, text, true);
    if (show && DeskBuild && OnDisplay)
        OnDisplay(LogStamp(now, text));
}

void TAppDM::WriteDayLog(const QString &text)
{
    WriteDayLine(text, true);
}

// The file gets each protocol line; the setting decides only whether the desk shows it too.
void TAppDM::WriteProtocolLog(const QString &text)
{
    WriteDayLine(text, FSetting.ProtocolOnScreen);
}

void TAppDM::WriteErrorLog(const QString &text)
{
    WriteErrorLog(text, text);
}

void TAppDM::WriteErrorLog(const QString &text, const QString &shown)
{
    const QDateTime now = FClock.Now();
    AppendLogLine(ErrorLogFile(), now, text, false);
    if (DeskBuild && OnDisplay)
        OnDisplay(LogStamp(now, shown));
}

// Can be called again to take over changed settings. The database is closed first because its name
// and parameters are replaced below; it stays closed until CheckConnction opens it.
void TAppDM::LoadSetting()
{
    BellDatabase->Close();
    FSetting = ReadSetting();
    const TAppSetting &s = FSetting;
    TurnStylerDeviceD241.SetPort(s.RemotePort);
    // A number outside 0 to 2 changes nothing, so the mode set before stays. The server type below
    // is handled the same way.
    switch (s.Remote) {
    case 0: TurnStylerDeviceD241.SetRemoutDevice(TConState::velNone); break;
    case 1: TurnStylerDeviceD241.SetRemoutDevice(TConState::velServer); break;
    case 2: TurnStylerDeviceD241.SetRemoutDevice(TConState::VelClient); break;
    default: break;
    }
    switch (s.ServerType) {
    case 0: DeviceConnector1.SetConnectorType(TConnectorType::velEmpty); break;
    case 1: DeviceConnector1.SetConnectorType(TConnectorType::velNet); break;
    case 2: DeviceConnector1.SetConnectorType(TConnectorType::velComPort); break;
    default: break;
    }
    ComPort1.SetPort(s.ServerComPort);
    FAlgo = s.RFIDConvert;
    FScreen = s.Screen;
    TurnStylerDeviceD241.TimeDelayOpen = s.TimeDelayOpen;
    TurnStylerDeviceD241.TimeOut = s.TimeOut;
    StoreAllLog = s.StoreAllLog;
    IDLang = s.IDLang;
    // FindParam may return null, so the language is set only when the query has that parameter.
    // PassCommand sets it again for each card.
    if (TFIBXSQLVAR *p = pFIBQuery1->FindParam(QStringLiteral("IDLang")))
        p->SetAsInteger(IDLang);
    // Emptied first, or a second load would add the same parameters again after the old ones.
    BellDatabase->DBParams()->Clear();
    BellDatabase->SetDBName(s.DatabaseName());
    for (const QString &param : s.ConnectionParams())
        BellDatabase->DBParams()->Add(param);
    // Where the controller and monitor servers listen and who may reach them; an empty
    // peer list lets every host in.
    const TLinkSettings link = TLinkSettings::ReadFiles(SettingFile(), DefaultSettingFile());
    // Has to come after the two switches above: on a failure the calls in the handler must
    // override the modes those switches have just set.
    try {
        link.ApplyTo(WSocketServer1);
        link.ApplyTo(TurnStylerDeviceD241);
    } catch (const Exception &e) {
        // A peer list that cannot be read must not leave the servers open to every host.
        WriteErrorLog(e.Message());
        DeviceConnector1.SetConnectorType(TConnectorType::velEmpty);
        TurnStylerDeviceD241.SetRemoutDevice(TConState::velNone);
    }
    WriteDayLog(QStringLiteral("Load data"));
    if (s.GatesOpenForAll)
        WriteDayLog(QStringLiteral("Gates open for everyone: cards at gates are not checked"));
}

// If either the database or the device connector is down, both are closed and the database is
// opened afresh. A database that will not open does not raise out of here: the error is logged,
// LastDatabaseProblem gets the text for staff and the result is false.
bool TAppDM::CheckConnction()
{
    const bool up = BellDatabase->Connected() && DeviceConnector1.IsConnected();
    if (!up) {
        BellDatabase->Close();
        DeviceConnector1.CloseAll();
        // Cleared before the attempt, so the text of an earlier failure does not outlast a
        // successful opening.
        LastDatabaseProblem.clear();
        try {
            if (OpenPassDatabase(BellDatabase))
                WriteDayLog(QStringLiteral("Database created"));
            WriteDayLog(QStringLiteral("Database Open"));
        } catch (const Exception &e) {
            LastDatabaseProblem = DatabaseProblemText(BellDatabase->DBName(), e.Message());
            WriteErrorLog(e.Message() + u'\t' + BellDatabase->DBName(), LastDatabaseProblem);
        }
    }
    const bool linked = DeviceConnector1.IsConnected();
    // With the connector type set to empty there is no device link to wait for, so the database
    // alone decides the result.
    const bool result = DeviceConnector1.ConnectorType() == TConnectorType::velEmpty
                            ? BellDatabase->Connected()
                            : BellDatabase->Connected() && linked;
    TurnStylerDeviceD241.Connected();
    if (DeskBuild && result && OnRunning)
        OnRunning(true);
    return result;
}

void TAppDM::CloseAll()
{
    // The controllers are let go whether or not the database detaches.
    try {
        BellDatabase->Close();
    } catch (const Exception &e) {
        WriteErrorLog(e.Message() + u'\t' + BellDatabase->DBName());
    }
    DeviceConnector1.CloseAll();
    if (DeskBuild && OnRunning)
        OnRunning(false);
}

// The test for an active transaction lets the handlers call this whether the error came before the
// transaction started or after.
void TAppDM::RollbackPass()
{
    if (pFIBQuery1->Transaction() && pFIBQuery1->Transaction()->Active())
        pFIBQuery1->Transaction()->Rollback();
}

// The same query object serves all cards, so all four parameters are set each time and none is
// left from the card before. The transaction is still open on return: the caller commits it, or
// calls RollbackPass when this raises.
void TAppDM::PassCommand(const QString &device, const QString &card, const QString &command)
{
    pFIBQuery1->ParamByName(QStringLiteral("depotid"))->SetAsString(device);
    pFIBQuery1->ParamByName(QStringLiteral("rfid"))->SetAsString(card);
    pFIBQuery1->ParamByName(QStringLiteral("commandid"))->SetAsString(command);
    pFIBQuery1->ParamByName(QStringLiteral("idlang"))->SetAsInteger(IDLang);
    pFIBQuery1->ExecQuery();
}

void TAppDM::BalanceMessage(const QString &card, QVariant &mess)
{
    try {
        // Closed before the new card is set, so that Active() below tells whether this card's
        // query opened and no row of an earlier card is shown.
        InfoSQL->Close();
        InfoSQL->ParamByName(QStringLiteral("RFID"))->SetAsString(card);
        InfoSQL->Open();
    } catch (const Exception &e) {
        RollbackPass();
        WriteErrorLog(e.Message());
    }
    // Without a screen the message is empty, whatever the query gave.
    if (!FScreen) {
        mess = QString();
        return;
    }
    // The order of the tests matters: fields can be read only from an open dataset, and the
    // balance is used only once it is known not to be null. A balance of 150 comes out between
    // bars, ending in "150|||".
    if (!InfoSQL->Active())
        mess = QStringLiteral("|Системная|ошибка|||");
    else if (InfoSQL->FieldByName(QStringLiteral("amountcredit"))->IsNull())
        mess = QStringLiteral("|Счет|не найден|||");
    else
        mess = QStringLiteral("|Ваш баланс|") + InfoSQL->FieldByName(QStringLiteral("amountcredit"))->AsString() +
               QStringLiteral("|||");
}

void TAppDM::TurnStylerDeviceD241CheckSQL(QObject *, const QVariant &, const QVariant &deviceId,
                                          const QVariant &deviceType, const QVariant &cardnumber,
                                          const QVariant &status, TRequestPicture *, const QVariant &requestIndex,
                                          QVariant &mess, QVariant &result)
{
    const QString raw = cardnumber.toString();
    const bool placeholder = IsPlaceholderCard(raw);
    // A card that cannot be converted raises out of here: the driver reports it.
    const QString card = placeholder ? raw : ConvertCard(FAlgo, raw);
    const QString device = deviceId.toString();
    WriteProtocolLog(QStringList{QStringLiteral("SQL"), status.toString(), device, card}.join(u'\t'));
    // Admitting is the starting value; a refusal by the procedure or a database error below turns
    // it to 0. It is set after the card conversion, so a card that raises there leaves the
    // caller's result as it was.
    result = 1;
    const QString type = deviceType.toString();
    const int index = requestIndex.toInt();
    // Gates hold access rights as turnstiles do: the pass database decides for both.
    const bool gate = type == QLatin1String("G");
    if (type == QLatin1String("T") || gate) {
        if (index < 0 || index > 2)
            return;
        // Applies to gates only; turnstiles are still checked. The result stays 1 and no command
        // reaches the database. Just index 0 is logged, so the later requests add no lines of
        // their own.
        if (gate && FSetting.GatesOpenForAll) {
            if (index == 0)
                WriteDayLog(QStringList{QStringLiteral("Gate open for everyone"), device, card}.join(u'\t'));
            return;
        }
        try {
            if (index == 0) {
                // A placeholder card is sent unconverted and with its own command, H in place of
                // R.
                PassCommand(device, card, placeholder ? QStringLiteral("H") : QStringLiteral("R"));
                // Null or -1 in the first field refuses the card; any other number, 0 included,
                // admits it.
                const bool refuse = pFIBQuery1->Fields()->Vars(0)->IsNull() ||
                                    pFIBQuery1->Fields()->Vars(0)->AsInteger() == -1;
                // The text is the third field, so it is read only when the procedure returns at
                // least three.
                const QString text = pFIBQuery1->FieldCount() > 2 ? pFIBQuery1->Fields()->Vars(2)->AsString()
                                                                   : QString();
                // Committed before the result is set: if the commit fails, the handler below
                // refuses the card even though the procedure had admitted it.
                if (pFIBTransaction2->Active())
                    pFIBTransaction2->Commit();
                result = refuse ? 0 : 1;
                mess = FScreen ? text : QString();
            } else if (!placeholder) {
                // Reached for index 1, which sends F, and index 2, which sends G. A placeholder
                // card sends nothing for either.
                PassCommand(device, card, index == 1 ? QStringLiteral("F") : QStringLiteral("G"));
                if (pFIBTransaction2->Active())
                    pFIBTransaction2->Commit();
            }
        } catch (const Exception &e) {
            // A database error refuses the card. The rollback ends the write transaction, so the
            // next card does not start inside a failed one.
            result = 0;
            RollbackPass();
            WriteErrorLog(e.Message());
        }
    } else if (type == QLatin1String("I") && index == 0) {
        BalanceMessage(card, mess);
        // Stays 1 even when the balance could not be read, since the message itself tells of the
        // failure.
        result = 1;
    }
}

} // namespace vel
