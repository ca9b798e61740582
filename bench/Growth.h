#pragma once
// The growth line of a benchmark that times one thing at sizes ten times apart: the ratio
// of the two figures beside its goal, "missed" when over it.
#include <cstdio>

namespace vel::bench {

inline void PrintGrowth(const char *what, int from, int to, double a, double b, double goal)
{
    const double ratio = a > 0 ? b / a : 0;
    std::printf("  %-28s %6d -> %6d: %6.1fx   goal: within %.0fx%s\n", what, from, to, ratio, goal,
                ratio <= goal ? "" : "  missed");
}

} // namespace vel::bench
