// TMetaInfo's published properties.
#include "project/model/MetaInfo.h"

namespace vel {

VEL_PUBLISHED(TMetaInfo) {}

} // namespace vel
