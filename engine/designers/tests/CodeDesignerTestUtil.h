#pragma once
// Text fixtures for the code designer tests: lines in, lines out.
#include "platform/rtl/StringList.h"
#include <QStringList>

namespace vel::test {

inline QStringList Lines(const TStrings &s) { return s.ToStringList(); }

} // namespace vel::test
