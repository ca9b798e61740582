// Tokenizing a 20,000-line script: the compiler's include parser over one
// text, and the line-list parser that colours editors.
#include "engine/parsers/DCIncludeParser.h"
#include "engine/parsers/LanguageParsers.h"
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 20000;

QString MakeScript()
{
    // A routine of ten lines repeated: declarations, strings with character
    // codes, comments of all three kinds, numbers, a conditional block.
    static const char16_t *const routine[] = {
        u"procedure TForm1.Button%1Click(Sender: TObject);",
        u"var i, Total: Integer; S: string; // locals",
        u"begin",
        u"  { sum the rows } Total := 0;",
        u"  for i := 1 to 100 do Total := Total + i * $1F div 3;",
        u"  S := 'Итого: ' + IntToStr(Total) + #13#10'ok''s'#$41;",
        u"  {$IFDEF DEBUG} ShowMessage(S); {$ELSE} Label1.Caption := S; {$ENDIF}",
        u"  (* old: Value := 1.5e-3 * Total; *) Value := 2.25 + Total / 7;",
        u"  if (Total >= 10) and not Done then Exit;",
        u"end;",
    };
    QString text;
    text.reserve(kLines * 48);
    // Only the first line names its routine ("%1"); the others go in as they stand.
    for (int n = 0; n < kLines / 10; ++n)
        for (const char16_t *line : routine)
            text += QString::fromUtf16(line).replace(QStringLiteral("%1"), QString::number(n)) + QStringLiteral("\r\n");
    return text;
}

const QString &Script()
{
    static const QString s = MakeScript();
    return s;
}

void BM_IncludeParser(benchmark::State &state)
{
    const QString &text = Script();
    qint64 tokens = 0;
    for (auto _ : state) {
        vel::TDCIncludeParser p;
        p.Defines().Add(QStringLiteral("DCPASCAL"));
        p.SetLinePtr(text);
        while (p.NextValidToken() != vel::tokEOF) {
            benchmark::DoNotOptimize(p.TokenString());
            ++tokens;
        }
    }
    state.SetItemsProcessed(tokens);
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_IncludeParser)->Unit(benchmark::kMillisecond);

void BM_DelphiLineParser(benchmark::State &state)
{
    const vel::TStringList lines(Script().split(QStringLiteral("\r\n")));
    qint64 tokens = 0;
    for (auto _ : state) {
        vel::TDelphiParser p;
        p.SetStrings(&lines);
        while (p.NextToken() != vel::tokEOF)
            ++tokens;
    }
    state.SetItemsProcessed(tokens);
}
BENCHMARK(BM_DelphiLineParser)->Unit(benchmark::kMillisecond);

void BM_ColourLines(benchmark::State &state)
{
    const QStringList lines = Script().split(QStringLiteral("\r\n"));
    vel::TDelphiParser p;
    QByteArray colours;
    for (auto _ : state) {
        qint32 s = vel::psNormal;
        for (const QString &line : lines)
            s = p.ColorString(line, s, colours);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_ColourLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
