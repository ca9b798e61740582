#pragma once
// The bank card terminal (Ingenico ICT220 family): the terminal leads the dialogue; the
// component acknowledges or refuses each message, sends the amount the application
// gives, and reports every step through OnRequestOperation.
#include "devices/drivers/DeviceEvents.h"
#include "devices/drivers/RawPacket.h"
#include "devices/drivers/SerialDeviceLink.h"
#include "platform/serial/Clock.h"
#include "platform/serial/ComPort.h"
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <functional>
#include <memory>

namespace vel::devices {


VEL_EVENT(TRequestAmount, void(TObject *Sender, int &Amount, int &Discount, bool &Apply))
VEL_EVENT(TRequestOperation,
          void(TObject *Sender, const QString &CardNo, const QString &CardType, const QString &CardHolder,
               const QString &Operation, const QString &Answer, const QString &BankType, bool &Apply,
               const QString &Status, const QString &DiscountType, const QString &Discount))

class TBankPos : public TComponent {
    VEL_CLASS(TBankPos, TComponent)

public:
    explicit TBankPos(TComponent *owner = nullptr, Clock *clock = nullptr, bool designing = false);
    ~TBankPos() override;

    // Published properties.
    int IDLang = 0;
    int PosType = 0;
    int TimeOut = 0;
    QString CodeError;
    QString CodeOk;
    // Events (TLogEvent, TLogEvent, TRequestOperation, TRequestAmount).
    TMethod OnLog;
    TMethod OnError;
    TMethod OnRequestOperation;
    TMethod OnRequestAmount;

    TComPort *ComPort() const { return FLink.Port(); }
    void SetComPort(TComPort *port);

    bool SetConnection(bool open);
    bool IsConnected() const;
    static void GetPosList(QStringList &list);
    void SetUpComport();
    QString GetMessage(int code) const;

    // Bytes as the port delivers them (every block the port receives comes here).
    void DataArrived(const QByteArray &bytes);
    // One packet of the terminal.
    void HandlePacket(const QByteArray &P);

    static quint8 StringLRC(const QByteArray &bytes);
    static QByteArray CutValue(const QByteArray &P, const QByteArray &F);
    // The amount packet: "05=" + 12 digits, and a discount field when it is above 0.
    static QByteArray AmountPacket(qint64 amount, qint64 discount);
    // A packet as a log line may show it: card number and holder masked.
    static QString LoggedPacket(const QByteArray &P);

    QString Phase() const { return FPhase; }

private:
    void Log(const QString &text);
    void Error(const QString &text);
    void Send(const QByteArray &bytes);
    bool Operation(const QByteArray &P, const QString &status, bool full, bool apply = false);
    void OnSendSymbolTimer();
    void SetRules();

    Clock &FClock;
    bool FDesigning;
    TSerialDeviceLink FLink{[this](const QByteArray &bytes) { DataArrived(bytes); }};
    std::unique_ptr<TRawPacket> FPacket;
    std::unique_ptr<TClockTimer> FTimer;
    QString FPhase;
    QTime FLastTime;
};

} // namespace vel::devices
