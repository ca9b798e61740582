// The library's case mapping and rounding against Firebird's own UPPER and ROUND: the same
// query over the same rows of an embedded database, once with each function; and against
// functions that do nothing, the floor of the server's call to a library function.
#include "udf/testing/FbSession.h"
#include "udf/testing/UdfModule.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

using vel::udf::FbSession;

namespace {

FbSession *Db = nullptr;

int Rows()
{
    const char *rows = std::getenv("VELMORA_BENCH_UDF_ROWS");
    return rows ? std::atoi(rows) : 1000000;
}

void Populate(FbSession &db, int rows)
{
    db.Execute("CREATE TABLE GOODS (ID INTEGER, NAME VARCHAR(40), PRICE DOUBLE PRECISION)");
    // Names mix Russian and Latin letters ("Товар"); prices have fractions to round.
    db.Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
               ") DO BEGIN INSERT INTO GOODS VALUES (:I, '\xD2\xEE\xE2\xE0\xF0 item ' || :I, :I * 0.01237);"
               " I = I + 1; END END");
}

void Query(benchmark::State &state, const char *sql)
{
    for (auto _ : state) {
        auto row = Db->Row(sql);
        benchmark::DoNotOptimize(row);
    }
    state.SetItemsProcessed(state.iterations() * Rows());
}

// Each query reads every row once; one pass over a million rows is a long enough sample.
#define UDF_QUERY(name, sql) BENCHMARK_CAPTURE(Query, name, sql)->Unit(benchmark::kMillisecond)->Iterations(1)
UDF_QUERY(rupper, "SELECT MAX(RUPPER(NAME)) FROM GOODS");
UDF_QUERY(UPPER, "SELECT MAX(UPPER(NAME)) FROM GOODS");
UDF_QUERY(roundfloat, "SELECT SUM(ROUNDFLOAT(PRICE, 2)) FROM GOODS");
UDF_QUERY(ROUND, "SELECT SUM(ROUND(PRICE, 2)) FROM GOODS");
UDF_QUERY(scan_only, "SELECT MAX(NAME), SUM(PRICE) FROM GOODS");
// The same calls to functions that do nothing (BenchFloor.cpp): the server's cost of calling out.
UDF_QUERY(floor_text, "SELECT MAX(BENCHFLOOR_TEXT(NAME)) FROM GOODS");
UDF_QUERY(floor_number, "SELECT SUM(BENCHFLOOR_NUMBER(PRICE, 2)) FROM GOODS");

constexpr double FloorGoal = 1.2; // a function's query within this of the floor's

// Declared with the shapes of RUPPER and ROUNDFLOAT.
void DeclareFloor(FbSession &db)
{
    db.Execute("DECLARE EXTERNAL FUNCTION BENCHFLOOR_TEXT CSTRING(4096) CHARACTER SET WIN1251"
               " RETURNS CSTRING(4096) CHARACTER SET WIN1251 ENTRY_POINT 'benchfloor_text' MODULE_NAME 'velbenchfloor'");
    db.Execute("DECLARE EXTERNAL FUNCTION BENCHFLOOR_NUMBER DOUBLE PRECISION, DOUBLE PRECISION"
               " RETURNS DOUBLE PRECISION BY VALUE ENTRY_POINT 'benchfloor_number' MODULE_NAME 'velbenchfloor'");
}

// The functions alone, called directly: what is left of a query's time is the server's
// cost of calling out (it guards every call with its own signal handlers).
void DirectRupper(benchmark::State &state)
{
    static vel::udf::UdfModule udf;
    char name[] = "\xD2\xEE\xE2\xE0\xF0 item 123456";
    for (auto _ : state)
        benchmark::DoNotOptimize(udf.rupper(name));
}
BENCHMARK(DirectRupper);

void DirectRoundfloat(benchmark::State &state)
{
    static vel::udf::UdfModule udf;
    double x = 1234.56789, n = 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(udf.roundfloat(&x, &n));
    }
}
BENCHMARK(DirectRoundfloat);

// Remembers the time of every run so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void PrintRatio(const char *ours, const char *builtin, const char *floor)
    {
        const double a = TimeOf(ours), b = TimeOf(builtin), f = TimeOf(floor);
        if (a > 0 && b > 0)
            std::printf("%s / %s over %d rows: %.2f\n", ours, builtin, Rows(), a / b);
        if (a > 0 && f > 0)
            std::printf("%s / a function that does nothing, called the same way: %.2f   goal: within %.1f%s\n", ours,
                        a / f, FloorGoal, a / f <= FloorGoal ? "" : "  missed");
    }
    // Run names carry their settings after the query's name ("Query/rupper/iterations:1").
    double TimeOf(const std::string &query) const
    {
        const std::string prefix = "Query/" + query;
        for (const auto &[name, time] : times)
            if (name == prefix || name.rfind(prefix + "/", 0) == 0)
                return time;
        return 0;
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string lockFolder = vel::udf::PrepareEmbeddedFirebird();
    const std::string folder = vel::udf::MakeTempFolder("velmora-bench-udf");
    int result = 0;
    try {
        FbSession db = vel::udf::CreateUdfDatabase(folder + "/bench.fdb");
        Populate(db, Rows());
        DeclareFloor(db);
        Db = &db;
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatio("rupper", "UPPER", "floor_text");
        reporter.PrintRatio("roundfloat", "ROUND", "floor_number");
        Db = nullptr;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_udf: %s\n", e.what());
        result = 1;
    }
    std::filesystem::remove_all(folder);
    if (!lockFolder.empty())
        std::filesystem::remove_all(lockFolder);
    benchmark::Shutdown();
    return result;
}
