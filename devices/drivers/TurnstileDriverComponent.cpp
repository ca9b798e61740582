// TTurnStylerDeviceD24 as a component of the devices package: the turnstile driver held by forms
// and scripts, its events as method pointers.
#include "devices/drivers/TurnstileDriverComponent.h"
#include "devices/drivers/ControllerDeviceLine.h"
#include "platform/vcl/Boundary.h"

namespace vel::devices {

// Registers the names under which the properties and events are reached. The getters and setters
// act on the inner driver's fields, except for Connector, whose setter also keeps this component's
// own pointer in step.
VEL_PUBLISHED(TTurnStylerDeviceD24)
{
    using D = TTurnStylerDeviceD24;
    p.Property("pingdelay", &D::pingdelay, &D::Setpingdelay).Default(15);
    p.Property("CheckET", &D::CheckET, &D::SetCheckET).Default(false);
    p.Property("RelayOpen", &D::RelayOpen, &D::SetRelayOpen).Default(1);
    p.Property("RelayClose", &D::RelayClose, &D::SetRelayClose).Default(0);
    p.Property("RelayOpenDoor", &D::RelayOpenDoor, &D::SetRelayOpenDoor).Default(3);
    p.Property("RelayCloseDoor", &D::RelayCloseDoor, &D::SetRelayCloseDoor).Default(0);
    p.Property("TimeDelayOpen", &D::TimeDelayOpen, &D::SetTimeDelayOpen).Default(2);
    p.Property("TimeOut", &D::TimeOut, &D::SetTimeOut).Default(5);
    p.Property("Connector", &D::Connector, &D::SetConnector);
    p.Event<TLogEvent>("OnLog", &D::OnLog);
    p.Event<TLogEvent>("OnError", &D::OnError);
    p.Event<d24::TCheckStatusDevice>("OnCheckStatus", &D::OnCheckStatus);
    p.Event<d24::TCheckSQLDevice>("OnCheckSQL", &D::OnCheckSQL);
    p.Event<TGetImg>("OnGetImg", &D::OnGetImg);
    PublishMonitorLink(p);
}

// The inner driver is created with a null first argument and held by the unique_ptr, which frees
// it. The lambdas read the method pointers when they run, so a handler assigned after construction
// is still used, and they pass this component as the sender instead of the inner driver.
TTurnStylerDeviceD24::TTurnStylerDeviceD24(TComponent *AOwner, Clock *AClock, bool ADesigning)
    : TComponent(AOwner), FDriver(std::make_unique<vel::TTurnStylerDeviceD24>(nullptr, AClock, ADesigning))
{
    FDriver->OnLog = [this](QObject *, const QString &s) { RaiseText(OnLog, this, s); };
    FDriver->OnError = [this](QObject *, const QString &s) { RaiseText(OnError, this, s); };
    // The decision and status handlers raise into the driver, which reports what they raise.
    FDriver->OnCheckStatus = [this](QObject *, const QVariant &AName, const QVariant &IP, const QVariant &Device,
                                    const QVariant &DeviceType, const QVariant &Cardnumber, const QVariant &Status1,
                                    const QVariant &Status2) {
        // The driver works with QVariant and the handlers take Variant, so each argument is
        // converted here. All of them are inputs, so nothing has to be copied back.
        d24::TCheckStatusDevice::Call(OnCheckStatus, this, VariantOfQVariant(AName), VariantOfQVariant(IP),
                                      VariantOfQVariant(Device), VariantOfQVariant(DeviceType),
                                      VariantOfQVariant(Cardnumber), VariantOfQVariant(Status1),
                                      VariantOfQVariant(Status2));
    };
    FDriver->OnCheckSQL = [this](QObject *, const QVariant &IP, const QVariant &Device, const QVariant &DeviceType,
                                 const QVariant &Cardnumber, const QVariant &Status, TRequestPicture *Img,
                                 const QVariant &AIndex, QVariant &Mess, QVariant &AResult) {
        // Mess and AResult carry values both ways. The handler changes these local Variants by
        // reference, and the two assignments after the call take the values back; without them the
        // driver would keep what it passed in.
        Variant mess = VariantOfQVariant(Mess);
        Variant result = VariantOfQVariant(AResult);
        d24::TCheckSQLDevice::Call(OnCheckSQL, this, VariantOfQVariant(IP), VariantOfQVariant(Device),
                                   VariantOfQVariant(DeviceType), VariantOfQVariant(Cardnumber),
                                   VariantOfQVariant(Status), Img, VariantOfQVariant(AIndex), mess, result);
        Mess = QVariantOfVariant(mess);
        AResult = QVariantOfVariant(result);
    };
    FDriver->OnGetImg = [this](QObject *, const QString &Device, TRequestPicture *Img) {
        TGetImg::Call(OnGetImg, this, Device, Img);
    };
}

TTurnStylerDeviceD24::~TTurnStylerDeviceD24()
{
    // Members are destroyed after this body, so FDriver still exists while the connector is
    // detached. The connector is not owned here and can outlive the component, so its notification
    // entry has to be removed.
    SetConnector(nullptr);
}

void TTurnStylerDeviceD24::SetConnector(TDeviceConnector *Value)
{
    if (Value == FConnector)
        return;
    if (FConnector) {
        // The driver lets go of the old connector before the connector itself is touched. With a
        // null Value the method ends after this block, leaving both sides detached.
        FDriver->SetConnector(nullptr);
        FConnector->ForwardReceivedLines();
        FConnector->RemoveFreeNotification(this);
    }
    FConnector = Value;
    if (FConnector) {
        // The registration is what makes Notification run when the connector is destroyed first,
        // so that the raw pointer can be cleared.
        FConnector->FreeNotification(this);
        FDriver->SetConnector(FConnector->Native());
    }
}

void TTurnStylerDeviceD24::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The connector is going away, so only the two references to it are dropped. Unlike
    // SetConnector, this calls nothing on the connector itself.
    if (Operation == opRemove && AComponent == FConnector) {
        FDriver->SetConnector(nullptr);
        FConnector = nullptr;
    }
}

} // namespace vel::devices
