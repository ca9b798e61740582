// A runtime package: registers an item class and a script routine when loaded and
// unregisters them when unloaded. The failing builds throw after their first registration
// or at the end of their finalisation.
#include "TestRegistry.h"
#include "project/app/PackageEntry.h"
#include <stdexcept>

VEL_PACKAGE("Test package " TEST_PACKAGE_NAME)
#ifdef TEST_PACKAGE_RESOURCES
VEL_PACKAGE_RESOURCES(TEST_PACKAGE_RESOURCES)
#endif

void VelPackageInit()
{
    veltest::RegisterItemClass("TItem_" TEST_PACKAGE_NAME);
#ifdef TEST_PACKAGE_FAILS
    throw std::runtime_error("the package's initialisation failed");
#endif
    veltest::RegisterProc("Routine_" TEST_PACKAGE_NAME);
}

void VelPackageFini()
{
    veltest::UnregisterProc("Routine_" TEST_PACKAGE_NAME);
    veltest::UnregisterItemClass("TItem_" TEST_PACKAGE_NAME);
#ifdef TEST_PACKAGE_FINI_FAILS
    throw std::runtime_error("the package's finalisation failed");
#endif
}
