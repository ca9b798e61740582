#pragma once
// What scripts reach of the JPEG controls: the classes, their file methods, the
// enumerations' constants and the decoder's output format variable. Published
// properties come through the object wrapper.
#include "engine/registry/BindingUnit.h"

namespace vel {

TBindingUnit &Jpgimg_d5();
inline void RegisterJpgimgD5() { Jpgimg_d5().Initialize(); }
inline void UnregisterJpgimgD5() { Jpgimg_d5().Finalize(); }

} // namespace vel
