// TComPort and TComDataPacket: the serial port component on QSerialPort and the packets cut from
// its byte stream.
#include "platform/serial/ComPort.h"
#include "platform/serial/SerialPortNames.h"
#include "platform/rtl/DroppedError.h"
#include <algorithm>

namespace vel {

TComDataPacket::TComDataPacket(QByteArray startString, QByteArray stopString, int maxSize)
    : FStart(std::move(startString)), FStop(std::move(stopString)), FMaxSize(maxSize)
{
}

TComDataPacket::~TComDataPacket()
{
    SetComPort(nullptr);
}

// Keeps both sides of the link in step: FPort here and the port's FPackets list, which holds plain
// pointers and does not own the packets. Attaching, detaching and destruction all come through
// here. A change of port drops half-received bytes, so texts of two ports never mix.
void TComDataPacket::SetComPort(TComPort *port)
{
    if (port == FPort)
        return;
    TComPort *old = FPort;
    FPort = port;
    if (old)
        std::erase(old->FPackets, this);
    if (FPort)
        FPort->FPackets.push_back(this);
    Reset();
}

void TComDataPacket::Reset()
{
    FBuffer.clear();
    FInPacket = false;
}

// Scans FBuffer in two states: outside a packet it looks for FStart, inside one for FStop. It
// loops until the bytes run out, so one call can deliver several packets and one packet can span
// several calls. With start "$" and stop "#", feeding "x$ab#$c" and then "d#" delivers "ab" and
// then "cd".
void TComDataPacket::Feed(const QByteArray &bytes)
{
    FBuffer += bytes;
    for (;;) {
        if (!FInPacket) {
            const qsizetype start = FBuffer.indexOf(FStart);
            if (start < 0) {
                // Keep what could be the beginning of a start string.
                FBuffer = FBuffer.right(FStart.size() - 1);
                return;
            }
            FBuffer.remove(0, start + FStart.size());
            FInPacket = true;
        }
        const qsizetype stop = FBuffer.indexOf(FStop);
        const qsizetype restart = FBuffer.indexOf(FStart);
        // With the same strings, "$ab$cd#" discards "ab" and delivers "cd". FInPacket stays true
        // because the new start string has just been consumed.
        if (restart >= 0 && (stop < 0 || restart < stop)) {
            // The stop string of the packet was lost: what came before the new start is corrupt.
            const QByteArray dropped = FBuffer.left(restart);
            FBuffer.remove(0, restart + FStart.size());
            if (OnDiscard)
                OnDiscard(dropped, false);
            continue;
        }
        if (stop < 0) {
            // An unfinished packet of exactly FMaxSize bytes may still wait for its stop string;
            // one byte more gives it up. After the Reset, the rest of that packet is skipped up to
            // the next start string.
            if (FBuffer.size() > FMaxSize) {
                const QByteArray dropped = FBuffer;
                Reset();
                if (OnDiscard)
                    OnDiscard(dropped, true);
            }
            return;
        }
        const QByteArray packet = FBuffer.left(stop);
        FBuffer.remove(0, stop + FStop.size());
        FInPacket = false;
        // A long packet that arrives together with its stop string never meets the size check
        // above, so its length is tested here as well.
        if (packet.size() > FMaxSize) {
            if (OnDiscard)
                OnDiscard(packet, true);
        } else if (OnPacket) {
            OnPacket(packet);
        }
    }
}

// The defaults equal the initial values of BaudRate, DTR and RTS in the class; keep the two in
// step.
VEL_PUBLISHED(TComPort)
{
    p.Property("Port", &TComPort::Port, &TComPort::SetPort);
    p.Property("BaudRate", &TComPort::GetBaudRate, &TComPort::SetBaudRate).Default(9600);
    p.Property("DTR", &TComPort::DTR).Default(false);
    p.Property("RTS", &TComPort::RTS).Default(false);
}

TComPort::TComPort(TComponent *owner) : TComponent(owner)
{
    connect(&FPort, &QSerialPort::readyRead, this, &TComPort::DataArrived);
    connect(&FPort, &QSerialPort::errorOccurred, this, &TComPort::AsyncError);
}

TComPort::~TComPort()
{
    // SetComPort(nullptr) erases the packet from FPackets, so the loop walks a copy. Packets that
    // outlive the port are left with no port.
    for (TComDataPacket *p : std::vector<TComDataPacket *>(FPackets))
        p->SetComPort(nullptr);
}

void TComPort::SetPort(const QString &name)
{
    // The name stays as given (a form stores it back); the device is looked up at opening.
    FName = name;
}

// Number 0 means no error and returns quietly. An exception thrown by the handler leaves from here
// in place of EComPort.
void TComPort::RaiseError(int number, const QString &text)
{
    if (number == 0)
        return;
    if (OnException)
        OnException(number, text);
    throw EComPort(text);
}

// Does nothing on a port that is already open, so changed settings such as BaudRate reach the
// device only after Close and a new Open.
void TComPort::Open()
{
    if (FPort.isOpen())
        return;
    const QString device = QString::fromStdString(SerialDevicePath(FName.toStdString()));
    FPort.setPortName(device);
    // QSerialPort also signals errorOccurred for failures of these calls; the flag makes
    // AsyncError ignore them, so that one failure is not reported twice.
    FInOperation = true;
    const bool ok = FPort.open(QIODevice::ReadWrite) && FPort.setBaudRate(BaudRate) && FPort.setDataBits(DataBits)
        && FPort.setParity(Parity) && FPort.setStopBits(StopBits) && FPort.setFlowControl(FlowControl);
    if (!ok) {
        // Number and text are read before close and clearError, which can change them. The flag is
        // lowered before RaiseError, since that call can leave by an exception.
        const int number = int(FPort.error());
        // A COM name says where it was looked for.
        const QString text = device == FName ? FPort.errorString()
                                             : QStringLiteral("%1 (%2): %3").arg(FName, device, FPort.errorString());
        if (FPort.isOpen())
            FPort.close();
        FPort.clearError();
        FInOperation = false;
        RaiseError(number ? number : int(QSerialPort::OpenError), text);
    }
    FInOperation = false;
    // Modem lines are not there on every device (a pseudo-terminal has none).
    FPort.setDataTerminalReady(DTR);
    FPort.setRequestToSend(RTS);
    // Packets start empty on each opening, so a text cut off when the port was last closed is not
    // joined to new bytes.
    FPort.clearError();
    for (TComDataPacket *p : FPackets)
        p->Reset();
}

void TComPort::Close()
{
    if (FPort.isOpen())
        FPort.close();
}

void TComPort::WriteStr(const QByteArray &bytes)
{
    if (!FPort.isOpen())
        RaiseError(int(QSerialPort::NotOpenError), QStringLiteral("Port is not open"));
    FInOperation = true;
    const qint64 n = FPort.write(bytes);
    FInOperation = false;
    // QSerialPort buffers what it accepts, so a full count means the bytes are queued, not yet
    // sent. A failure during the later sending arrives through AsyncError.
    if (n != bytes.size()) {
        const int number = int(FPort.error());
        const QString text = FPort.errorString();
        FPort.clearError();
        RaiseError(number ? number : int(QSerialPort::WriteError), text);
    }
}

void TComPort::AttachPacket(TComDataPacket *packet)
{
    packet->SetComPort(this);
}

void TComPort::DetachPacket(TComDataPacket *packet)
{
    if (packet->ComPort() == this)
        packet->SetComPort(nullptr);
}

int TComPort::AttachRawReader(TRawReader reader)
{
    const int handle = FNextRawReader++;
    // The shared pointer lets the copy of the list in DataArrived keep a reader alive while it
    // runs, even if it detaches itself.
    FRawReaders.emplace_back(handle, std::make_shared<TRawReader>(std::move(reader)));
    return handle;
}

void TComPort::DetachRawReader(int handle)
{
    std::erase_if(FRawReaders, [handle](const auto &r) { return r.first == handle; });
}

void TComPort::DataArrived()
{
    const QByteArray bytes = FPort.readAll();
    // A reader may detach itself or another one while it runs.
    const auto readers = FRawReaders;
    // The loop walks a copy but checks each handle against the live list: a reader detached by an
    // earlier one is skipped, and one attached meanwhile first sees the next block.
    for (const auto &[handle, reader] : readers) {
        const bool attached = std::any_of(FRawReaders.begin(), FRawReaders.end(),
                                          [handle = handle](const auto &r) { return r.first == handle; });
        if (attached && *reader)
            (*reader)(bytes);
    }
    // A handler may detach packets while one is being fed.
    for (TComDataPacket *p : std::vector<TComDataPacket *>(FPackets))
        if (std::find(FPackets.begin(), FPackets.end(), p) != FPackets.end())
            p->Feed(bytes);
}

void TComPort::AsyncError(QSerialPort::SerialPortError error)
{
    // Errors of our own calls are raised by those calls.
    if (FInOperation || error == QSerialPort::NoError)
        return;
    const QString text = FPort.errorString();
    // The port is closed before the handler is called, so a handler sees Connected() as false and
    // may open it again. The text was taken first, as closing can change it.
    if (error == QSerialPort::ResourceError)
        FPort.close();
    FPort.clearError();
    if (!OnException) {
        qWarning("Serial port %s: %s", qPrintable(FPort.portName()), qPrintable(text));
        return;
    }
    // This runs from a Qt signal with no caller to receive an exception, so those derived from
    // Exception end here.
    try {
        OnException(int(error), text);
    } catch (const Exception &) {
        DropError("the handler's abort has no operation to abandon here; its report is made");
    }
}

} // namespace vel
