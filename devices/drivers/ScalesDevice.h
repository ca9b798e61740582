#pragma once
// The scales device: reads the weight from an electronic scale on a serial port, in one
// of four built-in protocols chosen by ScalesType. GetWeight asks and waits, or lets the
// reading arrive through OnWeight; a timer can ask periodically.
#include "devices/drivers/DeviceEvents.h"
#include "devices/drivers/RawPacket.h"
#include "devices/drivers/SerialDeviceLink.h"
#include "platform/serial/Clock.h"
#include "platform/serial/ComPort.h"
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <functional>
#include <memory>

namespace vel::devices {


VEL_EVENT(TWeightEvent, void(TObject *Sender, int Weight))

// The protocols ScalesType selects (its value is the index into GetScalesList).
enum class TScalesProtocol {
    None = 0,
    MassaK = 1,   // "«МАССА-К» МК_ТВ, МК_ТН": "D", two-byte replies
    Cas = 2,      // "«CAS» АР, AD, DB, ER, EM": ENQ / ACK, then SOH ... EOT
    VaSeries = 3, // "ВА-xx, ВЕ-xx, ...": a 3-byte request, 17-byte replies
    Vr4149 = 4,   // "ВР4149, BS-15D1.3T": as VaSeries with an 8-byte request
};

// HEY: a request is out and the scale has not acknowledged it; ASK: replies carry weights.
enum class TScalesPhase { Hey, Ask };

class TScalesDevice : public TComponent {
    VEL_CLASS(TScalesDevice, TComponent)

public:
    explicit TScalesDevice(TComponent *owner = nullptr, Clock *clock = nullptr, bool designing = false);
    ~TScalesDevice() override;

    // Published properties.
    int IDLang = 0;
    int ScalesType = 0;
    // Events (TLogEvent, TLogEvent, TWeightEvent).
    TMethod OnLog;
    TMethod OnError;
    TMethod OnWeight;

    int LastWeight() const { return FLastWeight; }
    void SetLastWeight(int value);
    TComPort *ComPort() const { return FLink.Port(); }
    void SetComPort(TComPort *port);
    int SendInterval() const { return FSendInterval; }
    void SetSendInterval(int ms);

    int GetWeight(bool noWait);
    bool SetConnection(bool open);
    bool IsConnected() const;
    static void GetScalesList(QStringList &list);
    void SetUpComport();
    void Reset();
    QString GetMessage(int code) const;

    // Bytes as the port delivers them (every block the port receives comes here).
    void DataArrived(const QByteArray &bytes);

    QString Phase() const { return FPhase == TScalesPhase::Hey ? QStringLiteral("HEY") : QStringLiteral("ASK"); }
    int MissCount() const { return FMissCount; }

private:
    TScalesProtocol Protocol() const;
    void WeightArrived();
    void Log(const QString &text);
    void Error(const QString &text);
    void Send(const QByteArray &bytes);
    void SendRequest();
    void SetRules();
    void HandlePacket(const QByteArray &P);
    void HandleType1(const QByteArray &P);
    void HandleType2(const QByteArray &P);
    void HandleType34(const QByteArray &P);
    void ChangeWeight(int w);
    bool Late() const;
    void OnSendSymbolTimer();

    Clock &FClock;
    bool FDesigning;
    TSerialDeviceLink FLink{[this](const QByteArray &bytes) { DataArrived(bytes); }};
    std::unique_ptr<TRawPacket> FPacket;
    std::unique_ptr<TClockTimer> FSendTimer;
    TScalesPhase FPhase = TScalesPhase::Hey;
    QEventLoop *FWait = nullptr; // GetWeight's wait for a reading, while it runs
    QTime FLastTime;
    int FMissCount = 0;
    bool FInEvent = false;
    bool FWaiting = false;
    int FLastWeight = 0;
    int FSendInterval = -1;
};

} // namespace vel::devices
