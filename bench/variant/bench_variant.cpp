// Variant arithmetic on the general path and string concatenation.
#include "platform/variant/Int32Ops.h"
#include "platform/variant/VariantOps.h"
#include <benchmark/benchmark.h>

using namespace vel;

namespace {

// The baseline for BM_VarAddIntegers: the same running sum, but with the type test and the
// addition done here instead of in VarAdd.
void BM_Int32FastPathAdd(benchmark::State &state)
{
    Variant acc(0);
    const Variant one(1);
    for (auto _ : state) {
        // Both tests stay inside the loop because a fast path has to pay for them on every
        // operation.
        if (acc.VarType() == varInteger && one.VarType() == varInteger)
            acc.IntegerRef() = int32ops::Add(acc.VInteger(), one.VInteger());
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_Int32FastPathAdd);

void BM_VarAddIntegers(benchmark::State &state)
{
    Variant acc(0);
    const Variant one(1);
    for (auto _ : state) {
        acc = VarAdd(acc, one);
        // A sum that leaves the integer type would make later rounds measure another path, so the
        // sum restarts at integer 0.
        if (acc.VarType() != varInteger)
            acc = 0;
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_VarAddIntegers);

void BM_VarMulDoubles(benchmark::State &state)
{
    Variant acc(1.0);
    // Barely above 1, so the product keeps changing yet stays finite for about seven billion
    // rounds.
    const Variant factor(1.0000001);
    for (auto _ : state) {
        acc = VarMul(acc, factor);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_VarMulDoubles);

void BM_VarAddMixed(benchmark::State &state)
{
    // An integer and a double, so every round has to bring two types together: 3 + 2.5 = 5.5.
    const Variant a(3);
    const Variant b(2.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(VarAdd(a, b));
}
BENCHMARK(BM_VarAddMixed);

void BM_VarAddCurrency(benchmark::State &state)
{
    // Both amounts are converted from double here, outside the loop, so only the addition is
    // timed.
    const Variant a(Currency::FromDouble(12.34));
    const Variant b(Currency::FromDouble(0.01));
    for (auto _ : state)
        benchmark::DoNotOptimize(VarAdd(a, b));
}
BENCHMARK(BM_VarAddCurrency);

void BM_VarIntDivMod(benchmark::State &state)
{
    const Variant a(1234567);
    const Variant b(89);
    // One round is two operations, so the reported time is for the pair: 1234567 div 89 = 13871,
    // remainder 48.
    for (auto _ : state) {
        benchmark::DoNotOptimize(VarIntDiv(a, b));
        benchmark::DoNotOptimize(VarMod(a, b));
    }
}
BENCHMARK(BM_VarIntDivMod);

void BM_VarCompareIntegers(benchmark::State &state)
{
    const Variant a(5);
    const Variant b(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(VarCompare(a, b, TVarCompareOp::Less));
}
BENCHMARK(BM_VarCompareIntegers);

void BM_VarCompareStrings(benchmark::State &state)
{
    // Both texts have 11 characters and first differ at the eighth, so neither the length nor the
    // first letter settles the comparison.
    const Variant a(QStringLiteral("Иванов Иван"));
    const Variant b(QStringLiteral("Иванов Пётр"));
    for (auto _ : state)
        benchmark::DoNotOptimize(VarCompare(a, b, TVarCompareOp::Equal));
}
BENCHMARK(BM_VarCompareStrings);

// s := s + 'x' repeated: the concatenation a script loop performs.
void BM_VarConcatGrowing(benchmark::State &state)
{
    const Variant piece(QStringLiteral("строка "));
    for (auto _ : state) {
        // Starts empty in every round, so the final length depends on the argument alone: 4096
        // pieces of 7 characters make 28,672.
        Variant s(QString{});
        // The old s lives until the assignment, so each result is built beside the text it
        // extends.
        for (int64_t i = 0; i < state.range(0); ++i)
            s = VarAdd(s, piece);
        benchmark::DoNotOptimize(s);
    }
    // An item is one concatenation, which makes the rates comparable between lengths and with
    // BM_VarAddInPlaceGrowing.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VarConcatGrowing)->Arg(16)->Arg(256)->Arg(4096);

// The same loop through the in-place form the interpreter uses for D := D + S.
void BM_VarAddInPlaceGrowing(benchmark::State &state)
{
    const Variant piece(QStringLiteral("строка "));
    for (auto _ : state) {
        Variant s(QString{});
        for (int64_t i = 0; i < state.range(0); ++i)
            VarAddInPlace(s, piece);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VarAddInPlaceGrowing)->Arg(16)->Arg(256)->Arg(4096);

void BM_VarConcatNumberText(benchmark::State &state)
{
    const Variant label(QStringLiteral("Итого: "));
    const Variant amount(1234.5);
    // Times the number's conversion to text, the temporary Variant around it and the concatenation
    // together.
    for (auto _ : state)
        benchmark::DoNotOptimize(VarAdd(label, Variant(VarToStr(amount))));
}
BENCHMARK(BM_VarConcatNumberText);

void BM_VarToStrDouble(benchmark::State &state)
{
    const Variant v(3.14159);
    for (auto _ : state)
        benchmark::DoNotOptimize(VarToStr(v));
}
BENCHMARK(BM_VarToStrDouble);

void BM_VarArrayReadWrite(benchmark::State &state)
{
    // The bounds are inclusive: 0 to 999 gives the 1000 elements that both loops walk.
    Variant a = VarArrayCreate({0, 999});
    for (auto _ : state) {
        for (int32_t i = 0; i < 1000; ++i)
            a.ArrayPut({i}, i);
        int64_t sum = 0;
        for (int32_t i = 0; i < 1000; ++i)
            sum += a.ArrayGet({i}).VInteger();
        benchmark::DoNotOptimize(sum);
    }
    // 1000 writes and 1000 reads per round.
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_VarArrayReadWrite);

} // namespace

BENCHMARK_MAIN();
