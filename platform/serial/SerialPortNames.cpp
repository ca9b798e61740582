// The COM<n> names of stored settings and forms mapped to this machine's serial devices.
#include "platform/serial/SerialPortNames.h"
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace vel {

namespace {

std::string Trim(const std::string &s)
{
    // Text of nothing but blanks gives an empty string; past this check the search for the last
    // other character must succeed.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool SameKey(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::optional<std::string> EnvironmentSetting(const std::string &Name)
{
    const char *v = std::getenv(Name.c_str());
    if (!v || !*v)
        return std::nullopt;
    return std::string(v);
}

// The first non-empty value of Key wins; an empty one does not end the search, so a later line can
// still supply it. A file that cannot be opened reads as having no lines. Only the first "="
// splits, so a value may contain others.
std::optional<std::string> FileSetting(const std::string &Path, const std::string &Key)
{
    std::ifstream in(Path);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == ';' || eq == std::string::npos)
            continue;
        if (SameKey(Trim(line.substr(0, eq)), Key)) {
            const std::string value = Trim(line.substr(eq + 1));
            if (!value.empty())
                return value;
        }
    }
    return std::nullopt;
}

int ComPortNumber(const std::string &Name)
{
    std::string s = Trim(Name);
    // A name Windows programs write for ports past COM9.
    if (s.rfind("\\\\.\\", 0) == 0)
        s = s.substr(4);
    if (!s.empty() && s.back() == ':')
        s.pop_back();
    // Three letters and one to four digits are allowed, so n is at most 9999 and cannot overflow.
    // "com12:" loses its colon and gives 12.
    if (s.size() < 4 || s.size() > 7 || !SameKey(s.substr(0, 3), "COM"))
        return 0;
    int n = 0;
    for (size_t i = 3; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return 0;
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

std::string ComPortDevice(int Port)
{
    if (Port < 1)
        return {};
    const std::string com = "COM" + std::to_string(Port);
    for (const char *env : {"VELMORA_", "CASHREG_"})
        if (auto v = EnvironmentSetting(env + com))
            return *v;
    // A path from the environment replaces the default file instead of adding to it. Both port
    // variables were tried before this, so either of them outranks both files.
    const std::string files[] = {EnvironmentSetting("VELMORA_SERIAL_CONFIG").value_or("/etc/velmora/serial.conf"),
                                 EnvironmentSetting("CASHREG_CONFIG").value_or("/etc/velmora/cashreg.conf")};
    for (const std::string &file : files)
        if (auto v = FileSetting(file, com))
            return *v;
    return "/dev/ttyS" + std::to_string(Port - 1);
}

std::string SerialDevicePath(const std::string &Name)
{
    const int port = ComPortNumber(Name);
    // "COM0" also yields 0 and so comes back unchanged, like a device path. Other names are
    // returned untrimmed.
    return port > 0 ? ComPortDevice(port) : Name;
}

} // namespace vel
