// The palette page of the devices package, and the helpers its binding units share.
#include "devices/drivers/package/DeviceBindings.h"
#include "devices/drivers/BankPos.h"
#include "devices/drivers/ScalesDevice.h"
#include "devices/drivers/SwitchDevice.h"
#include "devices/drivers/TurnStylerDevice.h"
#include "devices/drivers/TurnstileDriverComponent.h"
#include "turnstile/panel/TurnstilePanel.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/rtl/StringList.h"
#include <mutex>

namespace vel::devices {
namespace {
// Guards the flag together with the registration it stands for.
std::mutex gPaletteLock;
bool gPaletteDone = false;
const QString DesignPackage = QStringLiteral("Uvel_reg");
} // namespace

void FillStrings(TStrings *List, const QStringList &Lines)
{
    // Checked before anything is changed. With a list given and no lines, the list ends up empty.
    if (!List)
        throw EInvalidArgument(QStringLiteral("The list to fill is nil"));
    List->Clear();
    for (const QString &line : Lines)
        List->Add(line);
}

void Uvel_reg::Register()
{
    std::lock_guard lock(gPaletteLock);
    if (gPaletteDone)
        return;
    // Ties the registrations below to the package name, by which Unregister takes them back.
    TDesignPackageScope scope(DesignPackage);
    RegisterComponents(QStringLiteral("Devices"),
                       {TSwitchDevice::StaticClass(), TTurnStyler::StaticClass(), TTurnStylerDevice::StaticClass(),
                        TDeviceConnector::StaticClass(), TTurnStylerDeviceD24::StaticClass(),
                        TScalesDevice::StaticClass(), TBankPos::StaticClass()});
    // Set last, so if RegisterComponents throws, the next call tries again.
    gPaletteDone = true;
}

void Uvel_reg::Unregister()
{
    std::lock_guard lock(gPaletteLock);
    // Runs without looking at the flag: the package calls this at its last stop even when the
    // palette page was never registered.
    UnregisterDesignPackage(DesignPackage);
    gPaletteDone = false;
}

} // namespace vel::devices
