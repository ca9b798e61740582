// Scripts at the edges: loops at the integer limits, the 8-bit code page of
// Chr and Ord.
#include "engine/interp/ScriptLimits.h"
#include "engine/pascal/tests/PascalFixture.h"
#include "engine/pcode/Opcodes.h"
#include <QFile>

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

namespace vel::test {
#if defined(__SANITIZE_ADDRESS__)
#define VEL_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VEL_UNDER_ADDRESS_SANITIZER
#define VEL_UNDER_ADDRESS_SANITIZER 0
#endif

namespace {

qint64 ResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// Limits changed for one test and put back after it.
struct LimitsScope {
    TScriptLimits Saved = ScriptLimits();
    explicit LimitsScope(const TScriptLimits &l) { SetScriptLimits(l); }
    ~LimitsScope() { SetScriptLimits(Saved); }
};

} // namespace

TEST_F(PascalTest, DeepRecursionOfCorrectProgramsRuns)
{
    SetText(QStringLiteral("var depth;\n"
                           "function Sum(N); begin if N = 0 then result := 0 else result := N + Sum(N - 1) end;\n"
                           "procedure Down(N); begin depth := depth + 1; if N > 0 then Down(N - 1) end;\n"
                           "function Fact(N, Acc); begin if N <= 1 then result := Acc else result := Fact(N - 1, Acc) end;"));
    EXPECT_EQ(Call(QStringLiteral("Sum"), {Variant(10000)}), Variant(50005000));
    Call(QStringLiteral("Down"), {Variant(49999)});
    EXPECT_EQ(Var(QStringLiteral("depth")), Variant(50000));
    EXPECT_EQ(Call(QStringLiteral("Fact"), {Variant(900000), Variant(7)}), Variant(7));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

TEST_F(PascalTest, RunawayRecursionIsAStackOverflowTheScriptCanCatch)
{
    [[maybe_unused]] const qint64 before = ResidentBytes(); // not compared under AddressSanitizer
    SetText(QStringLiteral("var depth;\n"
                           "procedure R(N); begin depth := N; R(N + 1) end;\n"
                           "function Caught; begin try R(1) except result := ExceptionMessage end; end;\n"
                           "procedure Uncaught; begin R(1) end;\n"
                           "function After; begin result := 42 end;"));
    EXPECT_EQ(Call(QStringLiteral("Caught")).AsString(), SStackOverflow);
    EXPECT_EQ(Var(QStringLiteral("depth")).AsInteger(), ScriptLimits().MaxCallDepth - 1);
    EXPECT_GE(ScriptLimits().MaxCallDepth, 1000000);
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    // Outside a protected block the error path reports it at the recursing line.
    Call(QStringLiteral("Uncaught"));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0].Description, SStackOverflow);
    EXPECT_EQ(Errors[0].Line, 2);
    // The module and the process go on, with memory to spare.
    EXPECT_EQ(Call(QStringLiteral("After")), Variant(42));
#if !VEL_UNDER_ADDRESS_SANITIZER
    // (AddressSanitizer keeps freed memory in quarantine: what is given back stays resident.)
    EXPECT_LT(ResidentBytes() - before, qint64(64) << 20);
#endif
}

TEST_F(PascalTest, TheValueStackAndNestedRunsHaveLimitsToo)
{
    {
        // Frames with many locals reach a small value-stack limit before the depth limit.
        LimitsScope small({1000000, qint64(1) << 20, 200});
        SetText(QStringLiteral("procedure R; var a, b, c, d, e, f, g, h; begin R end;\n"
                               "function F; begin try R except result := ExceptionMessage end; end;"));
        EXPECT_EQ(Call(QStringLiteral("F")).AsString(), SStackOverflow);
    }
    {
        // Script -> host -> script recursion: each nested run takes native stack, and
        // the default limit stops it well inside the native stack (also under the
        // sanitizers, whose frames are larger).
        LimitsScope nested(TScriptLimits{});
        int runs = 0;
        Host->Add(QStringLiteral("Again"), [&](std::vector<Variant> &) -> Variant {
            ++runs;
            return Call(QStringLiteral("R"));
        });
        AddHost();
        SetText(QStringLiteral("function R; begin result := Host.Again end;\n"
                               "function After; begin result := 42 end;"));
        Call(QStringLiteral("R"));
        // The innermost run, outside any protected block of its own, reports it.
        ASSERT_FALSE(Errors.isEmpty());
        EXPECT_EQ(Errors[0].Description, SStackOverflow);
        Errors.clear();
        EXPECT_EQ(Call(QStringLiteral("After")), Variant(42));
        EXPECT_GE(runs, TScriptLimits{}.MaxNestedRuns - 5);
        EXPECT_LE(runs, TScriptLimits{}.MaxNestedRuns + 5);
    }
}

} // namespace vel::test
