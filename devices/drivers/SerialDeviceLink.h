#pragma once
// What the scales and the bank terminal share of their port: the port they read raw
// bytes from (every received block goes to the device's own packet rules), its line
// settings, opening and closing with the failure reported, and writing.
#include "platform/serial/ComPort.h"
#include <QPointer>
#include <functional>

namespace vel::devices {

class TSerialDeviceLink {
public:
    using TText = std::function<void(const QString &text)>;

    explicit TSerialDeviceLink(TComPort::TRawReader onBytes) : FOnBytes(std::move(onBytes)) {}
    ~TSerialDeviceLink() { SetPort(nullptr); }
    TSerialDeviceLink(const TSerialDeviceLink &) = delete;
    TSerialDeviceLink &operator=(const TSerialDeviceLink &) = delete;

    TComPort *Port() const { return FPort; }
    // Reads from this port from now on (and no longer from the one before).
    void SetPort(TComPort *port);
    bool Connected() const { return FPort && FPort->Connected(); }
    // The line: the given speed and parity, 8 data bits, one stop bit.
    void SetLine(qint32 baudRate, QSerialPort::Parity parity);
    // Opens (SetUp first) or closes the port. Without a port, or when the port fails,
    // the text goes to Error and the result is false.
    bool SetConnection(bool open, const std::function<void()> &setUp, const TText &error, const QString &noPort);
    void Write(const QByteArray &bytes) { FPort->WriteStr(bytes); }

private:
    TComPort::TRawReader FOnBytes;
    QPointer<TComPort> FPort;
    int FReader = 0;
};

} // namespace vel::devices
