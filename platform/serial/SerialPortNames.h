#pragma once
// Where a Windows port name ("COM1", "com12", "\\.\COM3") is on this machine: the one
// mapping of the serial devices, the turnstile programs and the fiscal printer library.
// Plain C++ without Qt, as the fiscal library links it. Each COM<n> is, first found:
//   the environment variable VELMORA_COM<n>, then CASHREG_COM<n>;
//   the line "COM<n>=<device>" of $VELMORA_SERIAL_CONFIG (default /etc/velmora/serial.conf),
//   then of $CASHREG_CONFIG (default /etc/velmora/cashreg.conf);
//   /dev/ttyS<n-1>.
// Any other name (a device path such as /dev/ttyUSB0) is used as it stands.
#include <optional>
#include <string>

namespace vel {

// The port number of a COM<n> name, 0 for any other name.
int ComPortNumber(const std::string &Name);
// The device of COM<Port> (Port from 1 on); empty for a number below 1.
std::string ComPortDevice(int Port);
// The device a port name stands for.
std::string SerialDevicePath(const std::string &Name);

// The readers behind it, which the fiscal library's other settings use too: a variable of
// the environment that is set and not empty; the value of Key in a file of "key=value"
// lines (keys in any case; lines starting with "#" or ";" skipped; empty values ignored).
std::optional<std::string> EnvironmentSetting(const std::string &Name);
std::optional<std::string> FileSetting(const std::string &Path, const std::string &Key);

} // namespace vel
