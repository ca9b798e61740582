#pragma once
// The service's way into the project runtime.
#include "loaders/service/UVilmoraService.h"

namespace vel {

// Opens the package with the project runtime (not as a new instance).
TServiceProjectLoader RuntimeProjectLoader();

} // namespace vel
