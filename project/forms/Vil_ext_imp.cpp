// The extension binding unit, which registers nothing.
#include "project/forms/Vil_ext_imp.h"

namespace vel {

void RegisterVilExtImp() {}

} // namespace vel
