// Scripts at the edges: loops at the integer limits, the 8-bit code page of
// Chr and Ord.
#include "engine/pascal/tests/PascalFixture.h"

namespace vel::test {

TEST_F(PascalTest, ForLoopsEndAfterTheirLastValueAtTheIntegerLimits)
{
    struct Case {
        const char *Loop;
        int Count;
        int Last;
    };
    const Case cases[] = {
        {"for i := 2147483645 to 2147483647 do", 3, 2147483647},
        {"for i := -2147483646 downto -2147483647 - 1 do", 3, -2147483647 - 1},
        {"for i := n - 2 to n do", 3, 2147483647},
        {"for i := 5 to 5 do", 1, 5},
        {"for i := 6 to 5 do", 0, 0},
        {"for i := 1 to 10 do if i = 4 then break else", 3, 3},
        {"for i := 1 to 4 do if i mod 2 = 0 then continue else", 2, 3},
    };
    for (const Case &c : cases) {
        SetText(QStringLiteral("var last;\nfunction F; var i, n, count;\nbegin\n  n := 2147483647; count := 0; last := 0;\n  ") +
                QString::fromLatin1(c.Loop) +
                QStringLiteral(" begin count := count + 1; last := i end;\n  result := count;\nend;"));
        EXPECT_EQ(Call(QStringLiteral("F")), Variant(c.Count)) << c.Loop;
        EXPECT_EQ(Var(QStringLiteral("last")), Variant(c.Last)) << c.Loop;
        EXPECT_TRUE(Errors.isEmpty()) << c.Loop << ": " << FirstError().toStdString();
    }
}

TEST_F(PascalTest, OrdUndoesChrOverTheWholeCodePage)
{
    SetText(QStringLiteral("function F; var n, bad;\nbegin\n  bad := '';\n"
                           "  for n := 0 to 255 do if Ord(Chr(n)) <> n then bad := bad + ' ' + Chr(n);\n"
                           "  result := bad;\nend;\n"
                           "function G; begin result := Ord('Я') * 1000 + Ord(Chr(192)); end;"));
    EXPECT_EQ(Call(QStringLiteral("F")).AsString(), QString());
    // Letters count by their byte in that page.
    EXPECT_EQ(Call(QStringLiteral("G")), Variant(223 * 1000 + 192));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

} // namespace vel::test
