// TTurnStylerDeviceD24: requests per device and card, decisions through OnCheckSQL, commands
// through the connector, status reports.
#include "turnstile/TurnstileDriver.h"
#include "platform/rtl/DroppedError.h"
#include "platform/vcl/Boundary.h"
#include "turnstile/link/ControllerLine.h"

namespace vel {

namespace {

// Turns event lines into pending requests and status reports, and decisions on those requests into
// controller commands. A line from the connector or from a monitor connection enters
// p_hw_ProtocolIn, which creates or updates entries in StackArray; timer passes then step them,
// asking OnCheckSQL and sending through the connector. In the VelClient role lines are forwarded
// to the remote server instead, and its status reports come back through FMonitorReader. When
// designing, neither timers nor sockets are created, which is why many methods test them for null.
const QString PortFailure = QStringLiteral("Порт не открыт или не назначен");
const QString ControllerFailure = QStringLiteral("Контроллер %1 не подключен");
const QString ReadPrefix = QStringLiteral("%Считано с порта% ");
const QString SentPrefix = QStringLiteral("%Отправлено на порт% ");

// An invalid variant counts as 0, but a value that does not convert, such as the text "abc",
// raises. p_hw_SQLCheck catches that and keeps its default result.
int VariantToInt(const QVariant &v)
{
    if (!v.isValid())
        return 0;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok)
        throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (Integer)")
                                .arg(QString::fromLatin1(v.typeName())));
    return n;
}

} // namespace

// The clock is kept by reference, so a clock passed in must outlive the driver.
TTurnStylerDeviceD24::TTurnStylerDeviceD24(QObject *AOwner, Clock *AClock, bool ADesigning)
    : QObject(AOwner), FClock(AClock ? *AClock : Clock::System()), FDesigning(ADesigning)
{
    FMonitorReader.OnLog = [this](const QString &text) { Log(text); };
    FMonitorReader.OnError = [this](const QString &text) { Log(text); };
    FMonitorReader.OnStatus = [this](const std::array<QString, 7> &f) { DeliverMonitorStatus(f); };
    if (FDesigning)
        return;
    // StackTime is not switched on here: p_hw_ProtocolIn starts it when a line arrives, and the
    // pass stops it once the stack is empty. PingTimer runs from the start.
    StackTime = FClock.NewTimer(StackInterval);
    StackTime->OnTimer = [this] { Guarded([this] { p_hw_CallStackArray(); }); };
    PingTimer = FClock.NewTimer(PingInterval);
    PingTimer->OnTimer = [this] { Guarded([this] { DevicePingTime(); }); };
    PingTimer->SetEnabled(true);

    DeviceServer = std::make_unique<TServerSocket>();
    DeviceServer->OnClientConnect = [this](const QString &peer) { Log(QStringLiteral("%Client Connected% ") + peer); };
    DeviceServer->OnClientDisconnect = [this](const QString &peer) {
        try {
            Log(QStringLiteral("%Client Disconnected% ") + peer);
        } catch (...) {
            DropError("the monitor is gone either way");
        }
    };
    DeviceServer->OnClientRefused = [this](const QString &peer) { Log(QStringLiteral("%Client Refused% ") + peer); };
    DeviceServer->OnClientRead = [this](const QString &peer, const QByteArray &block) { ServerRead(peer, block); };
    DeviceServer->OnClientError = [this](int number) { return ClientSocketError(number); };
    DeviceClient = std::make_unique<TClientSocket>();
    DeviceClient->OnRead = [this](const QByteArray &block) { ClientRead(block); };
    DeviceClient->OnError = [this](int number) { return ClientSocketError(number); };
}

TTurnStylerDeviceD24::~TTurnStylerDeviceD24()
{
    // Sockets and timers go before the lists because their callbacks capture this and work on
    // those lists. The connector is detached last, as its OnGetData also captures this.
    DeviceServer.reset();
    DeviceClient.reset();
    StackTime.reset();
    PingTimer.reset();
    StackArray.clear();
    FDeviceList.clear();
    SetConnector(nullptr);
}

