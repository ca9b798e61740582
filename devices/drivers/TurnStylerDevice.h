#pragma once
// The turnstile and door device: controllers on one serial line of its own. One pending
// request per device address, decisions through OnCheckSQL, open and close frames with
// their XOR check, the request states on a 100-ms timer, status reports through
// OnCheckStatus and the monitor link.
#include "devices/drivers/DeviceEvents.h"
#include "devices/drivers/ControllerDeviceLine.h"
#include "devices/drivers/DeviceMonitor.h"
#include "platform/rtl/StringList.h"
#include "platform/variant/Variant.h"
#include "platform/serial/Clock.h"
#include "platform/serial/ComPort.h"
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vel::devices {

using TPicture = QImage;

VEL_EVENT(TCheckStatusDevice, void(TObject *Sender, const Variant &AName, const Variant &Device,
                                   const Variant &Cardnumber, const Variant &Status1, const Variant &Status2))
VEL_EVENT(TCheckSQLDevice, void(TObject *Sender, const Variant &Device, const Variant &Cardnumber,
                                const Variant &Status, TPicture *Img, const Variant &AIndex, Variant &AResult))
VEL_EVENT(TGetImg, void(TObject *Sender, const QString &Device, TPicture *Img))

// The states of a request; handlers and reports see them as text (StateText).
enum class TDoorState { New, Open, Close, NoAnswer, Timeout, Progress, Finish };
QString StateText(TDoorState AState);

// One pending request.
struct TRFidInfo {
    QString Cardnumber;
    QString Device;
    TDoorState Status = TDoorState::New;
    QString StatusHard;
    QTime Starttime;
    std::unique_ptr<TPicture> Img;
    int sys = 0;
};

class TTurnStylerDevice : public TComponent {
    VEL_CLASS(TTurnStylerDevice, TComponent)

public:
    static constexpr int StackInterval = 100;

    explicit TTurnStylerDevice(TComponent *AOwner = nullptr, Clock *AClock = nullptr, bool ADesigning = false);
    ~TTurnStylerDevice() override;

    // Published properties.
    TStrings *DeviceList() const { return FDeviceList.get(); }
    void SetDeviceList(TStrings *Value) { FDeviceList->Assign(Value); }
    int RelayOpen = 1;
    int RelayClose = 0;
    int RelayOpenDoor = 3;
    int RelayCloseDoor = 0;
    int TimeDelayOpen = 2;
    int TimeOut = 5;
    QString DoorIndex = QStringLiteral("D");
    // Events (TLogEvent, TLogEvent, TCheckStatusDevice, TCheckSQLDevice, TGetImg).
    TMethod OnLog;
    TMethod OnError;
    TMethod OnCheckStatus;
    TMethod OnCheckSQL;
    TMethod OnGetImg;

    TComPort *ComPort() const { return FLine.Port(); }
    void SetComPort(TComPort *APort);
    QString Server() const;
    void SetServer(const QString &AAddress);
    int Port() const;
    void SetPort(int APort);
    TConState RemoutDevice() const;
    void SetRemoutDevice(TConState ARole);
    TDeviceMonitor *Monitor() { return &FLine.Monitor(); }

    int RequestCount() const { return int(StackArray.size()); }
    TRFidInfo &Request(int i); // raises EListError for an index out of range
    bool StackRunning() const { return StackTime && StackTime->Enabled(); }

    void p_hw_ProtocolIn(const QString &S);
    QString p_hw_CheckStatus(const QString &Device, const QString &Cardnumber, const QString &Kind);
    int p_hw_FindDevice(const QString &Device) const;
    int p_hw_FindDeviceByRelay(const QString &Device, const QString &Cardnumber);
    bool p_hw_SendComCommand(int i, int AKind);
    bool p_hw_relay(const QString &Device, const QString &Relay, int Mode);
    bool p_hw_CheckStatusAll();
    int p_hw_SQLCheck(int i, int AIndex);
    void p_hw_CallStackArray();
    static bool p_hw_checktimeout(const QTime &T1, const QTime &T2, int N);
    bool Connected();
    void SetTimerInterval(int AValue);

private:
    void Log(const QString &AText);
    void Error(const QString &AText);
    // Runs outside code at the component boundary: what it raises goes to OnError with the code.
    void Guarded(const std::function<void()> &work, const QString &code = {});
    void ServerEcho(const QString &AText);
    void ShowinternalStatus(const QString &N, const QString &Device, const QString &Cardnumber,
                            const QString &Status1, const QString &Status2);
    void Report(const QString &N, const TRFidInfo &r);
    void WriteFrame(const QString &AFrame, const QString &ACode);
    bool PortReady() const;
    TRFidInfo &AppendRequest(const QString &Device, const QString &Cardnumber);
    bool IsDoor(const QString &Device) const;
    static bool IsTurnstile(const QString &Device);
    bool Older(const TRFidInfo &r, int ASeconds) const;
    void ProtocolInDollar(const QString &S);
    void ProtocolInHash(const QString &S);
    void ButtonPressed(const QString &Device);
    // The action of one request in a pass; true when it is to be freed.
    bool StepRequest(int i);
    void FreeRequest(int i);
    void ClientStatus(const std::array<QString, 7> &f);

    Clock &FClock;
    bool FDesigning;
    std::unique_ptr<TStringList> FDeviceList = std::make_unique<TStringList>();
    TControllerDeviceLine FLine;
    std::unique_ptr<TClockTimer> StackTime;
    std::vector<std::unique_ptr<TRFidInfo>> StackArray;
    bool IDBusy = false;
};

} // namespace vel::devices
