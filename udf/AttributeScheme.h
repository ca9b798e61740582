#pragma once
// Numbered attribute schemes: non-empty subsets of the seven goods attributes.
#include <cstddef>
#include <string_view>

namespace vel::udf {

inline constexpr std::string_view AttributeNames[7] = {
    "COSTPRICE", "SALEPRICE", "BARCODE", "IDCOLOR", "USEBYDATE", "PARAM1", "PARAM2"};

// The names of scheme `number` in index order joined by "-"; empty outside 1 to 127.
class SchemeText {
public:
    explicit SchemeText(int number);
    std::string_view View() const { return {chars_, length_}; }

private:
    char chars_[64];
    std::size_t length_ = 0;
};

// `field`, taken as a short string, occurs in the scheme's text (byte by byte, with case).
bool FieldInScheme(const char *field, int scheme);

} // namespace vel::udf
