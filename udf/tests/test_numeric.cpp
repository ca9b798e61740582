#include "UdfTest.h"
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vel::udf::test;

namespace {

struct RoundCase {
    double x, n, expected;
};

TEST(UdfNumeric, RoundfloatRoundsHalvesAwayFromZero)
{
    const RoundCase cases[] = {
        {2.675, 2, 2.68},       {-2.675, 2, -2.68}, {1.5, 0, 2},   {-0.5, 0, -1},
        {0.49999995, 0, 1},     {0.4999998, 0, 0},  {1.005, 2, 1.01}, {123.456, 1, 123.5},
        {0.1, 1.5, 3.0 / 31}, // a fractional n scales by the whole part of 10^1.5
        {-7.25, 0, -7},         {0, 3, 0},          {1e15 + 0.5, 0, 1e15 + 1},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Udf().roundfloat(&c.x, &c.n), c.expected) << c.x << " to " << c.n;
}

TEST(UdfNumeric, RoundfloatLeavesWhatItCannotScale)
{
    const double inf = std::numeric_limits<double>::infinity();
    const RoundCase cases[] = {
        {12.34, -1, 12.34},      // the scale becomes 0
        {12.34, 1e6, 12.34},     // 10^n beyond any number
        {1e300, 10, 1e300},      // x * p beyond a double
        {9.3e18, 2, 9.3e18},     // x * p beyond 2^63: already whole
        {-9.3e18, 2, -9.3e18},
        {inf, 2, inf},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Udf().roundfloat(&c.x, &c.n), c.expected) << c.x << " to " << c.n;
    const double nan = std::nan(""), two = 2;
    EXPECT_TRUE(std::isnan(Udf().roundfloat(&nan, &two)));
}

TEST(UdfNumeric, TruncateGivesTheLow32BitsOfTheIntegerPart)
{
    const struct {
        double x;
        int expected;
    } cases[] = {
        {-2.9, -2}, {3.99, 3}, {0.0, 0}, {-0.5, 0},
        {4294967296.0 + 5, 5},              // 2^32 + 5
        {2147483648.0, INT_MIN},            // 2^31 wraps
        {-9223372036854775808.0, 0},        // -2^63, the smallest 64-bit integer
        {9223372036854774784.0, -1024},     // the largest double below 2^63
        // No 64-bit integer part: 0.
        {9223372036854775808.0, 0},
        {1e20, 0},
        {1e300, 0},
        {-1e20, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Udf().truncate(&c.x), c.expected) << c.x;
}

TEST(UdfNumeric, SmallArithmetic)
{
    const int ints[][2] = {{-5, 5}, {5, 5}, {0, 0}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {-INT_MAX, INT_MAX}};
    for (const auto &c : ints)
        EXPECT_EQ(Udf().integerabs(&c[0]), c[1]) << c[0];

    const double plus[][2] = {{-3.5, 0}, {0, 0}, {7.25, 7.25}, {-1e-300, 0}};
    for (const auto &c : plus)
        EXPECT_EQ(Udf().doubleplus(&c[0]), c[1]) << c[0];
    const double negativeZero = -0.0;
    EXPECT_TRUE(std::signbit(Udf().doubleplus(&negativeZero))) << "-0.0 comes back unchanged";

    const double x = -1.5, nine = 3, quarter = 6.25;
    EXPECT_EQ(Udf().doubleabs(&x), 1.5);
    EXPECT_EQ(Udf().doublesqr(&x), 2.25);
    EXPECT_EQ(Udf().doublesqr(&nine), 9);
    // A square past the largest double is an infinity, which the server refuses.
    for (const double big : {1e200, -1e155, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(Udf().doublesqr(&big), std::numeric_limits<double>::infinity()) << big;
    const double largest = 1.3407807929942596e154; // its square is still a double
    EXPECT_TRUE(std::isfinite(Udf().doublesqr(&largest)));
    EXPECT_EQ(Udf().doublesqrt(&quarter), 2.5);
    // A root of a negative number is not a number, which the server refuses.
    for (const double bad : {-1.0, -1e-300, -std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_TRUE(std::isnan(Udf().doublesqrt(&bad))) << bad;
    const double negativeZero2 = -0.0;
    EXPECT_EQ(Udf().doublesqrt(&negativeZero2), 0.0);
}

} // namespace
