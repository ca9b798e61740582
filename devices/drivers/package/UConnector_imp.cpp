// Script bindings of the device connector: its methods, the event, the class, the
// connection types and the IsConnected property.
#include "devices/drivers/package/DeviceBindings.h"
#include "devices/drivers/ConnectorComponent.h"
#include "engine/registry/BindingUnit.h"

namespace vel::devices {
namespace {

TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("UConnector_imp"));
    return u;
}

} // namespace

void RegisterUConnectorImp()
{
    Unit().Initialize([](TBindingUnit &u) {
        using C = TDeviceConnector;
        const TClass cls = C::StaticClass();
        u.Method<&C::GetCommand>(cls, QStringLiteral("GetCommand"));
        u.Method<&C::SendCommand>(cls, QStringLiteral("SendCommand"));
        u.Method<&C::SendDirectCommand>(cls, QStringLiteral("SendDirectCommand"));
        u.Method<&C::CloseAll>(cls, QStringLiteral("CloseAll"));
        u.ComponentConstructor(cls);
        u.Event<TLogEvent>();
        u.Classes({cls});
        u.TypeConsts(TypeInfoOf<TConnectorType>());
        u.Property<&C::IsConnected, &C::SetIsConnected>(cls, QStringLiteral("IsConnected"));
    });
}

void UnregisterUConnectorImp()
{
    Unit().Finalize();
}

} // namespace vel::devices
