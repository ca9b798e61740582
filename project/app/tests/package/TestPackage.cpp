// A runtime package: registers an item class and a script routine when loaded and
// unregisters them when unloaded. The failing build throws after its first registration.
#include "TestRegistry.h"
#include "project/app/PackageEntry.h"
#include <stdexcept>

VEL_PACKAGE("Test package " TEST_PACKAGE_NAME)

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
}
