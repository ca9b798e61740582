// The goods attribute schemes: a scheme's text and whether a field is in it.
#include "udf/AttributeScheme.h"
#include "udf/ShortString.h"
#include <cstring>

namespace vel::udf {

// Schemes are numbered depth first over the index sequences i1 < i2 < ...: the subtree
// that starts with index i (itself and every extension by larger indices) holds 2^(7-i)
// schemes, so the number is decoded by walking down those subtrees.
SchemeText::SchemeText(int number)
{
    if (number < 1 || number > 127)
        return;
    int position = number; // 1-based within the subtrees of the current sequence's children
    int index = 1;
    while (index <= 7) {
        const int subtree = 1 << (7 - index);
        if (position > subtree) {
            position -= subtree;
            ++index;
            continue;
        }
        const std::string_view name = AttributeNames[index - 1];
        if (length_ > 0)
            chars_[length_++] = '-';
        std::memcpy(chars_ + length_, name.data(), name.size());
        length_ += name.size();
        if (position == 1)
            return;
        --position;
        ++index;
    }
}

bool FieldInScheme(const char *field, int scheme)
{
    const std::string_view f = ShortString(field);
    return !f.empty() && SchemeText(scheme).View().find(f) != std::string_view::npos;
}

} // namespace vel::udf
