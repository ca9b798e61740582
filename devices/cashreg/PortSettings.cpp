// Where "COM<n>" is (the mapping every program shares) and how long a read waits: from the
// environment, else the configuration file, else the default.
#include "devices/cashreg/PortSettings.h"
#include "platform/serial/SerialPortNames.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace vel::cashreg {

namespace {

std::string Trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool SameKey(std::string a, std::string b)
{
    auto lower = [](std::string &s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    };
    lower(a);
    lower(b);
    return a == b;
}

std::optional<std::string> FromEnvironment(const std::string &name)
{
    const char *v = std::getenv(name.c_str());
    if (!v || !*v)
        return std::nullopt;
    return std::string(v);
}

std::optional<std::string> FromConfigFile(const std::string &key)
{
    const std::string path = FromEnvironment("CASHREG_CONFIG").value_or("/etc/velmora/cashreg.conf");
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == ';' || eq == std::string::npos)
            continue;
        if (SameKey(Trim(line.substr(0, eq)), key))
            return Trim(line.substr(eq + 1));
    }
    return std::nullopt;
}

std::optional<std::string> Setting(const std::string &envName, const std::string &key)
{
    if (auto v = FromEnvironment(envName))
        return v;
    return FromConfigFile(key);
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
