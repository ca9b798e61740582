// Where "COM<n>" is (the mapping every program shares) and how long a read waits: from the
// environment, else the configuration file, else the default.
#include "devices/cashreg/PortSettings.h"
#include "platform/serial/SerialPortNames.h"
#include <cstdlib>
#include <optional>

namespace vel::cashreg {

namespace {

std::optional<std::string> Setting(const std::string &envName, const std::string &key)
{
    if (auto v = EnvironmentSetting(envName))
        return v;
    return FileSetting(EnvironmentSetting("CASHREG_CONFIG").value_or("/etc/velmora/cashreg.conf"), key);
}

} // namespace

std::string PortDevicePath(int port)
{
    // One mapping of COM<n> for every program (platform/serial/README.md).
    return ComPortDevice(port);
}

int ReadTimeoutMs()
{
    const auto v = Setting("CASHREG_READ_TIMEOUT_MS", "ReadTimeoutMs");
    if (!v)
        return DefaultReadTimeoutMs;
    char *end = nullptr;
    const long ms = std::strtol(v->c_str(), &end, 10);
    if (end == v->c_str() || *end != '\0' || ms < 1 || ms > 60000)
        return DefaultReadTimeoutMs;
    return int(ms);
}

} // namespace vel::cashreg
