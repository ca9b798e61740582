#include <gtest/gtest.h>
TEST(VelmoraIde, Builds) { SUCCEED(); }
