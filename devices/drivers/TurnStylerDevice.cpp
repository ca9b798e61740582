// TTurnStylerDevice: turnstile and door controllers on a serial line, one pending request per
// address, decisions through OnCheckSQL, the request states on a timer.
#include "devices/drivers/TurnStylerDevice.h"
#include "devices/drivers/DeviceCodes.h"
#include "devices/drivers/DeviceLine.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Boundary.h"
#include <QScopeGuard>
#include "turnstile/link/ControllerLine.h"

namespace vel::devices {

namespace {

// The packet as a log line may show it: the card number of a read ("R") is masked.
QString LoggedPacket(const QString &S)
{
    // For "$05AR1234" the first five characters stay readable and only "1234" is masked. A read
    // without data after the "R" has nothing to hide and passes unchanged.
    if (S.size() > 5 && S.startsWith(u'$') && S.at(4) == u'R')
        return S.left(5) + MaskCard(S.mid(5));
    return S;
}
} // namespace

QString StateText(TDoorState AState)
{
    switch (AState) {
    case TDoorState::New: return QStringLiteral("NEW");
    case TDoorState::Open: return QStringLiteral("OPEN");
    case TDoorState::Close: return QStringLiteral("CLOSE");
    case TDoorState::NoAnswer: return QStringLiteral("NOANSWER");
    case TDoorState::Timeout: return QStringLiteral("TIMEOUT");
    case TDoorState::Progress: return QStringLiteral("PROGRESS");
    case TDoorState::Finish: return QStringLiteral("FINISH");
    }
    return {};
}

// The Default values repeat the member initialisers in the header (1, 0, 3, 0, 2 and 5), so change
// both places together.
VEL_PUBLISHED(TTurnStylerDevice)
{
    p.Property("DeviceList", &TTurnStylerDevice::DeviceList, &TTurnStylerDevice::SetDeviceList);
    p.Property("ComPort", &TTurnStylerDevice::ComPort, &TTurnStylerDevice::SetComPort);
    p.Property("RelayOpen", &TTurnStylerDevice::RelayOpen).Default(1);
    p.Property("RelayClose", &TTurnStylerDevice::RelayClose).Default(0);
    p.Property("RelayOpenDoor", &TTurnStylerDevice::RelayOpenDoor).Default(3);
    p.Property("RelayCloseDoor", &TTurnStylerDevice::RelayCloseDoor).Default(0);
    p.Property("TimeDelayOpen", &TTurnStylerDevice::TimeDelayOpen).Default(2);
    p.Property("TimeOut", &TTurnStylerDevice::TimeOut).Default(5);
    p.Event<TLogEvent>("OnLog", &TTurnStylerDevice::OnLog);
    p.Event<TLogEvent>("OnError", &TTurnStylerDevice::OnError);
    p.Event<TCheckStatusDevice>("OnCheckStatus", &TTurnStylerDevice::OnCheckStatus);
    p.Event<TCheckSQLDevice>("OnCheckSQL", &TTurnStylerDevice::OnCheckSQL);
    p.Event<TGetImg>("OnGetImg", &TTurnStylerDevice::OnGetImg);
    PublishMonitorLink(p);
    p.Property("DoorIndex", &TTurnStylerDevice::DoorIndex);
}

TTurnStylerDevice::TTurnStylerDevice(TComponent *AOwner, Clock *AClock, bool ADesigning)
    : TComponent(AOwner), FClock(AClock ? *AClock : Clock::System()), FDesigning(ADesigning),
      FLine(ADesigning, {.ProtocolIn = [this](const QString &p) { Guarded([&] { p_hw_ProtocolIn(p); }); },
                         .Log = [this](const QString &t) { Log(t); },
                         .Error = [this](const QString &t) { Error(t); },
                         .Status = [this](const std::array<QString, 7> &f) { ClientStatus(f); },
                         .ReportsErrors = [this] { return bool(OnError); }})
{
    // At design time no timer is made and StackTime stays null, which is why its other users test
    // it first.
    if (!FDesigning) {
        StackTime = FClock.NewTimer(StackInterval);
        StackTime->OnTimer = [this] { Guarded([this] { p_hw_CallStackArray(); }); };
    }
}

TTurnStylerDevice::~TTurnStylerDevice()
{
    // StackArray is declared after StackTime and so is destroyed before it. Stopping the timer
    // here keeps a pass from running on a list that is already gone.
    if (StackTime)
        StackTime->SetEnabled(false);
}

void TTurnStylerDevice::SetComPort(TComPort *APort)
{
    if (!FDesigning)
        FLine.SetPort(APort);
}

QString TTurnStylerDevice::Server() const { return FLine.Monitor().Server(); }
void TTurnStylerDevice::SetServer(const QString &AAddress)
{
    FLine.Monitor().SetServer(AAddress);
}
int TTurnStylerDevice::Port() const { return FLine.Monitor().Port(); }
void TTurnStylerDevice::SetPort(int APort)
{
    FLine.Monitor().SetPort(APort);
}
TConState TTurnStylerDevice::RemoutDevice() const { return FLine.Monitor().Role(); }
void TTurnStylerDevice::SetRemoutDevice(TConState ARole)
{
    FLine.Monitor().SetRole(ARole);
}

TRFidInfo &TTurnStylerDevice::Request(int i)
{
    if (i < 0 || i >= RequestCount())
        throw EListError(QStringLiteral("Request index out of bounds (%1)").arg(i));
    return *StackArray[size_t(i)];
}

// ---- texts and reports ----

void TTurnStylerDevice::Log(const QString &AText)
{
    if (OnLog)
        Guarded([&] { TLogEvent::Call(OnLog, this, AText); }, Codes::Report);
}

void TTurnStylerDevice::Error(const QString &AText)
{
    // This is not run through Guarded, because Guarded reports what it catches by calling Error.
    RaiseText(OnError, this, AText);
}

void TTurnStylerDevice::Guarded(const std::function<void()> &work, const QString &code)
{
    CallGuarded(work, [this](const QString &m) { Error(m); }, code);
}

void TTurnStylerDevice::ServerEcho(const QString &AText)
{
    // Only a server with a working link echoes; in the other roles the text is dropped without a
    // report.
    if (FLine.Monitor().Role() != TConState::velServer || !Connected())
        return;
    // A failed echo is reported locally only. Echoing that report would lead straight back here.
    FLine.Monitor().Echo(AText, true, [this](const QString &m) { Error(Codes::Report + m); });
}

void TTurnStylerDevice::ShowinternalStatus(const QString &N, const QString &Device, const QString &Cardnumber,
                                           const QString &Status1, const QString &Status2)
{
    // The local handler runs first and is guarded, so an exception in it does not keep the report
    // from the monitor link.
    if (OnCheckStatus)
        Guarded([&] { TCheckStatusDevice::Call(OnCheckStatus, this, N, Device, Cardnumber, Status1, Status2); },
                Codes::Report);
    ServerEcho(DeviceStatusMessage(N, Device, Cardnumber, Status1, Status2));
}

void TTurnStylerDevice::Report(const QString &N, const TRFidInfo &r)
{
    // Copies: a handler may change the request.
    const QString device = r.Device, card = r.Cardnumber, status = StateText(r.Status);
    ShowinternalStatus(N, device, card, status, status);
}

// ---- frames ----

bool TTurnStylerDevice::PortReady() const
{
    return FLine.PortReady();
}

void TTurnStylerDevice::WriteFrame(const QString &AFrame, const QString &ACode)
{
    // A frame that finds the port not ready is dropped, not queued; the caller learns of it only
    // through OnError and the echo.
    if (!PortReady()) {
        Error(Codes::Frame + PortNotReady);
        ServerEcho(MonitorErrorMessage(Codes::Frame + PortNotReady));
        return;
    }
    // Declared outside the try block so that the catch can tell a frame that could not be built
    // (still empty) from one whose writing failed.
    QString closed;
    try {
        closed = CloseFrame(AFrame);
        FLine.Port()->WriteStr(ToWire(closed));
    } catch (const std::exception &e) {
        Error(ACode + ExceptionText(e));
        ServerEcho(MonitorErrorMessage(ACode + ExceptionText(e)));
        if (closed.isEmpty())
            return; // no frame could be made: nothing to log as sent
    }
    Log(SentPrefix + closed);
    ServerEcho(MonitorLogMessage(SentPrefix + closed));
}

// Kind 0 closes, kind 1 opens, and any other kind sends nothing. With the default properties,
// opening turnstile "05A" gives "$05A103" and opening door "05D" gives "$05D323", before
// CloseFrame completes them; the last digit is TimeDelayOpen + 1. Raises EListError for a bad
// index.
bool TTurnStylerDevice::p_hw_SendComCommand(int i, int AKind)
{
    const TRFidInfo &r = Request(i);
    const QString head = u'$' + r.Device;
    if (AKind == 0)
        WriteFrame(head + QString::number(RelayClose) + u'0' + u'0', Codes::Frame);
    else if (AKind == 1 && IsTurnstile(r.Device))
        WriteFrame(head + QString::number(RelayOpen) + u'0' + QString::number(TimeDelayOpen + 1), Codes::Frame);
    else if (AKind == 1)
        WriteFrame(head + QString::number(RelayOpenDoor) + u'2' + QString::number(TimeDelayOpen + 1), Codes::Frame);
    return true;
}

// Works without a pending request and takes the relay as text. In mode 1, door "05D" with relay
// "3" gives "$05D320", while a turnstile gets "00" at the end, as in mode 0. Other modes send
// nothing.
bool TTurnStylerDevice::p_hw_relay(const QString &Device, const QString &Relay, int Mode)
{
    const QString head = u'$' + Device + Relay;
    if (Mode == 0 || (Mode == 1 && IsTurnstile(Device)))
        WriteFrame(head + QStringLiteral("00"), Codes::Frame);
    else if (Mode == 1)
        WriteFrame(head + QStringLiteral("20"), Codes::Frame);
    return true;
}

bool TTurnStylerDevice::p_hw_CheckStatusAll()
{
    WriteFrame(QStringLiteral("$000900"), Codes::Poll);
    return true;
}

// ---- requests ----

bool TTurnStylerDevice::IsTurnstile(const QString &Device)
{
    // The third character of the address decides the type, and the comparison is case-sensitive.
    // The length test must come first, since at(2) needs three characters.
    return Device.size() >= 3 && Device.at(2) == u'A';
}

bool TTurnStylerDevice::IsDoor(const QString &Device) const
{
    // Only the first character of DoorIndex counts; with an empty DoorIndex no device is a door.
    return Device.size() >= 3 && !DoorIndex.isEmpty() && Device.at(2) == DoorIndex.at(0);
}

bool TTurnStylerDevice::p_hw_checktimeout(const QTime &T1, const QTime &T2, int N)
{
    // The comparison is strict: with N = 3, a difference of exactly 3 seconds is not yet a
    // timeout.
    return SecondsBetweenTimes(T1, T2) > N;
}

bool TTurnStylerDevice::Older(const TRFidInfo &r, int ASeconds) const
{
    // The age counts from the creation of the request, as state changes do not restart Starttime.
    // The limits in StepRequest are therefore total ages, not times spent in one state.
    return p_hw_checktimeout(r.Starttime, FClock.TimeOfDay(), ASeconds);
}

int TTurnStylerDevice::p_hw_FindDevice(const QString &Device) const
{
    for (size_t i = 0; i < StackArray.size(); ++i)
        if (StackArray[i]->Device == Device)
            return int(i);
    return -1;
}

TRFidInfo &TTurnStylerDevice::AppendRequest(const QString &Device, const QString &Cardnumber)
{
    auto r = std::make_unique<TRFidInfo>();
    r->Cardnumber = Cardnumber;
    r->Device = Device;
    r->Status = TDoorState::New;
    r->Starttime = FClock.TimeOfDay();
    r->Img = std::make_unique<TPicture>();
    // The list holds pointers, so references to requests stay valid when a handler causes another
    // one to be appended and the vector reallocates.
    StackArray.push_back(std::move(r));
    return *StackArray.back();
}

// Matches on address and card number together and appends a New request when there is none, so it
// never returns -1. It can thus add a second request for an address, of which p_hw_FindDevice sees
// only the first.
int TTurnStylerDevice::p_hw_FindDeviceByRelay(const QString &Device, const QString &Cardnumber)
{
    for (size_t i = 0; i < StackArray.size(); ++i)
        if (StackArray[i]->Device == Device && StackArray[i]->Cardnumber == Cardnumber)
            return int(i);
    AppendRequest(Device, Cardnumber);
    return RequestCount() - 1;
}

QString TTurnStylerDevice::p_hw_CheckStatus(const QString &Device, const QString &Cardnumber, const QString &Kind)
{
    QString status;
    // A pending request for the address wins over a new card. If card 111 is waiting as Open and
    // card 222 is read, the result is "OPEN", the request keeps 111, and 222 appears only in the
    // report.
    const int i = p_hw_FindDevice(Device);
    if (i >= 0) {
        status = StateText(StackArray[size_t(i)]->Status);
    } else {
        TRFidInfo &r = AppendRequest(Device, Cardnumber);
        status = StateText(r.Status);
        if (OnGetImg)
            Guarded([&] { TGetImg::Call(OnGetImg, this, Device, r.Img.get()); }, Codes::Handler);
    }
    ShowinternalStatus(QStringLiteral("CHECK"), Device, Cardnumber, Kind, status);
    return status;
}

// Asks the application about request i: index 0 for a new request, 1 after a timeout, 2 when
// finished, 3 when there was no answer. For index 0, StepRequest takes 0 as close and 1 as open;
// for the others, 1 frees the request.
int TTurnStylerDevice::p_hw_SQLCheck(int i, int AIndex)
{
    if (AIndex < 0 || AIndex > 3)
        return -1;
    // This value stands when there is no handler or the handler raises: a new request stays
    // undecided (-1), while one in an end state is released (1). A handler that returns without
    // setting AResult yields -1 for every index.
    int result = AIndex == 0 ? -1 : 1;
    TRFidInfo &r = Request(i);
    if (OnCheckSQL) {
        Variant AResult = -1;
        Guarded(
            [&] {
                TCheckSQLDevice::Call(OnCheckSQL, this, r.Device, r.Cardnumber, StateText(r.Status), r.Img.get(),
                                      AIndex, AResult);
                result = IntegerOr(AResult, -1);
            },
            Codes::Handler);
    }
    // A placeholder card goes to Open whatever the answer was. StepRequest relies on this for
    // answer 1 and overwrites it with Close for answer 0.
    if (AIndex == 0 && IsPlaceholderCard(r.Cardnumber))
        r.Status = TDoorState::Open;
    return result;
}

void TTurnStylerDevice::FreeRequest(int i)
{
    // Later requests move down by one index, so a loop over the list must not go on with its old
    // index after this.
    StackArray.erase(StackArray.begin() + i);
}

// ---- packets ----

void TTurnStylerDevice::p_hw_ProtocolIn(const QString &APacket)
{
    // The check is verified and removed before anything is read from the packet; a bad packet is
    // reported and has no other effect.
    const std::optional<QString> body = StripReceivedCheck(APacket);
    if (!body) {
        Error(Codes::BadCheck + QStringLiteral("Bad CRC ") + LoggedPacket(APacket));
        return;
    }
    const QString &S = *body;
    Log(ReadPrefix + LoggedPacket(S));
    ServerEcho(MonitorLogMessage(ReadPrefix + LoggedPacket(S)));
    // The packet is passed on with its check still attached. Once it has been handed over, this
    // side does nothing more with it, so no request is created here.
    if (FLine.HandedToServer(APacket, Connected(), Codes::Client))
        return;
    if (S == QLatin1String("$000900")) {
        p_hw_CheckStatusAll();
        return;
    }
    TControllerDeviceLine::ActOn(
        S, [this](const QString &p) { ProtocolInDollar(p); }, [this](const QString &p) { ProtocolInHash(p); },
        StackTime.get(), [this] { p_hw_CallStackArray(); });
}

void TTurnStylerDevice::ProtocolInDollar(const QString &S)
{
    // "$05AR1234" splits into device "05A", kind "R" and data "1234".
    const QString Device = S.mid(1, 3);
    const QString Kind = S.mid(4, 1);
    const QString Data = S.mid(5);
    // An unlisted address is reported but still handled like the others.
    if (FDeviceList->IndexOf(Device) < 0)
        Error(Codes::DeviceNotFound + QStringLiteral("Device not found ") + Device);
    if (Kind == u"R") {
        const QString St = p_hw_CheckStatus(Device, Data, QStringLiteral("R"));
        ShowinternalStatus(QStringLiteral("COME"), Device, Data, St, St);
        return;
    }
    // Only a read may create a request; the remaining kinds act on a pending one and are ignored
    // without it. They just set the status, and the next pass asks OnCheckSQL and frees the
    // request.
    const int i = p_hw_FindDevice(Device);
    if (i < 0)
        return;
    TRFidInfo &r = *StackArray[size_t(i)];
    if (Kind == u"P") {
        // For a door "P" already ends the request, while a turnstile waits in Progress until "G"
        // finishes it, "F" fails it or its time runs out.
        if (IsDoor(Device))
            r.Status = TDoorState::Finish;
        else if (IsTurnstile(Device))
            r.Status = TDoorState::Progress;
    } else if (Kind == u"G") {
        r.Status = TDoorState::Finish;
    } else if (Kind == u"F") {
        r.Status = TDoorState::Timeout;
    } else {
        return;
    }
    Report(QStringLiteral("COME"), r);
}

// Without a pending request the button creates one under ButtonCard, which the next pass decides
// like a card. A request still in New is opened at once, and the move to Open keeps the pass from
// asking about it. In other states the press is ignored.
void TTurnStylerDevice::ButtonPressed(const QString &Device)
{
    const int i = p_hw_FindDevice(Device);
    if (i < 0) {
        p_hw_CheckStatus(Device, ButtonCard, QStringLiteral("R"));
    } else if (StackArray[size_t(i)]->Status == TDoorState::New) {
        p_hw_SendComCommand(i, 1);
        StackArray[size_t(i)]->Status = TDoorState::Open;
    }
}

void TTurnStylerDevice::ProtocolInHash(const QString &S)
{
    const QString Device = S.mid(1, 3);
    const QString Text = S.mid(4);
    const auto is = [&Text](const char *word) { return Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    const auto request = [this, &Device]() -> TRFidInfo * {
        const int i = p_hw_FindDevice(Device);
        return i < 0 ? nullptr : StackArray[size_t(i)].get();
    };
    // Controllers that announce themselves are added once to the device list, so their later
    // packets no longer raise the "Device not found" report.
    const auto announce = [this, &Device] {
        if (FDeviceList->IndexOf(Device) < 0)
            FDeviceList->Add(Device);
    };
    if (is("HardReset") || is("Wait-Card")) {
        announce();
    } else if (Text.left(5).compare(QLatin1String("Relay"), Qt::CaseInsensitive) == 0) {
        announce();
        // Any non-empty StatusHard proves that the controller reacted, and StepRequest then no
        // longer moves the open request to NoAnswer.
        if (TRFidInfo *r = request())
            r->StatusHard = QStringLiteral("RELAY");
    } else if (is("CRC-ERROR")) {
        if (TRFidInfo *r = request())
            r->StatusHard = QStringLiteral("CRC-ERROR");
    } else if (is("Gate-Open")) {
        if (TRFidInfo *r = request()) {
            r->StatusHard = QStringLiteral("GATEOPEN");
            // An opened gate completes a door request; a turnstile request keeps its status and
            // waits for the passage packets.
            if (IsDoor(Device))
                r->Status = TDoorState::Finish;
        }
    } else if ((is("Btn-Activ") && IsDoor(Device)) || is("InG-Activ")) {
        ButtonPressed(Device);
    }
    ShowinternalStatus(QStringLiteral("COME"), Device, QStringLiteral("NOCARDNUMBER"), Text, Text);
}

// ---- state machine ----

bool TTurnStylerDevice::StepRequest(int i)
{
    TRFidInfo &r = *StackArray[size_t(i)];
    if (r.Status == TDoorState::New) {
        Report(QStringLiteral("STACK"), r);
        const int v = p_hw_SQLCheck(i, 0);
        if (v == 0) {
            p_hw_SendComCommand(i, 0);
            r.Status = TDoorState::Close;
        } else if (v == 1) {
            p_hw_SendComCommand(i, 1);
            if (!IsPlaceholderCard(r.Cardnumber))
                r.Status = TDoorState::Open;
        }
    }
    if (r.Status == TDoorState::Open) {
        Report(QStringLiteral("STACK"), r);
        // With TimeOut at 5, a turnstile request times out once it is more than 7 seconds old; a
        // door request has a fixed limit of 3 seconds.
        if (IsTurnstile(r.Device) && Older(r, TimeOut + 2))
            r.Status = TDoorState::Timeout;
        if (IsDoor(r.Device) && Older(r, 3))
            r.Status = TDoorState::Timeout;
    }
    // With no hardware reaction recorded, the request gives up after more than 1 second, well
    // before the limits above.
    if (r.StatusHard.isEmpty() && r.Status == TDoorState::Open && Older(r, 1))
        r.Status = TDoorState::NoAnswer;
    if (r.Status == TDoorState::NoAnswer) {
        Report(QStringLiteral("STACK"), r);
        // Any answer other than 1 keeps the request, and the question is asked again on each pass.
        if (p_hw_SQLCheck(i, 3) == 1)
            return true;
    }
    if (r.Status == TDoorState::Timeout) {
        Report(QStringLiteral("STACK"), r);
        if (p_hw_SQLCheck(i, 1) == 1)
            return true;
    }
    if (r.Status == TDoorState::Close) {
        Report(QStringLiteral("STACK"), r);
        return true;
    }
    if (r.Status == TDoorState::Progress) {
        Report(QStringLiteral("STACK"), r);
        // With TimeOut at 5 the limit is 15 seconds from creation. The Timeout test lies above, so
        // the application is asked in the next pass.
        if (IsTurnstile(r.Device) && Older(r, TimeOut + 10))
            r.Status = TDoorState::Timeout;
    }
    if (r.Status == TDoorState::Finish) {
        Report(QStringLiteral("STACK"), r);
        if (p_hw_SQLCheck(i, 2) == 1)
            return true;
    }
    return false;
}

void TTurnStylerDevice::p_hw_CallStackArray()
{
    // A handler may cause a nested call while a request is being stepped; the flag turns that call
    // away, so the request in hand cannot be freed beneath it.
    if (!IDBusy) {
        // The count is taken once, so requests added during the pass wait for the next one.
        const int count = RequestCount();
        for (int i = 0; i < count && i < RequestCount(); ++i) {
            IDBusy = true;
            const auto idle = qScopeGuard([this] { IDBusy = false; });
            if (StepRequest(i)) {
                // At most one request is freed per pass, because the erase shifts the indices. The
                // others, and the stopping of the timer on an empty list, wait for the next pass.
                FreeRequest(i);
                return;
            }
        }
    }
    if (StackArray.empty() && StackTime)
        StackTime->SetEnabled(false);
}

void TTurnStylerDevice::SetTimerInterval(int AValue)
{
    if (StackTime)
        StackTime->SetInterval(AValue);
}

// ---- monitor link ----

bool TTurnStylerDevice::Connected()
{
    const QString code = FLine.Monitor().Role() == TConState::velServer ? Codes::Server : Codes::Client;
    return FLine.Monitor().Connected(PortReady(), [this, &code](const QString &m) { Error(code + m); });
}

void TTurnStylerDevice::ClientStatus(const std::array<QString, 7> &f)
{
    // Only the first five of the seven fields are used. The handler is called directly, not
    // through ShowinternalStatus, so a status received over the link is not echoed again.
    if (OnCheckStatus)
        Guarded([&] { TCheckStatusDevice::Call(OnCheckStatus, this, f[0], f[1], f[2], f[3], f[4]); }, Codes::Report);
}

} // namespace vel::devices