void TTurnStylerDeviceD24::Log(const QString &AText)
{
    if (OnLog)
        OnLog(this, AText);
}

void TTurnStylerDeviceD24::Error(const QString &AText)
{
    if (OnError)
        OnError(this, AText);
}

void TTurnStylerDeviceD24::Guarded(const std::function<void()> &work)
{
    // Timer and socket events end here: nothing may escape into the event loop.
    CallGuarded(work, [](const QString &m) { qWarning("Turnstile driver: %s", qPrintable(m)); });
}

void TTurnStylerDeviceD24::SetConnector(TDeviceConnector *AConnector)
{
    // OnGetData is a single slot, so the former connector must be emptied or it would go on
    // calling this driver. Setting the same connector again merely reinstalls the handler.
    if (FConnector && FConnector != AConnector)
        FConnector->OnGetData = nullptr;
    FConnector = AConnector;
    if (FConnector)
        FConnector->OnGetData = [this](QObject *sender, const QString &line) { OnConnectorData(sender, line); };
}

void TTurnStylerDeviceD24::OnConnectorData(QObject *, const QString &ALine)
{
    p_hw_ProtocolIn(ALine);
}

void TTurnStylerDeviceD24::SetServer(const QString &AAddress)
{
    FServer = AAddress;
    if (DeviceClient) {
        // An open link would keep the old address; after closing, the next call to Connected opens
        // the client with the new one.
        DeviceClient->Close();
        DeviceClient->Address = AAddress;
    }
}

void TTurnStylerDeviceD24::SetPort(int APort)
{
    // One port number serves both roles: the server listens on it and the client connects to it,
    // so both ends are closed for the change.
    Fport = APort;
    if (DeviceServer) {
        DeviceServer->Close();
        DeviceServer->Port = APort;
    }
    if (DeviceClient) {
        DeviceClient->Close();
        DeviceClient->Port = APort;
    }
}

void TTurnStylerDeviceD24::SetRemoutDevice(TConState ARole)
{
    FRemoutDevice = ARole;
    // When designing there are no sockets to close, so only the role is stored.
    if (FDesigning)
        return;
    if (ARole == TConState::velServer)
        DeviceClient->Close();
    else
        DeviceServer->Close();
}

QString TTurnStylerDeviceD24::MonitorAddress() const
{
    return DeviceServer ? DeviceServer->Address : QString();
}

void TTurnStylerDeviceD24::SetMonitorAddress(const QString &AAddress)
{
    if (!DeviceServer)
        return;
    // Closed first so that the address takes effect when Connected next opens the listener.
    DeviceServer->Close();
    DeviceServer->Address = AAddress;
}

void TTurnStylerDeviceD24::SetMonitorAllowedPeers(const QStringList &AEntries)
{
    if (DeviceServer)
        DeviceServer->SetAllowedPeers(AEntries);
}

quint16 TTurnStylerDeviceD24::MonitorListeningPort() const
{
    return DeviceServer && DeviceServer->Active() ? DeviceServer->ListeningPort() : 0;
}

