// Registers and unregisters the devices package's component classes for the form streams.
#include "devices/drivers/DeviceClasses.h"
#include "devices/drivers/BankPos.h"
#include "devices/drivers/ScalesDevice.h"
#include "devices/drivers/SwitchDevice.h"
#include "devices/drivers/TurnStylerDevice.h"
#include "devices/drivers/TurnstileDriverComponent.h"
#include "turnstile/panel/TurnstilePanel.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel::devices {

// Makes the component classes known by name to the form streams and withdraws them again; a form
// that holds one of them can be loaded only between the two calls.
void RegisterDeviceClasses()
{
    RegisterClasses<TComPort, TTurnStylerDevice, TSwitchDevice, TScalesDevice, TBankPos, TDeviceConnector,
                    TTurnStylerDeviceD24, TTurnStyler>();
}

void UnRegisterDeviceClasses()
{
    // The same eight classes in reverse order; a class added to the registration has to be added
    // here as well, or it stays registered.
    for (TClass c : {TTurnStyler::StaticClass(), TTurnStylerDeviceD24::StaticClass(), TDeviceConnector::StaticClass(),
                     TBankPos::StaticClass(), TScalesDevice::StaticClass(), TSwitchDevice::StaticClass(),
                     TTurnStylerDevice::StaticClass(), TComPort::StaticClass()})
        UnRegisterClass(c);
}

} // namespace vel::devices
