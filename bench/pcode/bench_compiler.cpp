// Compiling a generated script of 20,000 lines: routines, globals, loops,
// conditions, calls by name and calls of script routines.
#include "engine/pcode/HalCompiler.h"
#include <QBuffer>
#include <benchmark/benchmark.h>

namespace {

// Builds one large script text, then times how long the compiler takes to turn it into an image in
// memory. The text is generated once before the timed loop, while each iteration gets its own
// compiler and output buffer, so no iteration builds on the last.
QString GeneratedScript(int lines)
{
    QStringList out;
    out << QStringLiteral("var Total, Count, Names: array[0..9] of Integer;");
    int routine = 0;
    // The first pass adds 14 lines and later ones 15, so the size after k passes is 15k. For 20000
    // the loop stops at 20010, and the closing three lines make 20013.
    while (out.size() < lines - 3) {
        const QString n = QString::number(routine++);
        out << QStringLiteral("function Calc%1(a, b: Integer; c: Integer = 3): Integer;").arg(n)
            << QStringLiteral("var i, s;") << QStringLiteral("begin") << QStringLiteral("  s := 0;")
            << QStringLiteral("  for i := a to b do") << QStringLiteral("  begin")
            << QStringLiteral("    if (i mod 3 = 0) and (s < 1000) then s := s + i * c else s := s - 1;")
            << QStringLiteral("    case i of 1..5: s := s + 1; 7: Inc(s, 2) else Dec(s) end;")
            << QStringLiteral("    Form1.Memo1.Lines.Add('line ' + IntToStr(i));") << QStringLiteral("  end;")
            << QStringLiteral("  while s > 10 do s := s div 2;")
            << QStringLiteral("  try Total := Total + s; except Count := Count + 1 end;")
            << QStringLiteral("  Result := s;") << QStringLiteral("end;");
        // Starts with the second routine, so both callees already stand above: Use1 calls Calc1,
        // leaving c at its default, and Calc0.
        if (routine > 1)
            out << QStringLiteral("procedure Use%1; begin Total := Calc%1(1, 10) + Calc%2(2, 20, 4) end;")
                       .arg(n, QString::number(routine - 2));
    }
    // Use1 exists only after two passes, so lines must be at least 19.
    out << QStringLiteral("begin") << QStringLiteral("  Use1;") << QStringLiteral("end.");
    return out.join(u'\n');
}

void BM_Compile20000Lines(benchmark::State &state)
{
    const QString source = GeneratedScript(20000);
    for (auto _ : state) {
        // Fresh in every iteration, so the image always starts empty.
        QByteArray image;
        QBuffer out(&image);
        out.open(QIODevice::WriteOnly);
        vel::THalCompiler compiler(source, nullptr, &out);
        compiler.Compile();
        benchmark::DoNotOptimize(image.size());
    }
    state.SetLabel("20000 lines");
}
BENCHMARK(BM_Compile20000Lines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
