/*
 * Passes settings, calls and events between forms or scripts and an inner turnstile driver that
 * does the work. The settings live in the driver alone, so a read or write here goes straight to
 * it and there is no second copy to keep in step. Calls go in through one-line forwards, and
 * events come out through method pointers that the constructor ties to the driver's callbacks. The
 * connector is the exception: both this component and the driver refer to it, so it has to be
 * changed through SetConnector.
 */
#pragma once
// The turnstile driver as a component of the devices package: the turnstile controller's
// driver (turnstile/TurnstileDriver.h) wrapped so that forms can hold it and scripts
// can create it, its events as method pointers with the driver's own parameters.
#include "devices/drivers/TurnStylerDevice.h"
#include "devices/drivers/ConnectorComponent.h"
#include "turnstile/TurnstileDriver.h"
#include <QPointer>
#include <memory>

namespace vel::devices {

// The driver's events carry more than the door device's of the same names.
namespace d24 {
// These types sit in their own namespace so that they do not clash with the door device's events
// of the same names. In TCheckSQLDevice only Mess and AResult are non-const references, which is
// how a handler returns its answer. The picture reaches the handler as a QImage pointer, although
// the driver's callback supplies a TRequestPicture.
VEL_EVENT(TCheckStatusDevice, void(TObject *Sender, const Variant &AName, const Variant &IP, const Variant &Device,
                                   const Variant &DeviceType, const Variant &Cardnumber, const Variant &Status1,
                                   const Variant &Status2))
VEL_EVENT(TCheckSQLDevice, void(TObject *Sender, const Variant &IP, const Variant &Device, const Variant &DeviceType,
                                const Variant &Cardnumber, const Variant &Status, QImage *Img, const Variant &AIndex,
                                Variant &Mess, Variant &AResult))
} // namespace d24

class TTurnStylerDeviceD24 : public TComponent {
    VEL_CLASS(TTurnStylerDeviceD24, TComponent)

public:
    explicit TTurnStylerDeviceD24(TComponent *AOwner = nullptr, Clock *AClock = nullptr, bool ADesigning = false);
    ~TTurnStylerDeviceD24() override;

    // Published properties: the driver's own fields.
#define VEL_D24_FIELD(Type, Name)                                                                                \
    Type Name() const { return FDriver->Name; }                                                               \
    void Set##Name(Type Value) { FDriver->Name = Value; }
    // Each use makes a getter and a setter over the driver field of the same name: pingdelay gives
    // pingdelay() and Setpingdelay(int). The published property list refers to these generated
    // names, so renaming a field means changing that list too.
    VEL_D24_FIELD(int, pingdelay)
    VEL_D24_FIELD(bool, CheckET)
    VEL_D24_FIELD(int, RelayOpen)
    VEL_D24_FIELD(int, RelayClose)
    VEL_D24_FIELD(int, RelayOpenDoor)
    VEL_D24_FIELD(int, RelayCloseDoor)
    VEL_D24_FIELD(int, TimeDelayOpen)
    VEL_D24_FIELD(int, TimeOut)
#undef VEL_D24_FIELD
    TDeviceConnector *Connector() const { return FConnector; }
    // Accepts null to detach. The connector stays owned by the caller.
    void SetConnector(TDeviceConnector *Value);
    QString Server() const { return FDriver->Server(); }
    void SetServer(const QString &Value) { FDriver->SetServer(Value); }
    int Port() const { return FDriver->Port(); }
    void SetPort(int Value) { FDriver->SetPort(Value); }
    TConState RemoutDevice() const { return FDriver->RemoutDevice(); }
    void SetRemoutDevice(TConState Value) { FDriver->SetRemoutDevice(Value); }
    // Events (TLogEvent, TLogEvent, d24::TCheckStatusDevice, d24::TCheckSQLDevice, TGetImg of the door device).
    TMethod OnLog;
    TMethod OnError;
    TMethod OnCheckStatus;
    TMethod OnCheckSQL;
    TMethod OnGetImg;

    int p_hw_FindDevice(const QString &IP, const QString &Device) const { return FDriver->p_hw_FindDevice(IP, Device); }
    int p_hw_FindDeviceByRelay(const QString &IP, const QString &Device, const QString &DeviceType, const QString &Relay)
    {
        return FDriver->p_hw_FindDeviceByRelay(IP, Device, DeviceType, Relay);
    }
    bool p_hw_SendComCommand(int i, int AYesnot)
    {
        return FDriver->p_hw_SendComCommand(i, AYesnot);
    }
    QString p_hw_CheckStatus(const QString &IP, const QString &Device, const QString &DeviceType,
                             const QString &Cardnumber, const QString &Status)
    {
        return FDriver->p_hw_CheckStatus(IP, Device, DeviceType, Cardnumber, Status);
    }
    void p_hw_ProtocolIn(const QString &AMess) { FDriver->p_hw_ProtocolIn(AMess); }
    bool p_hw_relay(const QString &IP, const QString &Device, const QString &Relay, int AYesnot)
    {
        return FDriver->p_hw_relay(IP, Device, Relay, AYesnot);
    }
    bool p_hw_CheckStatusAll() { return FDriver->p_hw_CheckStatusAll(); }
    bool Connected() { return FDriver->Connected(); }
    void SetTimerInterval(int AValue) { FDriver->SetTimerInterval(AValue); }
    void SendToMonitor(const QString &AMess) { FDriver->SendToMonitor(AMess); }

    // The pointer is lent, not handed over: it is valid only as long as this component lives and
    // must not be deleted.
    vel::TTurnStylerDeviceD24 *Native() const { return FDriver.get(); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    // The vel:: prefix is needed because the plain name means this wrapper class inside
    // vel::devices.
    std::unique_ptr<vel::TTurnStylerDeviceD24> FDriver;
    // Not owned. It is null when no connector is set, and Notification clears it if the connector
    // is destroyed first.
    TDeviceConnector *FConnector = nullptr;
};

} // namespace vel::devices
