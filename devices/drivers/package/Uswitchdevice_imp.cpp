// Script bindings of the switch device: methods, events, class, constants.
#include "devices/drivers/package/DeviceBindings.h"
#include "devices/drivers/SwitchDevice.h"
#include "engine/registry/BindingUnit.h"
#include "platform/rtl/DateUtils.h"

namespace vel::devices {
namespace {

TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("Uswitchdevice_imp"));
    return u;
}

// Times reach the device as script date-time values.
int CheckTimeout(TSwitchDevice *Self, double T1, double T2)
{
    // The device method takes QDateTime, while a script hands over doubles, so both ends are
    // converted here. Self is the object the script calls the method on.
    return Self->p_hw_checktimeout(DateTimeToQDateTime(T1), DateTimeToQDateTime(T2));
}

QString CheckStatus(TSwitchDevice *Self, const QString &Device, const QString &Relay, const QString &Status,
                    double EndTime)
{
    // Only the end time needs converting. The three texts pass through unchanged, and the device's
    // answer is the script's result.
    return Self->p_hw_CheckStatus(Device, Relay, Status, DateTimeToQDateTime(EndTime));
}

} // namespace

void RegisterUswitchdeviceImp()
{
    Unit().Initialize([](TBindingUnit &u) {
        using D = TSwitchDevice;
        const TClass cls = D::StaticClass();
        // The commands are listed one by one instead of through BindControllerCommands: this list
        // has no p_hw_FindDeviceByRelay, and the two methods that take times must go through the
        // converting functions above. Scripts still see the device's own method names.
        u.MethodFn<&CheckTimeout>(cls, QStringLiteral("p_hw_checktimeout"));
        u.Method<&D::p_hw_FindDevice>(cls, QStringLiteral("p_hw_FindDevice"));
        u.Method<&D::p_hw_SendComCommand>(cls, QStringLiteral("p_hw_SendComCommand"));
        u.MethodFn<&CheckStatus>(cls, QStringLiteral("p_hw_CheckStatus"));
        u.Method<&D::p_hw_ProtocolIn>(cls, QStringLiteral("p_hw_ProtocolIn"));
        u.Method<&D::p_hw_relay>(cls, QStringLiteral("p_hw_relay"));
        u.Method<&D::p_hw_CheckStatusAll>(cls, QStringLiteral("p_hw_CheckStatusAll"));
        u.Method<&D::Connected>(cls, QStringLiteral("Connected"));
        u.Method<&D::StackItemsCount>(cls, QStringLiteral("StackItemsCount"));
        u.Method<&D::StackItemGetValue>(cls, QStringLiteral("StackItemGetValue"));
        u.Method<&D::StackItemSetValue>(cls, QStringLiteral("StackItemSetValue"));
        u.ComponentConstructor(cls);

        u.Event<TCheckEvent>();
        u.Event<TCheckSQL>();
        u.Event<TCheckStatusSwitch>();
        u.Event<TLogEvent>();

        u.Classes({cls});

        // Roles and report kinds are numbered separately from 0, so velServer and velError are
        // both 1.
        BindMonitorLinkConsts(u);
    });
}

void UnregisterUswitchdeviceImp()
{
    Unit().Finalize();
}

} // namespace vel::devices
