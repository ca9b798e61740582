#pragma once
// Attribute schemes from their closed form, independent of the library's walk: the number
// of the index sequence i1 < ... < ik is k plus, for every j, the sum of 2^(7-i) over the
// indices i strictly between i(j-1) and ij (i0 = 0).
#include <string>
#include <vector>

namespace vel::udf::test {

inline const char *const SchemeNames[7] = {"COSTPRICE", "SALEPRICE", "BARCODE", "IDCOLOR",
                                           "USEBYDATE", "PARAM1",    "PARAM2"};

struct Scheme {
    int number;
    unsigned members; // bit i-1 set: index i belongs
    std::string text;
};

inline std::vector<Scheme> AllSchemes()
{
    std::vector<Scheme> schemes;
    for (unsigned mask = 1; mask < 128; ++mask) {
        Scheme s{0, mask, {}};
        int previous = 0;
        for (int i = 1; i <= 7; ++i) {
            if (!(mask & (1u << (i - 1))))
                continue;
            s.number += 1;
            for (int between = previous + 1; between < i; ++between)
                s.number += 1 << (7 - between);
            s.text += (s.text.empty() ? "" : "-") + std::string(SchemeNames[i - 1]);
            previous = i;
        }
        schemes.push_back(s);
    }
    return schemes;
}

} // namespace vel::udf::test
