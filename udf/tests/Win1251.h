#pragma once
// Test texts are written in UTF-8 and compared in the library's code page.
#include "platform/rtl/CodePage.h"
#include <string>

namespace vel::udf::test {

inline std::string W(const char *utf8)
{
    return EncodeCodePage(QString::fromUtf8(utf8), CodePage::Windows1251).toStdString();
}

} // namespace vel::udf::test
