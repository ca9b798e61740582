#pragma once
// Where "COM<n>" lives on this machine (the mapping every program shares, described in
// platform/serial/README.md: VELMORA_COM<n> or CASHREG_COM<n>, else the line "COM<n>=..."
// of /etc/velmora/serial.conf or of this library's configuration file, else /dev/ttyS<n-1>)
// and how long a read waits: CASHREG_READ_TIMEOUT_MS, else "ReadTimeoutMs=" in the
// configuration file (CASHREG_CONFIG, default /etc/velmora/cashreg.conf), else 130 ms.
#include <string>

namespace vel::cashreg {

inline constexpr int DefaultReadTimeoutMs = 130;

// Empty for a port number below 1.
std::string PortDevicePath(int port);
int ReadTimeoutMs();

} // namespace vel::cashreg
