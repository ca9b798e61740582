// Script bindings of the scales device: methods, events, class.
#include "devices/drivers/package/DeviceBindings.h"
#include "devices/drivers/ScalesDevice.h"
#include "engine/registry/BindingUnit.h"
#include "platform/rtl/StringList.h"

namespace vel::devices {
namespace {

TBindingUnit &Unit()
{
    // Built at the first use and kept for the life of the process, so Finalize below reaches the
    // very unit that Initialize filled.
    static TBindingUnit u(QStringLiteral("Uscalesdevice_imp"));
    return u;
}

} // namespace

void RegisterUscalesdeviceImp()
{
    Unit().Initialize([](TBindingUnit &u) {
        using D = TScalesDevice;
        const TClass cls = D::StaticClass();
        u.Method<&D::IsConnected>(cls, QStringLiteral("IsConnected"));
        u.Method<&D::SetConnection>(cls, QStringLiteral("SetConnection"));
        // Bound with MethodFn because GetScalesList is a static function over QStringList.
        // ListMethod supplies the object parameter a method binding needs and copies the names
        // into the script's TStrings.
        u.MethodFn<&ListMethod<D, &D::GetScalesList>>(cls, QStringLiteral("GetScalesList"));
        u.Method<&D::GetWeight>(cls, QStringLiteral("GetWeight"));
        u.Method<&D::SetUpComport>(cls, QStringLiteral("SetUpComport"));
        u.ComponentConstructor(cls);

        u.Event<TLogEvent>();
        u.Event<TWeightEvent>();

        u.Classes({cls});
    });
}

void UnregisterUscalesdeviceImp()
{
    Unit().Finalize();
}

} // namespace vel::devices
