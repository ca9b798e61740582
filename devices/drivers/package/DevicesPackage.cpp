// The devices package: its start registers the device components for the streams of the
// forms that hold them and the script bindings of its units; its last stop takes them
// back in the reverse order. Uvel_reg.Register (the palette page) is the design-time entry
// the package loader runs after the start.
#include "devices/drivers/DeviceClasses.h"
#include "devices/drivers/package/DeviceBindings.h"
#include "project/app/PackageEntry.h"

VEL_PACKAGE("Устройства: турникеты, двери, реле, весы, банковский терминал")
VEL_PACKAGE_REGISTERS("Uvel_reg")

VEL_PACKAGE_EXPORT void Uvel_reg_Register()
{
    vel::devices::Uvel_reg::Register();
}

namespace {
// Starts and stops of the package in this process: the work is done at the first start
// and the last stop only.
int gStarts = 0;

// The units in start order.
struct TUnitEntry {
    void (*Init)();
    void (*Done)();
};
const TUnitEntry Units[] = {
    {vel::devices::RegisterDeviceClasses, vel::devices::UnRegisterDeviceClasses},
    {vel::devices::RegisterUturnstylerdeviceD24Imp, vel::devices::UnregisterUturnstylerdeviceD24Imp},
    {vel::devices::RegisterUConnectorImp, vel::devices::UnregisterUConnectorImp},
    {vel::devices::RegisterUturnstylerImp, vel::devices::UnregisterUturnstylerImp},
    {vel::devices::RegisterUturnstylerdeviceImp, vel::devices::UnregisterUturnstylerdeviceImp},
    {vel::devices::RegisterUswitchdeviceImp, vel::devices::UnregisterUswitchdeviceImp},
    {vel::devices::RegisterUscalesdeviceImp, vel::devices::UnregisterUscalesdeviceImp},
    {vel::devices::RegisterUbankposImp, vel::devices::UnregisterUbankposImp},
    {nullptr, vel::devices::Uvel_reg::Unregister},
};
constexpr int UnitCount = int(std::size(Units));

void StopUnits(int Count)
{
    for (int i = Count - 1; i >= 0; --i)
        Units[i].Done();
}
} // namespace

void VelPackageInit()
{
    if (gStarts++ > 0)
        return;
    int started = 0;
    try {
        for (; started < UnitCount; ++started)
            if (Units[started].Init)
                Units[started].Init();
    } catch (...) {
        StopUnits(started);
        gStarts = 0;
        throw;
    }
}

void VelPackageFini()
{
    if (gStarts == 0 || --gStarts > 0)
        return;
    StopUnits(UnitCount);
}
