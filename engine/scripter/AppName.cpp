// The application name the script hosts report to engines.
#include "engine/scripter/AppName.h"

namespace vel {

QString AppName;

} // namespace vel
