// One module called from two threads at once: each run has its own stacks,
// and the name lookups share the one-entry cache safely.
#include "engine/pascal/DelphiRunner.h"
#include <gtest/gtest.h>
#include <thread>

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
    int failuresA = 0, failuresB = 0;
    std::thread a(work, 1, std::ref(failuresA));
    std::thread b(work, 2, std::ref(failuresB));
    a.join();
    b.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
    runner->FreeRunner();
}

} // namespace vel
