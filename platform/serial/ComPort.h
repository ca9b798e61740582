#pragma once
// The serial port component and its data packets, on QSerialPort. A packet cuts the
// received byte stream into texts between a start string and a stop string.
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Component.h"
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <functional>
#include <memory>
#include <vector>

namespace vel {

VEL_DECLARE_EXCEPTION(EComPort, Exception)

class TComPort;

class TComDataPacket {
public:
    TComDataPacket(QByteArray startString, QByteArray stopString, int maxSize = 1024);
    ~TComDataPacket();

    const QByteArray &StartString() const { return FStart; }
    const QByteArray &StopString() const { return FStop; }
    int MaxBufferSize() const { return FMaxSize; }
    void SetMaxBufferSize(int n) { FMaxSize = n; }

    TComPort *ComPort() const { return FPort; }
    void SetComPort(TComPort *port);

    // A packet's text, without the start and stop strings.
    std::function<void(const QByteArray &packet)> OnPacket;
    // Data dropped: a packet over MaxBufferSize, or one cut short by a new start string.
    std::function<void(const QByteArray &dropped, bool overflow)> OnDiscard;

    // Bytes as the port delivers them.
    void Feed(const QByteArray &bytes);
    void Reset();

private:
    QByteArray FStart;
    QByteArray FStop;
    int FMaxSize;
    QByteArray FBuffer;
    bool FInPacket = false;
    TComPort *FPort = nullptr;
};

// A component, so a device's ComPort property can name it in a form.
class TComPort : public TComponent {
    VEL_CLASS(TComPort, TComponent)
    friend class TComDataPacket;

public:
    explicit TComPort(TComponent *owner = nullptr);
    ~TComPort() override;

    // The port's name as stored: a device path, or a Windows name "COM<n>" that opening
    // looks up (SerialPortNames.h).
    QString Port() const { return FName; }
    void SetPort(const QString &name);
    qint32 GetBaudRate() const { return BaudRate; }
    void SetBaudRate(qint32 v) { BaudRate = v; }
    qint32 BaudRate = 9600;
    QSerialPort::DataBits DataBits = QSerialPort::Data8;
    QSerialPort::Parity Parity = QSerialPort::NoParity;
    QSerialPort::StopBits StopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl FlowControl = QSerialPort::NoFlowControl;
    bool DTR = false;
    bool RTS = false;

    // Called for every port error with a number other than 0. Without a handler the
    // operation that failed raises EComPort; a handler may raise to abandon it.
    std::function<void(int errorNumber, const QString &text)> OnException;

    void Open();
    void Close();
    bool Connected() const { return FPort.isOpen(); }
    void WriteStr(const QByteArray &bytes);

    void AttachPacket(TComDataPacket *packet);
    void DetachPacket(TComDataPacket *packet);

    // Every received block as it arrives, before the data packets cut it: for devices
    // whose replies are binary, not texts between a start and a stop string.
    using TRawReader = std::function<void(const QByteArray &bytes)>;
    // The handle to detach it with.
    int AttachRawReader(TRawReader reader);
    void DetachRawReader(int handle);

private:
    void RaiseError(int number, const QString &text);
    void DataArrived();
    void AsyncError(QSerialPort::SerialPortError error);

    QString FName;
    QSerialPort FPort;
    std::vector<TComDataPacket *> FPackets;
    std::vector<std::pair<int, std::shared_ptr<TRawReader>>> FRawReaders;
    int FNextRawReader = 1;
    bool FInOperation = false;
};

} // namespace vel
