#pragma once
// The bracketed codes in front of the door device's error texts (the switch device shares
// its line, and so the socket-error code), named once.
#include <QString>

namespace vel::devices::Codes {

inline const QString Client = QStringLiteral("[01] ");        // the monitor client: opening, forwarding
inline const QString DeviceNotFound = QStringLiteral("[02] "); // a packet from an address not in the list
inline const QString Poll = QStringLiteral("[03] ");          // writing the poll
inline const QString Frame = QStringLiteral("[04] ");         // the port not ready, writing a frame
inline const QString Handler = QStringLiteral("[05] ");       // the decision or picture handler
inline const QString Server = QStringLiteral("[06] ");        // the monitor server: opening
inline const QString Report = QStringLiteral("[07] ");        // the log or status handler, the monitor echo
inline const QString SocketError = QStringLiteral("[12] ");   // an error event of a monitor socket
inline const QString BadCheck = QStringLiteral("[33] ");      // a received packet whose check fails

} // namespace vel::devices::Codes
