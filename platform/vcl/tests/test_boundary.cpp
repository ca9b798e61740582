// Calling outside code at a component boundary: nothing leaves, everything is reported.
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Boundary.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vel;

TEST(CallGuarded, ReportsEitherExceptionKindWithTheCode)
{
    struct Case {
        std::function<void()> work;
        QString code;
        bool ok;
        QStringList reported;
    } cases[] = {
        {[] {}, QStringLiteral("[07] "), true, {}},
        {[] { throw EConvertError(QStringLiteral("not a number")); }, QStringLiteral("[05] "), false, {"[05] not a number"}},
        {[] { throw std::runtime_error("disk full"); }, QStringLiteral("[07] "), false, {"[07] disk full"}},
        {[] { throw Exception(QStringLiteral("Порт закрыт")); }, QString(), false, {"Порт закрыт"}},
    };
    for (const Case &c : cases) {
        QStringList reported;
        EXPECT_EQ(CallGuarded(c.work, [&](const QString &m) { reported << m; }, c.code), c.ok);
        EXPECT_EQ(reported, c.reported);
    }
    // Without an error sink the failure shows only in the result.
    EXPECT_FALSE(CallGuarded([] { throw std::logic_error("x"); }, nullptr));
}
