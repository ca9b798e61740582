#pragma once
// The component classes of the devices package, for the streams of the forms that hold
// them: the serial port and the four device components.
namespace vel::devices {

void RegisterDeviceClasses();
void UnRegisterDeviceClasses();

} // namespace vel::devices
