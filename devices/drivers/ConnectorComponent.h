#pragma once
// The device connector as a component of the devices package: the turnstile controller's
// connector (turnstile/DeviceConnector.h) wrapped so that forms can hold it and scripts can
// create it, with its events as method pointers that script handlers bind to.
#include "devices/drivers/DeviceEvents.h"
#include "turnstile/DeviceConnector.h"
#include <QPointer>
#include <memory>

namespace vel::devices {

VEL_ENUM(TConnectorType, velEmpty, velComPort, velNet)

// Between the script values of the devices package and Qt's values of the controller classes.
Variant VariantOfQVariant(const QVariant &Value);
QVariant QVariantOfVariant(const Variant &Value);

class TDeviceConnector : public TComponent {
    VEL_CLASS(TDeviceConnector, TComponent)

public:
    explicit TDeviceConnector(TComponent *AOwner = nullptr, Clock *AClock = nullptr, bool ADesigning = false);
    ~TDeviceConnector() override;

    // Published properties.
    TComPort *ComPort() const { return FConnector->ComPort(); }
    void SetComPort(TComPort *Port) { FConnector->SetComPort(Port); }
    TConnectorType ConnectorType() const;
    void SetConnectorType(TConnectorType Value);
    // Events (TLogEvent each).
    TMethod OnError;
    TMethod OnLog;
    TMethod OnGetData;

    // Reading opens the link as a side effect.
    bool IsConnected() { return FConnector->IsConnected(); }
    void SetIsConnected(bool Value) { FConnector->SetIsConnected(Value); }
    void GetCommand(const QString &AMess) { FConnector->GetCommand(AMess); }
    QString SendCommand(const QString &AMess) { return FConnector->SendCommand(AMess); }
    void SendDirectCommand(const QString &IP, const QString &AMess) { FConnector->SendDirectCommand(IP, AMess); }
    void CloseAll() { FConnector->CloseAll(); }

    // The controller class itself (what a driver is connected to).
    vel::TDeviceConnector *Native() const { return FConnector.get(); }
    // A driver takes the received lines while connected; without one they go to OnGetData.
    void ForwardReceivedLines();

private:
    std::unique_ptr<vel::TDeviceConnector> FConnector;
};

} // namespace vel::devices
