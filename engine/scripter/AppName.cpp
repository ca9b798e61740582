#include "engine/scripter/AppName.h"

namespace vel {

QString AppName;

} // namespace vel
