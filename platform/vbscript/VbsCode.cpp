// The opcodes' names for listings and traces.
#include "platform/vbscript/VbsCode.h"

namespace vel::vbs {

const char *OpName(TOp op)
{
    static const char *const names[] = {
#define VBS_NAME(name, doc) #name,
        VBS_OPCODES(VBS_NAME)
#undef VBS_NAME
    };
    return names[size_t(op)];
}

} // namespace vel::vbs
