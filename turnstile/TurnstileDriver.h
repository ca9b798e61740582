/*
 * Declares the object that stands between a controller connector, the host's callbacks and an
 * optional monitor link. Pending requests live in StackArray and controllers heard pinging in
 * FDeviceList; both lists own their records on the heap, and methods that take an index i mean the
 * record's present position. The host sets the plain fields and std::function members directly,
 * but changes the connector, server, port and role through setters. Private methods cover parsing,
 * request steps, reports and the monitor sockets.
 */
#pragma once
// The turnstile driver: one pending request per device and card read, decisions through
// OnCheckSQL, open / refuse / display commands through the connector, status reports
// through OnCheckStatus and the monitor link, and ping supervision of the controllers.
#include "platform/vcl/Published.h"
#include "platform/serial/Clock.h"
#include "turnstile/link/MonitorLink.h"
#include "turnstile/link/MonitorSockets.h"
#include "turnstile/DeviceConnector.h"
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTime>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vel {

// Role in the monitor link.
VEL_ENUM(TConState, velNone, velServer, VelClient)

// The picture of a request (the card holder's photo): a plain image.
using TRequestPicture = QImage;

using TCheckStatusDevice = std::function<void(QObject *Sender, const QVariant &AName, const QVariant &IP,
                                              const QVariant &Device, const QVariant &DeviceType,
                                              const QVariant &Cardnumber, const QVariant &Status1,
                                              const QVariant &Status2)>;
using TCheckSQLDevice = std::function<void(
    QObject *Sender, const QVariant &IP, const QVariant &Device, const QVariant &DeviceType, const QVariant &Cardnumber,
    const QVariant &Status, TRequestPicture *Img, const QVariant &AIndex, QVariant &Mess, QVariant &AResult)>;
using TGetImg = std::function<void(QObject *Sender, const QString &Device, TRequestPicture *Img)>;

// One pending request.
struct TRFidInfo {
    QString IP;
    QString DeviceType;
    QString CardNumber;
    QString Device;
    QString Status;
    QString StatusHard;
    // A time of day without a date, invalid until assigned. A plain secsTo from 23:59:58 to
    // 00:00:03 gives -86395, not 5, so elapsed times around midnight need thought when this field
    // is used.
    QTime Starttime;
    // Null until assigned. Copying the record copies the pointer, so both copies then show the
    // same image and a change through one is seen through the other.
    std::shared_ptr<TRequestPicture> Img;
    int sys = 0;
    QString InfoMess;
    QString Command;
    QString CommandAdd;
    QString CRC;
    bool Finish = false;
    QTime CRCtime;
};

// One controller device heard pinging.
struct TDevicelist {
    QString IP;
    QString Device;
    QString DeviceType;
    QTime Pingtime;
};

class TTurnStylerDeviceD24 : public QObject {
    Q_OBJECT
public:
    static constexpr int StackInterval = 10;
    static constexpr int PingInterval = 2000;

    explicit TTurnStylerDeviceD24(QObject *AOwner = nullptr, Clock *AClock = nullptr, bool ADesigning = false);
    ~TTurnStylerDeviceD24() override;

    // Published properties.
    int pingdelay = 15;
    // Like its neighbours, a plain field: assigning it runs no code, so nothing is restarted or
    // told about the new value.
    bool CheckET = false;
    int RelayOpen = 1;
    int RelayClose = 0;
    int RelayOpenDoor = 3;
    int RelayCloseDoor = 0;
    int TimeDelayOpen = 2;
    int TimeOut = 5;
    TLogEvent OnLog;
    TLogEvent OnError;
    // Empty until the host assigns it. Calling an empty std::function throws
    // std::bad_function_call, so test it before each call; the same holds for OnCheckSQL and
    // OnGetImg.
    TCheckStatusDevice OnCheckStatus;
    // The handler answers by writing Mess and AResult, the two non-const references. Img is a bare
    // pointer through which it can change the picture; the other values reach it as const.
    TCheckSQLDevice OnCheckSQL;
    TGetImg OnGetImg;

    // Hands out the list itself, not a copy. A caller that adds or erases entries changes what the
    // driver sees and shifts positions found earlier.
    std::vector<std::unique_ptr<TDevicelist>> &DeviceList() { return FDeviceList; }
    // Gives null once the connector has been destroyed, because FConnector is a QPointer; check
    // the result before use.
    TDeviceConnector *Connector() const { return FConnector; }
    void SetConnector(TDeviceConnector *AConnector);
    QString Server() const { return FServer; }
    void SetServer(const QString &AAddress);
    int Port() const { return Fport; }
    void SetPort(int APort);
    TConState RemoutDevice() const { return FRemoutDevice; }
    void SetRemoutDevice(TConState ARole);
    // Where the monitor server listens and who may connect to it.
    QString MonitorAddress() const;
    void SetMonitorAddress(const QString &AAddress);
    void SetMonitorAllowedPeers(const QStringList &AEntries);

    // Requests in list order.
    int RequestCount() const { return int(StackArray.size()); }
    // The record stays at its address while the list grows, since the vector holds pointers. The
    // reference dies when that request is freed.
    TRFidInfo &Request(int i); // raises EListError for an index out of range
    // The pointer is tested first, so this is simply false while no timer object exists.
    bool StackRunning() const { return StackTime && StackTime->Enabled(); }
    quint16 MonitorListeningPort() const;

    void p_hw_ProtocolIn(const QString &AMess);
    QString p_hw_CheckStatus(const QString &IP, const QString &Device, const QString &DeviceType,
                             const QString &Cardnumber, const QString &Status);
    int p_hw_FindDevice(const QString &IP, const QString &Device) const;
    int p_hw_FindIP(const QString &IP) const;
    int p_hw_FindDeviceByRelay(const QString &IP, const QString &Device, const QString &DeviceType,
                               const QString &Relay);
    void p_hw_manual(const QString &IP, const QString &Device, const QString &Status);
    bool p_hw_SendComCommand(int i, int AYesnot);
    int p_hw_SQLCheck(int i, int AIndex);
    bool p_hw_relay(const QString &IP, const QString &Device, const QString &Relay, int AYesnot);
    bool p_hw_CheckStatusAll();
    // One pass of the request state machine.
    void p_hw_CallStackArray();
    bool Connected();
    void SetTimerInterval(int AValue);
    void SendToMonitor(const QString &AMess);

    void DevicePing(const QString &IP, const QString &Device, const QString &DeviceType);
    void UpdatePing(const QString &IP, const QString &Device);
    int DevicePingFind(const QString &IP, const QString &Device) const;
    void DevicePingTime();

private:
    void Log(const QString &AText);
    void Error(const QString &AText);
    void OnConnectorData(QObject *ASender, const QString &ALine);
    void ShowinternalStatus(const QString &AName, const QString &IP, const QString &Device, const QString &DeviceType,
                            const QString &Cardnumber, const QString &Status1, const QString &Status2,
                            bool AToMonitor = true);
    void ReportRequest(const QString &AName, const TRFidInfo &r);
    bool PortReady();
    void ReportPortFailure();
    // Whether commands can reach the controller at IP; reports why not.
    bool ControllerReady(const QString &IP, const QString &Device);
    void ProtocolInDollar(const QString &AMess);
    void ProtocolInHash(const QString &AMess);
    void SetRequestStatus(const QString &IP, const QString &Device, const QString &AStatus);
    TRFidInfo &AppendRequest(const QString &IP, const QString &Device, const QString &DeviceType,
                             const QString &Cardnumber);
    bool p_hw_checktimeout(int i, int ASeconds) const;
    // State machine: the action of one request; true when the request is to be freed.
    bool StepRequest(int i);
    void StepOpen(TRFidInfo &r, int i);
    void RepeatCommand(int i);
    void FreeRequest(int i);
    void Guarded(const std::function<void()> &work);

    // Monitor link.
    void ServerRead(const QString &APeer, const QByteArray &ABlock);
    void ClientRead(const QByteArray &ABlock);
    bool ClientSocketError(int ANumber);
    // Seven fields, as many as the strings ShowinternalStatus takes and the values OnCheckStatus
    // takes after Sender. Adding a status value means changing all three together.
    void DeliverMonitorStatus(const std::array<QString, 7> &f);

    // A reference, so it is bound once at construction and cannot be null or rebound. The clock it
    // names must outlive this object, even though the constructor accepts a null pointer.
    Clock &FClock;
    bool FDesigning;
    // Members are destroyed in reverse order of declaration, so the request and device lists go
    // before the sockets and timers. Keep that in mind when reordering members or adding callbacks
    // that can run during destruction.
    std::unique_ptr<TClockTimer> StackTime;
    std::unique_ptr<TClockTimer> PingTimer;
    std::unique_ptr<TServerSocket> DeviceServer;
    std::unique_ptr<TClientSocket> DeviceClient;
    // Erasing an entry moves the later ones down: with requests 0, 1 and 2, removing 1 makes the
    // old 2 the new 1. An index kept across a removal may name another request or none.
    std::vector<std::unique_ptr<TRFidInfo>> StackArray;
    bool IDBusy = false;
    int Fport = 0;
    QString FServer;
    TConState FRemoutDevice = TConState::velNone;
    std::vector<std::unique_ptr<TDevicelist>> FDeviceList;
    // Does not own the connector. It turns null by itself when the connector is destroyed
    // elsewhere.
    QPointer<TDeviceConnector> FConnector;
    TMonitorReader FMonitorReader;
};

} // namespace vel
