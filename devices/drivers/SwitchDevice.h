#pragma once
// The switch device: keeps the relays of switch controllers on one serial line in the
// state the application wants. One record per (device, relay) with the wanted and the
// reported state; polls, switching on the application's word, switch-off at the end time.
#include "devices/drivers/DeviceMonitor.h"
#include "devices/drivers/TurnStylerDevice.h"
#include <QDateTime>

namespace vel::devices {

VEL_EVENT(TCheckStatusSwitch, void(TObject *Sender, const Variant &AName, const Variant &ADevice, const Variant &ARelay,
                                   const Variant &AStatus1, const Variant &AStatus2, const Variant &AStr))
VEL_EVENT(TCheckSQL, void(TObject *Sender, const Variant &ADevice, const Variant &ARelay, const Variant &AStatus,
                          const Variant &AStatusDevice, const Variant &AIndex, Variant &AResult))
VEL_EVENT(TCheckEvent, void(TObject *Sender, const Variant &ADevice, const Variant &ARelay, const Variant &AStatus,
                            const Variant &AStatusDevice, Variant &NewStatus))

// One relay of one device.
struct TRelayInfo {
    QString Device;
    QString Relay;
    QString Status;       // wanted: "NONE", "ON", "OFF"
    QString StatusDevice; // reported: "NONE", "ON", "OFF", "NOTINLINE"
    QTime Starttime;
    QDateTime EndTime;
};

class TSwitchDevice : public TComponent {
    VEL_CLASS(TSwitchDevice, TComponent)

public:
    static constexpr int StackInterval = 3000;
    static constexpr int CheckInterval = 30000;

    explicit TSwitchDevice(TComponent *AOwner = nullptr, Clock *AClock = nullptr, bool ADesigning = false);
    ~TSwitchDevice() override;

    // Published properties.
    int TimeDelayOpen = 2;
    int TimeOut = 5;
    // Events (TLogEvent, TLogEvent, TCheckStatusSwitch, TCheckSQL, TCheckEvent).
    TMethod OnLog;
    TMethod OnError;
    TMethod OnCheckStatus;
    TMethod OnCheckSQL;
    TMethod OnNewItem;

    TComPort *ComPort() const { return FLine.Port(); }
    void SetComPort(TComPort *APort);
    QString Server() const { return FLine.Monitor().Server(); }
    void SetServer(const QString &AAddress) { FLine.Monitor().SetServer(AAddress); }
    int Port() const { return FLine.Monitor().Port(); }
    void SetPort(int APort) { FLine.Monitor().SetPort(APort); }
    TConState RemoutDevice() const { return FLine.Monitor().Role(); }
    void SetRemoutDevice(TConState ARole) { FLine.Monitor().SetRole(ARole); }
    TDeviceMonitor *Monitor() { return &FLine.Monitor(); }

    TRelayInfo &Record(int i); // raises EListError for an index out of range
    bool StackRunning() const { return StackTime && StackTime->Enabled(); }

    void p_hw_ProtocolIn(const QString &S);
    int p_hw_FindDevice(const QString &Device, const QString &Relay);
    QString p_hw_CheckStatus(const QString &Device, const QString &Relay, const QString &Status,
                             const QDateTime &EndTime);
    bool p_hw_relay(const QString &Device, const QString &Relay);
    bool p_hw_SendComCommand(int i, int AKind);
    bool p_hw_CheckStatusAll();
    int p_hw_SQLCheck(int i, int AIndex);
    int p_hw_checktimeout(const QDateTime &T1, const QDateTime &T2);
    static bool p_hw_checktimebetween(const QTime &T1, const QTime &T2, int N);
    void p_hw_CallStackArray();
    void OnCheckTimer();
    bool Connected();
    int StackItemsCount() const { return int(StackArray.size()); }
    Variant StackItemGetValue(int Index, const QString &Name) const;
    bool StackItemSetValue(int Index, const QString &Name, const Variant &Value);

private:
    void Log(const QString &AText);
    void Error(const QString &AText);
    // Runs outside code at the component boundary; false when it raised (reported through OnError).
    bool Guarded(const std::function<void()> &work);
    void Echo(const QString &AText);
    void ShowinternalStatus(const QString &N, const QString &Device, const QString &Relay, const QString &Status1,
                            const QString &Status2);
    void Report(const QString &N, const TRelayInfo &r, const QString &AMonitorName = {});
    bool PortReady() const;
    void WriteRaw(const QString &AFrame);
    void WriteFrame(const QString &AFrame) { WriteRaw(CloseFrameOf(AFrame)); }
    static QString CloseFrameOf(const QString &AFrame);
    void ProtocolInDollar(const QString &S);
    void ProtocolInHash(const QString &S);
    void StepRecord(int i);

    Clock &FClock;
    bool FDesigning;
    TControllerDeviceLine FLine;
    std::unique_ptr<TClockTimer> StackTime;
    std::unique_ptr<TClockTimer> CheckTime;
    std::vector<std::unique_ptr<TRelayInfo>> StackArray;
    bool IDBusy = false;
};

} // namespace vel::devices
