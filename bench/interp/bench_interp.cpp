// The interpreter on loop-heavy scripts: integer arithmetic with div and mod, a
// sieve over an array, recursive calls, string building.
#include "engine/interp/Interpreter.h"
#include "engine/interp/PlainInterpreterHost.h"
#include "engine/pcode/HalCompiler.h"
#include <QBuffer>
#include <benchmark/benchmark.h>

namespace {

using namespace vel;

// Compiles a script to an image in memory and loads that image into an interpreter. The compiler
// is kept because the host holds a pointer to it and Call looks names up in it; being declared
// first, it is destroyed last. The image and its buffer end with the constructor, so the
// interpreter has to take what it needs from them there.
struct Module {
    std::unique_ptr<THalCompiler> Compiler;
    std::unique_ptr<TPlainInterpreterHost> Host;
    std::unique_ptr<TInterpreter> Interp;

    explicit Module(const char *source)
    {
        QByteArray image;
        QBuffer out(&image);
        out.open(QIODevice::WriteOnly);
        Compiler = std::make_unique<THalCompiler>(QString::fromLatin1(source), nullptr, &out);
        Compiler->Compile();
        out.close();
        QBuffer in(&image);
        in.open(QIODevice::ReadOnly);
        Host = std::make_unique<TPlainInterpreterHost>(Compiler.get());
        Interp = std::make_unique<TInterpreter>(in, Host.get());
    }
    Variant Call(const char *name)
    {
        TIdentListItem *d = nullptr;
        // Finds the routine's entry, whose Address is where the interpreter starts; the name must
        // be one the script declares.
        Compiler->FindIdent(QString::fromLatin1(name), d);
        Variant result;
        Interp->RunRoutine(d->Address, nullptr, d, &result);
        return result;
    }
};

// Compiling and loading happen once, before the timed loop, so only the calls are measured. A
// result other than the expected one marks the benchmark as failed.
void Run(benchmark::State &state, const char *source, qint64 expected)
{
    Module m(source);
    for (auto _ : state) {
        const Variant r = m.Call("Work");
        if (r.AsInt64() != expected)
            state.SkipWithError("wrong result");
    }
}

void BM_IntegerLoop(benchmark::State &state)
{
    Run(state,
        "function Work; var i, s; begin s := 0; for i := 1 to 1000000 do s := (s + i * 7 div 3 + i mod 11) mod 1000003;"
        " Result := s end; begin end.",
        [] {
            // The same sum worked out in C++ as the expected value. It starts with s = 0 + 2 + 1 =
            // 3 for i = 1, then 3 + 4 + 2 = 9 for i = 2.
            qint64 s = 0;
            for (qint64 i = 1; i <= 1000000; ++i)
                s = (s + i * 7 / 3 + i % 11) % 1000003;
            return s;
        }());
}
BENCHMARK(BM_IntegerLoop)->Unit(benchmark::kMillisecond);

void BM_Sieve(benchmark::State &state)
{
    // The expected value is the number of primes up to 200,000.
    Run(state,
        "function Work; var flags: array[0..200000] of Boolean; i, j, n; begin n := 0;"
        " for i := 2 to 200000 do flags[i] := True;"
        " for i := 2 to 200000 do if flags[i] then begin n := n + 1; j := i + i;"
        " while j <= 200000 do begin flags[j] := False; j := j + i end end; Result := n end; begin end.",
        17984);
}
BENCHMARK(BM_Sieve)->Unit(benchmark::kMillisecond);

void BM_Fib27(benchmark::State &state)
{
    // Fib(27) takes 635,621 calls of Fib, so the cost of a call dominates.
    Run(state,
        "function Fib(n); begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end;"
        " function Work; begin Result := Fib(27) end; begin end.",
        196418);
}
BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond);

void BM_StringBuilding(benchmark::State &state)
{
    // After i appends the text has 2 * i characters, so s[i] exists. It is 'a' for odd i, which
    // gives half of 100,000.
    Run(state,
        "function Work; var s, i, n; begin s := ''; n := 0; for i := 1 to 100000 do begin s := s + 'ab';"
        " if s[i] = 'a' then n := n + 1 end; Result := n end; begin end.",
        50000);
}
BENCHMARK(BM_StringBuilding)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