// The reference stays good while other requests are appended, since the stack holds pointers, but
// it dies with FreeRequest for that entry.
TRFidInfo &TTurnStylerDeviceD24::Request(int i)
{
    if (i < 0 || i >= RequestCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return *StackArray[size_t(i)];
}

// ---- reports ----

void TTurnStylerDeviceD24::ShowinternalStatus(const QString &AName, const QString &IP, const QString &Device,
                                              const QString &DeviceType, const QString &Cardnumber,
                                              const QString &Status1, const QString &Status2, bool AToMonitor)
{
    if (OnCheckStatus) {
        // The report of a failed report goes no further.
        const auto report = [this](const QString &m) { CallGuarded([&] { Error(m); }, nullptr); };
        // An exception from the handler is passed to Error and goes no further, so a faulty status
        // display cannot stop a request's step or the message to the monitors below.
        CallGuarded([&] { OnCheckStatus(this, AName, IP, Device, DeviceType, Cardnumber, Status1, Status2); }, report,
                    QStringLiteral("[07] "));
    }
    if (AToMonitor)
        SendToMonitor(MonitorStatusMessage(AName, IP, Device, DeviceType, Cardnumber, Status1, Status2));
}

void TTurnStylerDeviceD24::ReportRequest(const QString &AName, const TRFidInfo &r)
{
    // The handler may change or free the request while it runs; the copy keeps the strings passed
    // by reference valid until the report is done.
    const TRFidInfo copy = r;
    ShowinternalStatus(AName, copy.IP, copy.Device, copy.DeviceType, copy.CardNumber, copy.Status, copy.Status);
}

// ---- event lines ----

void TTurnStylerDeviceD24::p_hw_ProtocolIn(const QString &AMess)
{
    Log(QStringLiteral("%Считано с порта*% ") + AMess);
    if (FRemoutDevice == TConState::velServer)
        SendToMonitor(MonitorLogMessage(ReadPrefix + AMess));
    // A client decides nothing itself: the raw line goes to the server, whose ServerRead feeds it
    // into this same method there.
    if (FRemoutDevice == TConState::VelClient) {
        SendToMonitor(AMess);
        return;
    }
    if (AMess.startsWith(u'$'))
        ProtocolInDollar(AMess);
    else if (AMess.startsWith(u'#'))
        ProtocolInHash(AMess);
    // The first line after an idle period is handled by a pass at once, not after a full timer
    // interval. If the line left no request, that pass switches the timer off again. While the
    // timer already runs, a new request waits for the next tick.
    if (StackTime && !StackTime->Enabled()) {
        StackTime->SetEnabled(true);
        p_hw_CallStackArray();
    }
}

// An event for a device with no pending request changes nothing and gives no COME report.
void TTurnStylerDeviceD24::SetRequestStatus(const QString &IP, const QString &Device, const QString &AStatus)
{
    const int i = p_hw_FindDevice(IP, Device);
    if (i < 0)
        return;
    TRFidInfo &r = Request(i);
    r.Status = AStatus;
    ReportRequest(QStringLiteral("COME"), r);
}

void TTurnStylerDeviceD24::ProtocolInDollar(const QString &AMess)
{
    const QString IP = ParseMessageField(AMess, QStringLiteral("IP"));
    const QString Device = ParseMessageField(AMess, QStringLiteral("DEVICE"));
    const QString DeviceType = ParseMessageField(AMess, QStringLiteral("DEVICETYPE"));
    const QString code = ParseMessageField(AMess, QStringLiteral("STATUSSHORT"));
    const QString card = ParseMessageField(AMess, QStringLiteral("CARDNUMBER"));
    // Every line counts as a sign of life, but only for a device already listed by an earlier
    // PING.
    UpdatePing(IP, Device);
    if (code == u"ET") {
        if (!CheckET)
            return;
        // The controller echoes the two CRC digits that SendCommand returned.
        const int i = p_hw_FindDevice(IP, Device);
        if (i >= 0 && Request(i).CRC == card.left(2)) {
            Request(i).Command.clear();
            Request(i).Finish = true;
        }
    } else if (code == u"RQ") {
        // A request no command could reach is neither decided nor recorded: a gate opened by
        // hand at a controller that is not there must not read as opened.
        if (!ControllerReady(IP, Device))
            return;
        // Gives "NEW" for a fresh request, or the status of the one already pending for the
        // device, in which case the new card is not recorded. The COME report carries that status.
        const QString status = p_hw_CheckStatus(IP, Device, DeviceType, card, QStringLiteral("RQ"));
        ShowinternalStatus(QStringLiteral("COME"), IP, Device, DeviceType, card, status, status);
    } else if (code == u"PR") {
        const int i = p_hw_FindDevice(IP, Device);
        // For type D this event completes the request; other types go on through PROGRESSSTART and
        // PROGRESS until GR arrives.
        if (i >= 0)
            SetRequestStatus(IP, Device, Request(i).DeviceType == u"D" ? QStringLiteral("FINISH") : QStringLiteral("PROGRESSSTART"));
    } else if (code == u"GR") {
        SetRequestStatus(IP, Device, QStringLiteral("FINISH"));
    } else if (code == u"FK") {
        SetRequestStatus(IP, Device, QStringLiteral("TIMEOUT"));
    }
}

void TTurnStylerDeviceD24::ProtocolInHash(const QString &AMess)
{
    const QString IP = ParseMessageField(AMess, QStringLiteral("IP"));
    const QString Device = ParseMessageField(AMess, QStringLiteral("DEVICE"));
    const QString DeviceType = ParseMessageField(AMess, QStringLiteral("DEVICETYPE"));
    const QString status = ParseMessageField(AMess, QStringLiteral("STATUS"));
    UpdatePing(IP, Device);
    // Upper case is used for the comparisons only; the closing COME report shows the status as it
    // was received.
    const QString code = status.toUpper();
    if (code == u"CC") {
        ShowinternalStatus(QStringLiteral("STACK"), IP, Device, DeviceType, {}, QStringLiteral("CONNECTED"), QStringLiteral("CONNECTED"));
    } else if (code == u"DC") {
        ShowinternalStatus(QStringLiteral("STACK"), IP, Device, DeviceType, {}, QStringLiteral("DISCONNECTED"), QStringLiteral("DISCONNECTED"));
    } else if (code == u"PING") {
        DevicePing(IP, Device, DeviceType);
    } else if (code == u"CROSS") {
        // A crossing is signalled with an AL frame only when no device at this IP has a pending
        // request; with one pending, only the COME report below is made.
        if (p_hw_FindIP(IP) == -1) {
            ShowinternalStatus(QStringLiteral("STACK"), IP, Device, DeviceType, {}, QStringLiteral("CROSS"), QStringLiteral("CROSS"), false);
            if (FConnector)
                FConnector->SendCommand(QStringLiteral("AL") + IP + u':' + Device);
        }
    } else if (code == u"BTPH") {
        const int i = p_hw_FindDevice(IP, Device);
        // The first BTPH creates a request under ButtonCard. A further one while that request, or
        // another for the device, is still NEW sends GO without waiting for the decision. In any
        // later status it has no effect on the request.
        if (i < 0) {
            p_hw_CheckStatus(IP, Device, DeviceType, ButtonCard, QStringLiteral("RQ"));
        } else if (Request(i).Status == u"NEW") {
            p_hw_SendComCommand(i, 1);
            Request(i).Status = QStringLiteral("OPEN");
        }
    }
    ShowinternalStatus(QStringLiteral("COME"), IP, Device, DeviceType, QStringLiteral("NOCARDNUMBER"), status, status);
}

// ---- requests ----

TRFidInfo &TTurnStylerDeviceD24::AppendRequest(const QString &IP, const QString &Device, const QString &DeviceType,
                                               const QString &Cardnumber)
{
    auto r = std::make_unique<TRFidInfo>();
    r->IP = IP;
    r->Device = Device;
    r->DeviceType = DeviceType;
    r->CardNumber = Cardnumber;
    r->Status = QStringLiteral("NEW");
    // Every timeout of the request is measured from this time of day; neither sending a command
    // nor a change of status renews it.
    r->Starttime = FClock.TimeOfDay();
    r->Img = std::make_shared<TRequestPicture>();
    StackArray.push_back(std::move(r));
    return *StackArray.back();
}

QString TTurnStylerDeviceD24::p_hw_CheckStatus(const QString &IP, const QString &Device, const QString &DeviceType,
                                               const QString &Cardnumber, const QString &Status)
{
    // A device with a pending request does not get a second one here: the call reports the
    // incoming status beside the pending one and returns the latter.
    const int i = p_hw_FindDevice(IP, Device);
    if (i >= 0) {
        const QString pending = Request(i).Status;
        ShowinternalStatus(QStringLiteral("CHECK"), IP, Device, DeviceType, Cardnumber, Status, pending);
        return pending;
    }
    TRFidInfo &r = AppendRequest(IP, Device, DeviceType, Cardnumber);
    // Holding a share keeps the picture alive through OnGetImg even if the request is removed
    // during the call.
    const std::shared_ptr<TRequestPicture> img = r.Img;
    if (OnGetImg)
        OnGetImg(this, Device, img.get());
    ShowinternalStatus(QStringLiteral("CHECK"), IP, Device, DeviceType, Cardnumber, Status, QStringLiteral("NEW"));
    return QStringLiteral("NEW");
}

// Returns the first request with this Device, or -1. The IP plays no part in the match, unlike in
// DevicePingFind.
int TTurnStylerDeviceD24::p_hw_FindDevice(const QString &, const QString &Device) const
{
    for (size_t i = 0; i < StackArray.size(); ++i)
        if (StackArray[i]->Device == Device)
            return int(i);
    return -1;
}

int TTurnStylerDeviceD24::p_hw_FindIP(const QString &IP) const
{
    for (size_t i = 0; i < StackArray.size(); ++i)
        if (StackArray[i]->IP == IP)
            return int(i);
    return -1;
}

// The relay is matched against, and stored in, CardNumber. A missing entry is appended with status
// NEW, so the result is always a usable index, never -1.
int TTurnStylerDeviceD24::p_hw_FindDeviceByRelay(const QString &IP, const QString &Device, const QString &DeviceType,
                                                 const QString &Relay)
{
    for (size_t i = 0; i < StackArray.size(); ++i)
        if (StackArray[i]->Device == Device && StackArray[i]->CardNumber == Relay)
            return int(i);
    AppendRequest(IP, Device, DeviceType, Relay);
    return RequestCount() - 1;
}

void TTurnStylerDeviceD24::p_hw_manual(const QString &IP, const QString &Device, const QString &Status)
{
    const int i = p_hw_FindDevice(IP, Device);
    // A pending request just gets the new status, and the next pass acts on it. Without one,
    // Status is not used: a made-up RQ line with HandOpenCard takes the normal path, so the role
    // and the ControllerReady test apply to it as well.
    if (i >= 0)
        Request(i).Status = Status;
    else
        p_hw_ProtocolIn(u'$' + IP + u':' + Device + QStringLiteral("RQ") + HandOpenCard + QStringLiteral("00"));
}

bool TTurnStylerDeviceD24::PortReady()
{
    // IsConnected opens the link when it can, so asking here may open the port.
    return FConnector && FConnector->IsConnected();
}

void TTurnStylerDeviceD24::ReportPortFailure()
{
    Error(QStringLiteral("[04] ") + PortFailure);
    SendToMonitor(MonitorErrorMessage(QStringLiteral("[04] ") + PortFailure));
}

bool TTurnStylerDeviceD24::ControllerReady(const QString &IP, const QString &Device)
{
    // Must come before Reaches, which opens nothing: on a link not yet opened, Reaches alone would
    // refuse a controller that could be served.
    if (!PortReady()) {
        ReportPortFailure();
        return false;
    }
    if (FConnector->Reaches(IP))
        return true;
    const QString failure = QStringLiteral("[04] ") + ControllerFailure.arg(IP + u':' + Device);
    Error(failure);
    SendToMonitor(MonitorErrorMessage(failure));
    return false;
}

// The result is true on every path, also when the port is closed or sending fails, so it says
// nothing about success. Failures show only through Error and the monitor message.
bool TTurnStylerDeviceD24::p_hw_SendComCommand(int i, int AYesnot)
{
    if (!PortReady()) {
        ReportPortFailure();
        return true;
    }
    if (AYesnot != 0 && AYesnot != 1)
        return true;
    TRFidInfo &r = Request(i);
    const QString tail = r.IP + u':' + r.Device + r.InfoMess;
    const QString code = AYesnot == 1 ? QStringLiteral("GO") : QStringLiteral("PH");
    QString command;
    QString display;
    if (r.DeviceType == u"G") {
        command = code + tail;
        display = QStringLiteral("SH") + tail;
    } else if (r.DeviceType == u"I") {
        display = QStringLiteral("SH") + tail;
    } else if (r.DeviceType == u"T") {
        command = code + tail;
        if (!r.InfoMess.isEmpty())
            display = QStringLiteral("SH") + tail;
    }
    try {
        if (!display.isEmpty())
            FConnector->SendCommand(display);
        // Stored before sending, so that with CheckET on a command whose sending raised is still
        // repeated by RepeatCommand. Finish is reset for the acknowledgement of this new command.
        r.Command = command;
        r.Finish = false;
        r.CRC = command.isEmpty() ? QString() : FConnector->SendCommand(command);
        r.CRCtime = FClock.TimeOfDay();
    } catch (const Exception &e) {
        const QString failure = (AYesnot == 1 ? QStringLiteral("[045] ") : QStringLiteral("[044] ")) + e.Message();
        Error(failure);
        SendToMonitor(MonitorErrorMessage(failure));
    }
    Log(SentPrefix + command);
    SendToMonitor(MonitorLogMessage(SentPrefix + command));
    return true;
}

// AIndex names the occasion: 0 asks for the decision, 1 reports a timeout, 2 a finished passage, 3
// no answer or a CRC error, 5 the start of progress. Without a handler, or when it raises, the
// decision is -1 and the others give 1, so requests still leave the stack.
int TTurnStylerDeviceD24::p_hw_SQLCheck(int i, int AIndex)
{
    int result;
    if (AIndex == 0)
        result = -1;
    else if (AIndex == 1 || AIndex == 2 || AIndex == 3 || AIndex == 5)
        result = 1;
    else
        return -1;
    TRFidInfo &r = Request(i);
    if (OnCheckSQL) {
        QVariant mess;
        // A handler that returns without setting the result yields -1, not the default used when
        // there is no handler.
        QVariant aresult = -1;
        const std::shared_ptr<TRequestPicture> img = r.Img;
        CallGuarded(
            [&] {
                OnCheckSQL(this, r.IP, r.Device, r.DeviceType, r.CardNumber, r.Status, img.get(), AIndex, mess,
                           aresult);
                // Converted before InfoMess is taken, so an answer that does not convert leaves
                // the old display text in place as well.
                result = VariantToInt(aresult);
                if (AIndex == 0)
                    r.InfoMess = mess.toString();
            },
            [this](const QString &m) { Error(m); }, QStringLiteral("[05] "));
    }
    // Placeholder cards go to OPEN whatever the decision was; StepRequest then overwrites that on
    // -1 or 0, and otherwise StepOpen turns it into FINISH on the next pass.
    if (AIndex == 0 && IsPlaceholderCard(r.CardNumber))
        r.Status = QStringLiteral("OPEN");
    return result;
}

bool TTurnStylerDeviceD24::p_hw_relay(const QString &, const QString &, const QString &, int)
{
    if (!PortReady())
        ReportPortFailure();
    return true;
}

bool TTurnStylerDeviceD24::p_hw_CheckStatusAll()
{
    if (!PortReady())
        ReportPortFailure();
    return true;
}

void TTurnStylerDeviceD24::SetTimerInterval(int AValue)
{
    if (StackTime)
        StackTime->SetInterval(AValue);
}

// ---- ping supervision ----

int TTurnStylerDeviceD24::DevicePingFind(const QString &IP, const QString &Device) const
{
    for (size_t i = 0; i < FDeviceList.size(); ++i)
        if (FDeviceList[i]->IP == IP && FDeviceList[i]->Device == Device)
            return int(i);
    return -1;
}

// Unknown devices are not added here; only DevicePing lists them, so a device that has never sent
// PING is not supervised.
void TTurnStylerDeviceD24::UpdatePing(const QString &IP, const QString &Device)
{
    const int i = DevicePingFind(IP, Device);
    if (i >= 0)
        FDeviceList[size_t(i)]->Pingtime = FClock.TimeOfDay();
}

void TTurnStylerDeviceD24::DevicePing(const QString &IP, const QString &Device, const QString &DeviceType)
{
    int i = DevicePingFind(IP, Device);
    if (i < 0) {
        FDeviceList.push_back(std::make_unique<TDevicelist>(TDevicelist{IP, Device, DeviceType, {}}));
        i = int(FDeviceList.size()) - 1;
    }
    FDeviceList[size_t(i)]->Pingtime = FClock.TimeOfDay();
    ShowinternalStatus(QStringLiteral("STACK"), IP, Device, DeviceType, {}, QStringLiteral("PING"), QStringLiteral("PING"));
}

void TTurnStylerDeviceD24::DevicePingTime()
{
    const QTime now = FClock.TimeOfDay();
    for (size_t i = 0; i < FDeviceList.size(); ++i) {
        // A copy, because the status handler may lead to another PING that grows the list while
        // the strings are in use.
        const TDevicelist entry = *FDeviceList[i];
        // A silent device stays listed, so NOPING is reported again on each PingTimer tick until a
        // line from it renews Pingtime.
        if (SecondsBetweenTimes(entry.Pingtime, now) > pingdelay)
            ShowinternalStatus(QStringLiteral("STACK"), entry.IP, entry.Device, entry.DeviceType, {},
                               QStringLiteral("NOPING"), QStringLiteral("NOPING"));
    }
}

// ---- monitor link ----

bool TTurnStylerDeviceD24::Connected()
{
    switch (FRemoutDevice) {
    case TConState::velNone:
        return FConnector && FConnector->IsConnected();
    case TConState::velServer:
        if (!DeviceServer)
            return false;
        OpenedEnd(*DeviceServer, [this](const QString &AMessage) { Error(QStringLiteral("[06] ") + AMessage); });
        return FConnector && FConnector->IsConnected() && DeviceServer->Active();
    case TConState::VelClient:
        return DeviceClient &&
               OpenedEnd(*DeviceClient, [this](const QString &AMessage) { Error(QStringLiteral("[01] ") + AMessage); });
    }
    return false;
}

void TTurnStylerDeviceD24::SendToMonitor(const QString &AMess)
{
    // Connected is called for its side effect too: the first message opens the listener or the
    // client link.
    if (FRemoutDevice == TConState::velNone || !Connected())
        return;
    const QString code = FRemoutDevice == TConState::velServer ? QStringLiteral("[07] ") : QStringLiteral("[01] ");
    QByteArray bytes;
    try {
        // Converted once for all receivers; text that cannot be converted is reported and sent to
        // nobody.
        bytes = ToWire(AMess);
    } catch (const Exception &e) {
        Error(code + e.Message());
        return;
    }
    if (FRemoutDevice == TConState::VelClient) {
        try {
            DeviceClient->SendText(bytes);
        } catch (const Exception &e) {
            Error(code + e.Message());
        }
        return;
    }
    for (QTcpSocket *c : DeviceServer->Connections()) {
        try {
            DeviceServer->SendText(c, bytes);
        } catch (const Exception &e) {
            Error(code + e.Message());
            // Only the failing monitor is dropped, and the loop goes on to the others.
            DeviceServer->CloseConnection(c);
        }
    }
}

void TTurnStylerDeviceD24::ServerRead(const QString &, const QByteArray &ABlock)
{
    // The whole block is taken as one event line and handled like a line from the connector. This
    // is how lines forwarded by a VelClient reach the decision.
    Guarded([&] { p_hw_ProtocolIn(FromWire(ABlock)); });
}

void TTurnStylerDeviceD24::ClientRead(const QByteArray &ABlock)
{
    Guarded([&] { FMonitorReader.Feed(FromWire(ABlock)); });
}

void TTurnStylerDeviceD24::DeliverMonitorStatus(const std::array<QString, 7> &f)
{
    // The final false keeps a report received from the server from being sent straight back to it.
    ShowinternalStatus(f[0], f[1], f[2], f[3], f[4], f[5], f[6], false);
}

// Returns true only when an OnError handler is set to receive the report; the socket gets this
// value as the outcome of its error event.
bool TTurnStylerDeviceD24::ClientSocketError(int ANumber)
{
    if (!OnError)
        return false;
    Error(QStringLiteral("[12] Client Error Code %1").arg(ANumber));
    return true;
}

} // namespace vel
