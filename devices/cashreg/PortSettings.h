#pragma once
// Where "COM<n>" lives on this machine and how long a read waits. Each setting comes from
// the environment (CASHREG_COM<n>, CASHREG_READ_TIMEOUT_MS), else from the configuration
// file (CASHREG_CONFIG, default /etc/velmora/cashreg.conf, lines "COM1=/dev/ttyUSB0" and
// "ReadTimeoutMs=130"), else the defaults: /dev/ttyS<n-1> and 130 ms.
#include <string>

namespace vel::cashreg {

inline constexpr int DefaultReadTimeoutMs = 130;

// Empty for a port number below 1.
std::string PortDevicePath(int port);
int ReadTimeoutMs();

} // namespace vel::cashreg
