// TSwitchDevice: the relays of switch controllers kept in the state the application wants, polled
// and switched on one serial line.
#include "devices/drivers/SwitchDevice.h"
#include "devices/drivers/DeviceLine.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Boundary.h"
#include <QScopeGuard>
#include "turnstile/link/ControllerLine.h"

namespace vel::devices {

namespace {
// Keeps a record for each pair of device and relay with two states: Status, which the application
// wants, and StatusDevice, which the controller last reported. Packets enter through
// p_hw_ProtocolIn and update the records; p_hw_CallStackArray then runs StepRecord over them,
// which compares the two states, asks OnCheckSQL for permission and sends a relay frame where they
// differ. A second timer polls the controllers and sends settled records back to the start.
// Traffic and state changes are also raised as events and echoed to monitors in the server role.
const QString Relays[] = {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
} // namespace

VEL_PUBLISHED(TSwitchDevice)
{
    p.Property("ComPort", &TSwitchDevice::ComPort, &TSwitchDevice::SetComPort);
    p.Property("TimeDelayOpen", &TSwitchDevice::TimeDelayOpen).Default(2);
    p.Property("TimeOut", &TSwitchDevice::TimeOut).Default(5);
    p.Event<TLogEvent>("OnLog", &TSwitchDevice::OnLog);
    p.Event<TLogEvent>("OnError", &TSwitchDevice::OnError);
    p.Event<TCheckStatusSwitch>("OnCheckStatus", &TSwitchDevice::OnCheckStatus);
    p.Event<TCheckSQL>("OnCheckSQL", &TSwitchDevice::OnCheckSQL);
    p.Event<TCheckEvent>("OnNewItem", &TSwitchDevice::OnNewItem);
    PublishMonitorLink(p);
}

TSwitchDevice::TSwitchDevice(TComponent *AOwner, Clock *AClock, bool ADesigning)
    : TComponent(AOwner), FClock(AClock ? *AClock : Clock::System()), FDesigning(ADesigning),
      FLine(ADesigning, {.ProtocolIn = [this](const QString &p) { Guarded([&] { p_hw_ProtocolIn(p); }); },
                         .Log = [this](const QString &t) { Log(t); },
                         .Error = [this](const QString &t) { Error(t); },
                         .Status =
                             [this](const std::array<QString, 7> &f) {
                                 if (OnCheckStatus)
                                     Guarded([&] {
                                         TCheckStatusSwitch::Call(OnCheckStatus, this, f[0], f[1], f[2], f[3], f[4],
                                                                  QString());
                                     });
                             },
                         .ReportsErrors = [this] { return bool(OnError); }})
{
    // At design time there are no timers, and SetComPort does nothing. Only CheckTime is enabled
    // here; StackTime is handed to ActOn along with the packets.
    if (!FDesigning) {
        StackTime = FClock.NewTimer(StackInterval);
        StackTime->OnTimer = [this] { Guarded([this] { p_hw_CallStackArray(); }); };
        CheckTime = FClock.NewTimer(CheckInterval);
        CheckTime->OnTimer = [this] { Guarded([this] { OnCheckTimer(); }); };
        CheckTime->SetEnabled(true);
    }
}

TSwitchDevice::~TSwitchDevice()
{
    // Both timer handlers hold this object, so they are stopped before its members go.
    if (StackTime)
        StackTime->SetEnabled(false);
    if (CheckTime)
        CheckTime->SetEnabled(false);
}

void TSwitchDevice::SetComPort(TComPort *APort)
{
    if (!FDesigning)
        FLine.SetPort(APort);
}

TRelayInfo &TSwitchDevice::Record(int i)
{
    // A bad index raises EListError. The records are held by pointer, so the returned reference
    // stays valid when a handler or a packet adds another record.
    if (i < 0 || i >= StackItemsCount())
        throw EListError(QStringLiteral("Relay index out of bounds (%1)").arg(i));
    return *StackArray[size_t(i)];
}

// ---- texts and reports ----

void TSwitchDevice::Log(const QString &AText)
{
    RaiseText(OnLog, this, AText);
}

void TSwitchDevice::Error(const QString &AText)
{
    RaiseText(OnError, this, AText);
}

// Turns an exception of the work into a text for OnError. The result is false then, which
// p_hw_SQLCheck relies on to refuse a switch.
bool TSwitchDevice::Guarded(const std::function<void()> &work)
{
    return CallGuarded(work, [this](const QString &m) { Error(m); });
}

void TSwitchDevice::Echo(const QString &AText)
{
    // The role is tested first because Connected opens sockets: in the client role it would open
    // the client just to echo nothing.
    if (FLine.Monitor().Role() != TConState::velServer || !Connected())
        return;
    FLine.Monitor().Echo(AText, false, [this](const QString &m) { Error(m); });
}

void TSwitchDevice::ShowinternalStatus(const QString &N, const QString &Device, const QString &Relay,
                                       const QString &Status1, const QString &Status2)
{
    if (OnCheckStatus)
        Guarded([&] { TCheckStatusSwitch::Call(OnCheckStatus, this, N, Device, Relay, Status1, Status2, QString()); });
}

void TSwitchDevice::Report(const QString &N, const TRelayInfo &r, const QString &AMonitorName)
{
    // Copied before the event, so the monitors get the same values as the handler even if the
    // handler causes the record to change.
    const QString device = r.Device, relay = r.Relay, status = r.Status, statusDevice = r.StatusDevice;
    ShowinternalStatus(N, device, relay, status, statusDevice);
    Echo(DeviceStatusMessage(AMonitorName.isEmpty() ? N : AMonitorName, device, relay, status, statusDevice));
}

// ---- frames ----

bool TSwitchDevice::PortReady() const
{
    return FLine.PortReady();
}

QString TSwitchDevice::CloseFrameOf(const QString &AFrame)
{
    return CloseFrame(AFrame);
}

void TSwitchDevice::WriteRaw(const QString &AFrame)
{
    if (!PortReady()) {
        Error(PortNotReady);
        Echo(MonitorErrorMessage(PortNotReady));
        return;
    }
    try {
        FLine.Port()->WriteStr(ToWire(AFrame));
    } catch (const std::exception &e) {
        Error(ExceptionText(e));
        Echo(MonitorErrorMessage(ExceptionText(e)));
    }
    Log(SentPrefix + AFrame);
    Echo(MonitorLogMessage(SentPrefix + AFrame));
}

// Device "01A" and relay "5" give "$01A500", the seven characters the check covers. The frame does
// not say on or off: StepRecord sends the same one for both, and only after comparing the wanted
// state with the reported one.
bool TSwitchDevice::p_hw_relay(const QString &Device, const QString &Relay)
{
    WriteFrame(u'$' + Device + Relay + QStringLiteral("00"));
    return true;
}

// For device "01A", kind 0 sends "$01A000" and kind 1 with the default delay of 2 sends "$01A103".
// TimeDelayOpen must lie between 0 and 8, so that the sum stays one digit and the frame seven
// characters long. Other kinds send nothing.
bool TSwitchDevice::p_hw_SendComCommand(int i, int AKind)
{
    const QString device = Record(i).Device;
    if (AKind == 0)
        WriteFrame(u'$' + device + QStringLiteral("000"));
    else if (AKind == 1)
        WriteFrame(u'$' + device + QStringLiteral("10") + QString::number(TimeDelayOpen + 1));
    return true;
}

bool TSwitchDevice::p_hw_CheckStatusAll()
{
    WriteFrame(QStringLiteral("$000900"));
    return true;
}

// ---- records ----

int TSwitchDevice::p_hw_FindDevice(const QString &Device, const QString &Relay)
{
    for (size_t i = 0; i < StackArray.size(); ++i)
        if (StackArray[i]->Device == Device && StackArray[i]->Relay == Relay)
            return int(i);
    // An unknown pair gets a record at the end, so existing indexes stay valid and the result is
    // always a usable index. NONE in both states makes StepRecord poll the device and ask
    // OnNewItem.
    auto r = std::make_unique<TRelayInfo>();
    r->Device = Device;
    r->Relay = Relay;
    r->Status = QStringLiteral("NONE");
    r->StatusDevice = QStringLiteral("NONE");
    // StepRecord counts the time allowed for the first answer from here.
    r->Starttime = FClock.TimeOfDay();
    r->EndTime = FClock.Now();
    StackArray.push_back(std::move(r));
    return StackItemsCount() - 1;
}

QString TSwitchDevice::p_hw_CheckStatus(const QString &Device, const QString &Relay, const QString &Status,
                                        const QDateTime &EndTime)
{
    TRelayInfo &r = Record(p_hw_FindDevice(Device, Relay));
    // Only the wish and its end are recorded; the relay itself is switched later by StepRecord.
    r.Status = Status;
    r.EndTime = EndTime;
    Report(QStringLiteral("CHECK OLD"), r, QStringLiteral("CHECK"));
    for (int i = 0; i < StackItemsCount(); ++i)
        Log(QString::number(i) + u' ' + StackArray[size_t(i)]->Device + u' ' + StackArray[size_t(i)]->StatusDevice);
    return Status;
}

// AIndex names the question StepRecord asks: 0 to switch on, 1 to switch off, 2 to switch off
// because the time is over, 3 to give up a device that does not answer. Only 1 means yes. Without
// a handler the answer is 1; a wrong index or a failing handler gives -1.
int TSwitchDevice::p_hw_SQLCheck(int i, int AIndex)
{
    if (AIndex < 0 || AIndex > 3)
        return -1;
    int result = 1;
    const TRelayInfo &r = Record(i);
    if (OnCheckSQL) {
        Variant AResult = 1;
        // A failed permission check must not switch anything.
        if (!Guarded([&] { TCheckSQL::Call(OnCheckSQL, this, r.Device, r.Relay, r.Status, r.StatusDevice, AIndex, AResult); }))
            return -1;
        result = IntegerOr(AResult, -1);
    }
    return result;
}

int TSwitchDevice::p_hw_checktimeout(const QDateTime &T1, const QDateTime &T2)
{
    // Positive while T1 is still ahead of T2. The division cuts toward zero, so 999 ms past the
    // end still gives 0 and only a full second gives -1.
    const int seconds = int(T2.msecsTo(T1) / 1000);
    if (OnLog)
        Log(DateTimeToStr(QDateTimeToDateTime(T1)) + u' ' + DateTimeToStr(QDateTimeToDateTime(T2)) + u' '
            + QString::number(seconds));
    return seconds;
}

bool TSwitchDevice::p_hw_checktimebetween(const QTime &T1, const QTime &T2, int N)
{
    return SecondsBetweenTimes(T1, T2) > N;
}

Variant TSwitchDevice::StackItemGetValue(int, const QString &) const
{
    return Variant::Null();
}

bool TSwitchDevice::StackItemSetValue(int, const QString &, const Variant &)
{
    return false;
}

// ---- packets ----

void TSwitchDevice::p_hw_ProtocolIn(const QString &S)
{
    Log(ReadPrefix + S);
    Echo(MonitorLogMessage(ReadPrefix + S));
    // Once the packet has been handed to the server, it is not acted on here as well.
    if (FLine.HandedToServer(S, Connected(), QString()))
        return;
    if (S == QLatin1String("$000900")) {
        p_hw_CheckStatusAll();
        return;
    }
    // The three characters after "$" and the device: "$01A900" and its check match. The polls
    // StepRecord passes in take this way too.
    if (S.mid(4, 3) == QLatin1String("900")) {
        WriteRaw(S); // a poll of one device goes out as it is
        return;
    }
    TControllerDeviceLine::ActOn(
        S, [this](const QString &p) { ProtocolInDollar(p); }, [this](const QString &p) { ProtocolInHash(p); },
        StackTime.get(), [this] { p_hw_CallStackArray(); });
}

void TSwitchDevice::ProtocolInDollar(const QString &S)
{
    Echo(QStringLiteral("MESSAGE!") + S + u'&');
    // In "$01AN5" the device is 01A, the kind N and the relay 5; an end time may follow.
    const QString Device = S.mid(1, 3);
    const QString Kind = S.mid(4, 1);
    const QString Relay = S.mid(5, 1);
    TDateTime end = 0;
    // When no readable date and time follows, the end is set 354 days ahead.
    const QDateTime EndTime = TryStrToDateTime(S.mid(6).trimmed(), end) ? DateTimeToQDateTime(end)
                                                                       : FClock.Now().addDays(354);
    // N asks for the relay to be on until EndTime, F for it to be off. Other kinds have only been
    // echoed, and no relay frame is sent from here.
    if (Kind == u"N") {
        const QString St = p_hw_CheckStatus(Device, Relay, QStringLiteral("ON"), EndTime);
        ShowinternalStatus(QStringLiteral("COME"), Device, Relay, Kind, St);
        Echo(DeviceStatusMessage(QStringLiteral("COME"), Device, Relay, Kind, St));
    } else if (Kind == u"F") {
        TRelayInfo &r = Record(p_hw_FindDevice(Device, Relay));
        r.Status = QStringLiteral("OFF");
        Report(QStringLiteral("COME"), r);
    }
}

void TSwitchDevice::ProtocolInHash(const QString &S)
{
    const QString Device = S.mid(1, 3);
    const QString Text = S.mid(4);
    ShowinternalStatus(QStringLiteral("COME"), Device, QStringLiteral("NOCARDNUMBER"), Text, Text);
    Echo(DeviceStatusMessage(QStringLiteral("COME"), Device, QStringLiteral("NOCARDNUMBER"), Text, Text));
    // Other notices are reported and change no record.
    if (!Text.startsWith(QLatin1String("Relay"), Qt::CaseInsensitive))
        return;
    // Characters 6 to 9 of the notice report relays 8, 7, 6 and 5.
    for (int k = 0; k < 4; ++k) {
        // "Relay0001" thus reports relay 5 on and relays 6, 7 and 8 off. A position beyond the end
        // of a shorter notice counts as off.
        const qsizetype pos = 8 - k;
        const bool on = pos < Text.size() && Text.at(pos) == u'1';
        // A relay not seen before gets its record here, with Status still NONE.
        Record(p_hw_FindDevice(Device, Relays[k])).StatusDevice = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    }
}

// ---- state machine ----

void TSwitchDevice::StepRecord(int i)
{
    // The tests run in order and are not exclusive, so one step can pass through several states:
    // Status NONE with StatusDevice ON becomes OFF and ON, and the same call then asks to switch
    // the relay off. Moving a test changes which transitions share a step.
    TRelayInfo &r = *StackArray[size_t(i)];
    const QString stack = QStringLiteral("STACK");
    if (r.StatusDevice == u"NOTINLINE") {
        Report(stack, r);
        if (p_hw_SQLCheck(i, 3) == 1) {
            r.Status = QStringLiteral("OFF");
            ShowinternalStatus(stack, r.Device, r.Relay, r.Status, QStringLiteral("XXX"));
            Echo(DeviceStatusMessage(stack, r.Device, r.Relay, r.Status, QStringLiteral("XXX")));
            const QString text = QStringLiteral("Device ") + r.Device + QStringLiteral(" does not working");
            Error(text);
            Echo(MonitorErrorMessage(text));
        }
        // Set whatever the answer was. If giving up was refused and Status is still ON, the test
        // for ON and OFF below tries to switch the relay again in this same step.
        r.StatusDevice = QStringLiteral("OFF");
    }
    if (r.StatusDevice == u"NONE") {
        p_hw_ProtocolIn(CloseFrame(u'$' + r.Device + QStringLiteral("900")).chopped(1));
        // The device is polled at each step until a notice fills StatusDevice. More than two
        // seconds after Starttime it becomes NOTINLINE, which the next step handles, since that
        // test stands above.
        if (p_hw_checktimebetween(r.Starttime, FClock.TimeOfDay(), 2))
            r.StatusDevice = QStringLiteral("NOTINLINE");
        Report(stack, r);
    }
    if (r.Status == u"NONE") {
        // OFF stands when there is no handler or it fails before answering, so a new record does
        // not lead to switching on by itself.
        Variant NewStatus = QStringLiteral("OFF");
        if (OnNewItem) {
            try {
                TCheckEvent::Call(OnNewItem, this, r.Device, r.Relay, r.Status, r.StatusDevice, NewStatus);
            } catch (const std::exception &) {
                DropError("the new-item handler failed; the application's answer stays the default (a new item is no "
                          "error of the device)",
                          TDropKind::Noteworthy);
            }
        }
        r.Status = VarToStr(NewStatus);
    }
    if (r.Status == u"ON" && r.StatusDevice == u"OFF") {
        Report(stack, r);
        // A refusal drops the wish. After a permitted frame StatusDevice stays OFF until a notice
        // from the device says otherwise.
        if (p_hw_SQLCheck(i, 0) == 1)
            p_hw_relay(r.Device, r.Relay);
        else
            r.Status = QStringLiteral("OFF");
    }
    if (r.Status == u"OFF" && r.StatusDevice == u"ON") {
        Report(stack, r);
        if (p_hw_SQLCheck(i, 1) == 1) {
            // Taken as off without waiting for the notice, so the next step does not send a second
            // relay frame. On refusal the wish goes back to ON and the states agree again.
            r.StatusDevice = QStringLiteral("OFF");
            p_hw_relay(r.Device, r.Relay);
        } else {
            r.Status = QStringLiteral("ON");
        }
    }
    if (r.Status == u"ON" && r.StatusDevice == u"ON") {
        Report(stack, r);
        if (p_hw_checktimeout(r.EndTime, FClock.Now()) < 0) {
            if (p_hw_SQLCheck(i, 2) == 1) {
                r.Status = QStringLiteral("OFF");
                Report(stack, r);
                r.StatusDevice = QStringLiteral("OFF");
                Report(stack, r);
                p_hw_relay(r.Device, r.Relay);
            } else {
                // A refused end is put off by a minute, so the question is not repeated at every
                // step.
                r.EndTime = FClock.Now().addSecs(60);
            }
        }
    }
}

void TSwitchDevice::p_hw_CallStackArray()
{
    // Handling a packet or an event inside StepRecord can lead back here; the inner call returns
    // at once, and the guard clears the flag even when a step throws.
    if (IDBusy)
        return;
    IDBusy = true;
    const auto idle = qScopeGuard([this] { IDBusy = false; });
    // Going down from the last record, the pass skips those appended while it runs; they wait for
    // the next one.
    for (int i = StackItemsCount() - 1; i >= 0; --i)
        StepRecord(i);
}

void TSwitchDevice::OnCheckTimer()
{
    for (int i = StackItemsCount() - 1; i >= 0; --i) {
        TRelayInfo &r = *StackArray[size_t(i)];
        // A relay that is off as wanted returns to NONE, so the next step asks OnNewItem again and
        // the application can have it switched on.
        if (r.Status == u"OFF" && r.StatusDevice == u"OFF")
            r.Status = QStringLiteral("NONE");
    }
    // The answers to this common poll refresh StatusDevice through ProtocolInHash.
    p_hw_CheckStatusAll();
}

// ---- monitor link ----

bool TSwitchDevice::Connected()
{
    return FLine.Monitor().Connected(PortReady(), [this](const QString &m) { Error(m); });
}

} // namespace vel::devices
