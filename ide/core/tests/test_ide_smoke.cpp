/*
 * Passes once the main window's header compiles and the test binary links.
 */
#include "ide/core/IdeMain.h"
#include <gtest/gtest.h>
TEST(IdeSmoke, Builds) { SUCCEED(); }
