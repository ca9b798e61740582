// One module called from two threads at once: each run has its own stacks,
// and the name lookups share the one-entry cache safely.
#include "engine/pascal/DelphiRunner.h"
#include "engine/pascal/tests/tsan/TwoThreads.h"

namespace vel {

TEST(PascalThreads, TwoThreadsRunOneRoutineClean)
{
    auto *runner = new TDelphiRunner(nullptr, QString());
    runner->ParseScript(QStringLiteral("function Fib(n); begin if n < 2 then result := n else "
                                       "result := Fib(n - 1) + Fib(n - 2); end;\n"
                                       "function Sum(a, b); var t; begin t := a; t := t + b; result := t; end;"));
    auto work = [runner](int seed, int &failures) {
        for (int i = 0; i < 40; ++i) {
            // Alternating names keep replacing the cached one under the other thread.
            const QString name = (i + seed) % 2 ? QStringLiteral("Fib") : QStringLiteral("Sum");
            DISPID id = 0;
            if (Failed(runner->GetIDsOfNames(IID_NULL, &name, 1, 0, &id))) {
                ++failures;
                continue;
            }
            Variant args[2] = {Variant(i), Variant(seed)};
            DISPPARAMS p{args, nullptr, name == QStringLiteral("Fib") ? 1u : 2u, 0};
            if (name == QStringLiteral("Fib"))
                args[0] = Variant(12);
            Variant result;
            if (Failed(runner->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, nullptr)))
                ++failures;
            const int expected = name == QStringLiteral("Fib") ? 144 : i + seed;
            if (result.AsInteger() != expected)
                ++failures;
        }
    };
    test::ExpectCleanOnTwoThreads(work);
    runner->FreeRunner();
}

// A module calling a routine of another module (a used unit) from two threads: each
// thread's call site binds on its own, and each call runs on that thread's state of the unit.
TEST(PascalThreads, TwoThreadsCallIntoAnotherModuleClean)
{
    auto *unit = new TDelphiRunner(nullptr, QString());
    unit->ParseScript(QStringLiteral("var calls; function Twice(a); begin result := a + a; end;"));
    auto *main = new TDelphiRunner(nullptr, QString());
    main->AddItem(QStringLiteral("calc"), true, unit);
    main->ParseScript(QStringLiteral("function Run(n); var i, s; begin s := 0;\n"
                                     "  for i := 1 to n do s := s + Twice(i); result := s; end;"));
    const QString name = QStringLiteral("Run");
    DISPID id = 0;
    ASSERT_TRUE(Succeeded(main->GetIDsOfNames(IID_NULL, &name, 1, 0, &id)));
    auto work = [&](int, int &failures) {
        for (int round = 0; round < 30; ++round) {
            Variant arg(100);
            DISPPARAMS p{&arg, nullptr, 1, 0};
            Variant result;
            if (Failed(main->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, nullptr))
                || result.AsInteger() != 100 * 101)
                ++failures;
        }
    };
    test::ExpectCleanOnTwoThreads(work);
    main->FreeRunner();
    unit->FreeRunner();
}

} // namespace vel
