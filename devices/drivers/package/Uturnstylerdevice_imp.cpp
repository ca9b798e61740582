// Script bindings of the turnstile and door device: methods, events, class, constants.
#include "devices/drivers/package/DeviceBindings.h"
#include "devices/drivers/TurnStylerDevice.h"
#include "engine/registry/BindingUnit.h"

namespace vel::devices {
namespace {

TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("Uturnstylerdevice_imp"));
    return u;
}

} // namespace

void RegisterUturnstylerdeviceImp()
{
    Unit().Initialize([](TBindingUnit &u) {
        using D = TTurnStylerDevice;
        const TClass cls = D::StaticClass();
        // Instantiated for this class, the template binds its own members under the same names as
        // the driver's, so a script can issue these commands to either object.
        BindControllerCommands<D>(u, cls);
        u.ComponentConstructor(cls);

        // These two are the vel::devices event types, not the d24 ones of the driver.
        u.Event<TCheckSQLDevice>();
        u.Event<TCheckStatusDevice>();
        u.Event<TGetImg>();
        u.Event<TLogEvent>();

        u.Classes({cls});

        BindMonitorLinkConsts(u);
    });
}

void UnregisterUturnstylerdeviceImp()
{
    Unit().Finalize();
}

} // namespace vel::devices
