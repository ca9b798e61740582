/*
 * Gives the fixture's runner class its published section, which is left empty.
 */
#include "BuiltinsFixture.h"

namespace vel::builtinstest {
VEL_PUBLISHED(TTestRunner) {}
} // namespace vel::builtinstest
