// TSerialDeviceLink: the raw-byte port the scales and the bank terminal share, opened and closed
// with its failure reported.
#include "devices/drivers/SerialDeviceLink.h"

namespace vel::devices {

// Moves a device's raw-byte reader from port to port and wraps line settings, opening and closing,
// so that a missing port or an Exception becomes a text and a false result. SetPort comes first:
// without a port the settings are skipped and no bytes arrive.
void TSerialDeviceLink::SetPort(TComPort *port)
{
    if (port == FPort)
        return;
    // Detached while FPort still names the old port. One that was destroyed meanwhile has become
    // null in the QPointer and is skipped.
    if (FPort)
        FPort->DetachRawReader(FReader);
    FPort = port;
    FReader = port ? port->AttachRawReader(FOnBytes) : 0;
}

void TSerialDeviceLink::SetLine(qint32 baudRate, QSerialPort::Parity parity)
{
    if (!FPort)
        return;
    FPort->BaudRate = baudRate;
    FPort->Parity = parity;
    FPort->DataBits = QSerialPort::Data8;
    FPort->StopBits = QSerialPort::OneStop;
}

bool TSerialDeviceLink::SetConnection(bool open, const std::function<void()> &setUp, const TText &error,
                                      const QString &noPort)
{
    if (!FPort) {
        error(noPort);
        return false;
    }
    try {
        if (open) {
            setUp();
            FPort->Open();
        } else {
            FPort->Close();
        }
    } catch (const Exception &e) {
        error(e.Message());
        return false;
    }
    return true;
}

} // namespace vel::devices
