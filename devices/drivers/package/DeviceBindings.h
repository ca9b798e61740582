#pragma once
// The script bindings of the devices package, one pair per unit: each registers at its
// first start and removes what it registered, newest first, at its last stop.
#include "engine/registry/BindingUnit.h"
#include "platform/variant/Variant.h"
#include <QStringList>

namespace vel {
struct TRFidInfo;
class TStrings;
}

namespace vel::devices {

// The turnstile controller classes: driver, connector, panel.
void RegisterUturnstylerdeviceD24Imp();
void UnregisterUturnstylerdeviceD24Imp();
void RegisterUConnectorImp();
void UnregisterUConnectorImp();
void RegisterUturnstylerImp();
void UnregisterUturnstylerImp();
// The device components.
void RegisterUturnstylerdeviceImp();
void UnregisterUturnstylerdeviceImp();
void RegisterUswitchdeviceImp();
void UnregisterUswitchdeviceImp();
void RegisterUscalesdeviceImp();
void UnregisterUscalesdeviceImp();
void RegisterUbankposImp();
void UnregisterUbankposImp();

// The driver's request record for scripts: a wrapper over R itself (R must outlive the
// script's use of it), and back: a copy of the record a wrapper holds (false, R unchanged,
// for a value that holds no object; EInvalidCast for a wrapper of another record).
void ConvertTRFidInfoToVariant(TRFidInfo &R, Variant &V);
bool ConvertVariantToTRFidInfo(const Variant &V, TRFidInfo &R);

// The controller commands the turnstile device and the turnstile driver both offer, in
// their binding order.
template <class D> void BindControllerCommands(TBindingUnit &u, TClass AClass)
{
    u.Method<&D::p_hw_FindDevice>(AClass, QStringLiteral("p_hw_FindDevice"));
    u.Method<&D::p_hw_FindDeviceByRelay>(AClass, QStringLiteral("p_hw_FindDeviceByRelay"));
    u.Method<&D::p_hw_SendComCommand>(AClass, QStringLiteral("p_hw_SendComCommand"));
    u.Method<&D::p_hw_CheckStatus>(AClass, QStringLiteral("p_hw_CheckStatus"));
    u.Method<&D::p_hw_ProtocolIn>(AClass, QStringLiteral("p_hw_ProtocolIn"));
    u.Method<&D::p_hw_relay>(AClass, QStringLiteral("p_hw_relay"));
    u.Method<&D::p_hw_CheckStatusAll>(AClass, QStringLiteral("p_hw_CheckStatusAll"));
    u.Method<&D::Connected>(AClass, QStringLiteral("Connected"));
}

// The names a list method hands a script: the list's lines replaced.
void FillStrings(TStrings *List, const QStringList &Lines);

// A list method for scripts: the device class's own list, as GetList gives it.
template <class D, void (*GetList)(QStringList &)> void ListMethod(D *, TStrings *List)
{
    QStringList names;
    GetList(names);
    FillStrings(List, names);
}

// The monitor link's roles and report kinds, as the device units give them to scripts.
inline void BindMonitorLinkConsts(TBindingUnit &u)
{
    u.Consts({{"velNone", 0}, {"velServer", 1}, {"VelClient", 2}, {"vellog", 0}, {"velError", 1}, {"VelState", 2}});
}

// The seven components on the palette page "Devices"; once until Unregister.
namespace Uvel_reg {
void Register();
void Unregister();
} // namespace Uvel_reg

} // namespace vel::devices
