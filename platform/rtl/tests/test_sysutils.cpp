/*
 * Checks that an EReadError caught as its base EFilerError still reports its own class name and
 * Cyrillic message, and that Abort throws EAbort.
 */
#include "platform/rtl/SysUtils.h"
#include "QtPrint.h"
#include <gtest/gtest.h>

using namespace vel;

TEST(SysUtils, ExceptionKeepsUnicodeMessageAndClassName)
{
    try {
        throw EReadError(QStringLiteral("Ошибка чтения потока"));
    } catch (const EFilerError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка чтения потока"));
        EXPECT_STREQ(e.ClassName(), "EReadError");
        EXPECT_EQ(QString::fromUtf8(e.what()), e.Message());
    }
}

TEST(SysUtils, AbortIsEAbort)
{
    EXPECT_THROW(Abort(), EAbort);
}
