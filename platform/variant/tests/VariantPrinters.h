#pragma once
// Readable gtest output for QString and Variant values.
#include "platform/variant/Variant.h"
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace vel {
inline void PrintTo(const Variant &v, std::ostream *os)
{
    *os << VarTypeAsText(v.VarType()).toStdString();
    if (!v.IsArray() && !v.IsInterface() && !v.IsNull() && !(v.BaseType() == varError))
        *os << ' ' << VarToStr(v).toStdString();
}
} // namespace vel
