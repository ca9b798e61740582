/*
 * Registers the standard form classes by passing on to RegisterStdFormClasses.
 */
#include "project/model/StdFormStubs.h"

namespace vel {

void RegisterStdFormStubClasses()
{
    RegisterStdFormClasses();
}

} // namespace vel
