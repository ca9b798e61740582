// The devices package: its start registers the device components for the streams of the
// forms that hold them, its last stop takes them back.
#include "devices/drivers/DeviceClasses.h"
#include "project/app/PackageEntry.h"

VEL_PACKAGE("Устройства: турникеты, двери, реле, весы, банковский терминал")

namespace {
// Starts and stops of the package in this process: the work is done at the first start
// and the last stop only.
int gStarts = 0;
} // namespace

void VelPackageInit()
{
    if (gStarts++ == 0)
        vel::devices::RegisterDeviceClasses();
}

void VelPackageFini()
{
    if (gStarts == 0 || --gStarts > 0)
        return;
    vel::devices::UnRegisterDeviceClasses();
}
