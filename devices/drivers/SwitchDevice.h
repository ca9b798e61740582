#pragma once
// The switch device: keeps the relays of switch controllers on one serial line in the
// state the application wants. One record per (device, relay) with the wanted and the
// reported state; polls, switching on the application's word, switch-off at the end time.
#include "devices/drivers/DeviceMonitor.h"
#include "devices/drivers/TurnStylerDevice.h"
#include <QDateTime>

namespace vel::devices {

using TCheckStatusSwitch = std::function<void(QObject *Sender, const QVariant &AName, const QVariant &ADevice,
                                              const QVariant &ARelay, const QVariant &AStatus1,
                                              const QVariant &AStatus2, const QVariant &AStr)>;
using TCheckSQL = std::function<void(QObject *Sender, const QVariant &ADevice, const QVariant &ARelay,
                                     const QVariant &AStatus, const QVariant &AStatusDevice, const QVariant &AIndex,
                                     QVariant &AResult)>;
using TCheckEvent = std::function<void(QObject *Sender, const QVariant &ADevice, const QVariant &ARelay,
                                       const QVariant &AStatus, const QVariant &AStatusDevice, QVariant &NewStatus)>;

// One relay of one device.
struct TRelayInfo {
    QString Device;
    QString Relay;
    QString Status;       // wanted: "NONE", "ON", "OFF"
    QString StatusDevice; // reported: "NONE", "ON", "OFF", "NOTINLINE"
    QTime Starttime;
    QDateTime EndTime;
};

class TSwitchDevice : public QObject {
    Q_OBJECT
public:
    static constexpr int StackInterval = 3000;
    static constexpr int CheckInterval = 30000;

    explicit TSwitchDevice(QObject *owner = nullptr, Clock *clock = nullptr, bool designing = false);
    ~TSwitchDevice() override;

    // Published properties.
    int TimeDelayOpen = 2;
    int TimeOut = 5;
    TLogEvent OnLog;
    TLogEvent OnError;
    TCheckStatusSwitch OnCheckStatus;
    TCheckSQL OnCheckSQL;
    TCheckEvent OnNewItem;

    TComPort *ComPort() const { return FComPort; }
    void SetComPort(TComPort *port);
    QString Server() const { return FMonitor->Server(); }
    void SetServer(const QString &address) { FMonitor->SetServer(address); }
    int Port() const { return FMonitor->Port(); }
    void SetPort(int port) { FMonitor->SetPort(port); }
    TConState RemoutDevice() const { return FMonitor->Role(); }
    void SetRemoutDevice(TConState role) { FMonitor->SetRole(role); }
    TDeviceMonitor *Monitor() const { return FMonitor.get(); }

    TRelayInfo &Record(int i); // raises EListError for an index out of range
    bool StackRunning() const { return StackTime && StackTime->Enabled(); }

    void p_hw_ProtocolIn(const QString &S);
    int p_hw_FindDevice(const QString &Device, const QString &Relay);
    QString p_hw_CheckStatus(const QString &Device, const QString &Relay, const QString &Status,
                             const QDateTime &EndTime);
    bool p_hw_relay(const QString &Device, const QString &Relay);
    bool p_hw_SendComCommand(int i, int kind);
    bool p_hw_CheckStatusAll();
    int p_hw_SQLCheck(int i, int AIndex);
    int p_hw_checktimeout(const QDateTime &T1, const QDateTime &T2);
    static bool p_hw_checktimebetween(const QTime &T1, const QTime &T2, int N);
    void p_hw_CallStackArray();
    void OnCheckTimer();
    bool Connected();
    int StackItemsCount() const { return int(StackArray.size()); }
    QVariant StackItemGetValue(int Index, const QString &Name) const;
    bool StackItemSetValue(int Index, const QString &Name, const QVariant &Value);

private:
    void Log(const QString &text);
    void Error(const QString &text);
    void Guarded(const std::function<void()> &work);
    void Echo(const QString &text);
    void ShowinternalStatus(const QString &N, const QString &Device, const QString &Relay, const QString &Status1,
                            const QString &Status2);
    void Report(const QString &N, const TRelayInfo &r, const QString &monitorName = {});
    bool PortReady() const;
    void WriteRaw(const QString &frame);
    void WriteFrame(const QString &frame) { WriteRaw(CloseFrameOf(frame)); }
    static QString CloseFrameOf(const QString &frame);
    void ProtocolInDollar(const QString &S);
    void ProtocolInHash(const QString &S);
    void StepRecord(int i);

    Clock &FClock;
    bool FDesigning;
    QPointer<TComPort> FComPort;
    std::unique_ptr<TComDataPacket> FPacketDollar;
    std::unique_ptr<TComDataPacket> FPacketHash;
    std::unique_ptr<TClockTimer> StackTime;
    std::unique_ptr<TClockTimer> CheckTime;
    std::unique_ptr<TDeviceMonitor> FMonitor;
    std::vector<std::unique_ptr<TRelayInfo>> StackArray;
    bool IDBusy = false;
};

} // namespace vel::devices
