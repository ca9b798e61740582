// Fetching 100,000 rows: through the data set (attach, open, read every field of every row,
// close) and through isql-fb on the same database, each run including its attachment. The
// ratio is printed at the end.
#include "bench/db/GoodsTable.h"
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace vel;

namespace {

constexpr int Rows = 100000;
// Set by main before the benchmarks run; both of them read it.
QString DatabaseName;
const QString Select = QStringLiteral("SELECT IDKEY, TEXT, PRICE, CREATED FROM GOODS");

// Attaching, fetching, closing and destroying the components all fall inside the timed loop, to
// match a run of isql-fb, which starts and attaches afresh each time.
void DataSetFetch(benchmark::State &state)
{
    for (auto _ : state) {
        TComponent owner(nullptr);
        auto *db = new TpFIBDatabase(&owner);
        db->SetDBName(DatabaseName);
        // The same character set as the -ch argument given to isql-fb, so that both sides ask for
        // the text in one encoding.
        db->DBParams()->Add(QStringLiteral("lc_ctype=WIN1251"));
        db->Open();
        auto *tr = new TpFIBTransaction(&owner);
        tr->SetDefaultDatabase(db);
        auto *ds = new TpFIBDataSet(&owner);
        ds->SetTransaction(tr);
        ds->SelectSQL()->SetText(Select);
        ds->Open();
        int rows = 0;
        // The value is handed to DoNotOptimize so that the compiler cannot drop the read as
        // unused.
        for (; !ds->Eof(); ds->Next(), ++rows)
            for (TField *f : ds->Fields()->List())
                benchmark::DoNotOptimize(f->Value());
        if (rows != Rows)
            state.SkipWithError("the data set did not fetch every row");
        ds->Close();
        db->Close();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(DataSetFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

void IsqlFetch(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess isql;
        isql.setProcessChannelMode(QProcess::SeparateChannels);
        // The rows are still formatted by isql-fb, but no time goes into passing them through a
        // pipe to this process.
        isql.setStandardOutputFile(QProcess::nullDevice());
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("WIN1251"), DatabaseName});
        isql.write((Select + QStringLiteral(";\nquit;\n")).toUtf8());
        // Ends the input of isql-fb once the query and quit are written.
        isql.closeWriteChannel();
        if (!isql.waitForFinished(600000) || isql.exitCode() != 0)
            state.SkipWithError(("isql-fb failed: " + isql.readAllStandardError().toStdString()).c_str());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(IsqlFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The fixed iteration count becomes part of the name, so "DataSetFetch/iterations:3" is
        // stored as "DataSetFetch". A name without a slash is kept whole, as find then gives npos.
        for (const Run &run : runs)
            Times[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    dbtest::PrepareEmbeddedFirebird();
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-bench-db-XXXXXX"));
    DatabaseName = dir.filePath(QStringLiteral("bench.fdb"));
    try {
        bench::PopulateGoods(DatabaseName, Rows);
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_db: %s\n", e.what());
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a command-line filter has no entry and reads as 0 here, and then no
    // ratio is printed. Both times are in milliseconds, so the unit cancels out.
    const double ours = reporter.Times["DataSetFetch"], isql = reporter.Times["IsqlFetch"];
    if (ours > 0 && isql > 0)
        std::printf("data set / isql-fb over %d rows: %.2f\n", Rows, ours / isql);
    benchmark::Shutdown();
    return 0;
}
