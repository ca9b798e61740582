#pragma once
// The name the script hosts give the running application (a host reports it to engines).
#include <QString>

namespace vel {

extern QString AppName;

} // namespace vel
