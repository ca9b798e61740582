// 200 simulated turnstile controllers on loopback TCP, each at an address of its own, against
// one connector and driver. A round: every controller reads a card, gets GO, lets the person
// through (PR, GR), and the driver records and frees the request. Two pass decisions:
// - a stub that allows every card (what the link and the driver cost);
// - the data module on an embedded pass database made here (200 turnstiles, 10,000 cards):
//   the pass procedure, one transaction per decision.
// Reported: requests handled per second; the latency from the request line leaving the
// controller to GO arriving there (p50, p99, max), each beside its floor and its goal; the
// mean decision time. The floor of a request is one timer interval plus the decisions of the
// requests ahead of it in the pass (they are decided in arrival order).
#include "platform/db/testing/TestDatabase.h"
#include "turnstile/DeviceConnector.h"
#include "turnstile/TurnstileDriver.h"
#include "turnstile/app/PassDatabase.h"
#include "turnstile/app/UAppDM.h"
#include "turnstile/app/tests/UserFolders.h"
#include "turnstile/sim/ControllerSimulator.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace vel;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int Controllers = 200;
constexpr int Cards = 10000;
// A person takes a second or more; 20 ms keeps rounds short and still lets GO reach every
// controller before the first passage is reported (an instant one would be freed by the
// first pass, and that pass would end before deciding the others).
constexpr int WalkMs = 20;
// The goals hold at the default 10 ms timer: the floor plus these allowances (with a free
// decision, p50 <= 15 ms and p99 <= 25 ms).
constexpr int GoalIntervalMs = 10;
constexpr double AllowanceP50Ms = 5, AllowanceP99Ms = 15;

QString DeviceOf(int i)
{
    return QStringLiteral("%1A").arg(i + 1, 3, 10, QLatin1Char('0'));
}

QString CardOf(int n)
{
    return QStringLiteral("%1").arg(n % Cards, 10, 10, QLatin1Char('0'));
}

// Controllers [First, First + Count), living on a thread of their own. The controllers are
// spread over a few threads so that reading 200 GO frames in one thread does not count as
// the server's latency.
class Fleet : public QObject {
public:
    std::atomic<int> Connected{0};
    std::atomic<int> Opened{0};
    std::mutex LatencyLock;
    std::vector<double> LatenciesMs;

    void Build(quint16 port, int first, int count)
    {
        FFirst = first;
        for (int i = first; i < first + count; ++i) {
            auto c = std::make_unique<sim::TControllerSimulator>();
            sim::TControllerSimulator *controller = c.get();
            const QString dev = DeviceOf(i);
            c->OnFrame = [this, i, dev, controller](const sim::TControllerSimulator::Frame &f) {
                if (f.Device != dev || f.Command != u"GO")
                    return;
                const double ms = std::chrono::duration<double, std::milli>(Steady::now() - FSent[size_t(i - FFirst)]).count();
                {
                    std::lock_guard lock(LatencyLock);
                    LatenciesMs.push_back(ms);
                }
                ++Opened;
                QTimer::singleShot(WalkMs, controller, [controller, dev] {
                    controller->PassageStarted(dev);
                    controller->PassageDone(dev);
                });
            };
            if (c->ConnectTcp(QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1)), port, QHostAddress::LocalHost, 30000))
                ++Connected;
            FControllers.push_back(std::move(c));
        }
        FSent.resize(FControllers.size());
    }

    void ReadCards(int round)
    {
        for (size_t i = 0; i < FControllers.size(); ++i) {
            const int n = FFirst + int(i);
            FSent[i] = Steady::now();
            FControllers[i]->Card(DeviceOf(n), CardOf(round * Controllers + n));
        }
    }

    void Drop() { FControllers.clear(); }

private:
    int FFirst = 0;
    std::vector<std::unique_ptr<sim::TControllerSimulator>> FControllers;
    std::vector<Steady::time_point> FSent;
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1))];
}

// The time the driver's decision handler takes for new requests (index 0).
struct DecisionTimer {
    double TotalMs = 0;
    int Count = 0;
    double MeanMs() const { return Count ? TotalMs / Count : 0; }

    void Wrap(TTurnStylerDeviceD24 &driver)
    {
        TCheckSQLDevice inner = driver.OnCheckSQL;
        driver.OnCheckSQL = [this, inner](QObject *sender, const QVariant &ip, const QVariant &device,
                                          const QVariant &type, const QVariant &card, const QVariant &status,
                                          TRequestPicture *picture, const QVariant &index, QVariant &mess,
                                          QVariant &result) {
            const auto start = Steady::now();
            inner(sender, ip, device, type, card, status, picture, index, mess, result);
            if (index.toInt() == 0) {
                TotalMs += std::chrono::duration<double, std::milli>(Steady::now() - start).count();
                ++Count;
            }
        };
    }
};

// The figures that have goals, printed beside them once every benchmark has run.
struct GoalFigures {
    std::string Name;
    double P50, P50Goal, P99, P99Goal;
};
std::vector<GoalFigures> &Goals()
{
    static std::vector<GoalFigures> goals;
    return goals;
}

// Runs the rounds against a driver whose server listens; fills the counters.
void RunRounds(benchmark::State &state, TTurnStylerDeviceD24 &driver, TWSocketServer &server, const std::string &name)
{
    const int intervalMs = int(state.range(0));
    driver.SetTimerInterval(intervalMs);
    DecisionTimer decisions;
    decisions.Wrap(driver);

    constexpr int Threads = 4;
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<std::unique_ptr<Fleet>> fleets;
    const quint16 port = server.ListeningPort();
    for (int t = 0; t < Threads; ++t) {
        threads.push_back(std::make_unique<QThread>());
        fleets.push_back(std::make_unique<Fleet>());
        fleets[t]->moveToThread(threads[t].get());
        threads[t]->start();
        const int first = t * Controllers / Threads, count = (t + 1) * Controllers / Threads - first;
        QMetaObject::invokeMethod(fleets[t].get(), [f = fleets[t].get(), port, first, count] { f->Build(port, first, count); });
    }
    const auto total = [&](auto member) {
        int n = 0;
        for (const auto &f : fleets)
            n += (*f.*member).load();
        return n;
    };
    sim::WaitUntil([&] { return total(&Fleet::Connected) == Controllers && server.ClientCount() == Controllers; }, 60000);
    if (server.ClientCount() != Controllers)
        state.SkipWithError("not every controller could connect");

    int round = 0;
    for (auto _ : state) {
        if (server.ClientCount() != Controllers)
            break;
        for (const auto &f : fleets)
            f->Opened = 0;
        const int r = round++;
        for (const auto &f : fleets)
            QMetaObject::invokeMethod(f.get(), [f = f.get(), r] { f->ReadCards(r); });
        const bool done = sim::WaitUntil([&] { return total(&Fleet::Opened) == Controllers && driver.RequestCount() == 0; }, 120000);
        if (!done) {
            state.SkipWithError("a round did not finish");
            break;
        }
    }
    std::vector<double> latencies;
    for (int t = 0; t < Threads; ++t) {
        Fleet *f = fleets[t].get();
        QMetaObject::invokeMethod(f, [f] { f->Drop(); }, Qt::BlockingQueuedConnection);
        threads[t]->quit();
        threads[t]->wait();
        latencies.insert(latencies.end(), f->LatenciesMs.begin(), f->LatenciesMs.end());
    }
    const double decision = decisions.MeanMs();
    const double floorP50 = intervalMs + 0.50 * (Controllers - 1) * decision;
    const double floorP99 = intervalMs + 0.99 * (Controllers - 1) * decision;
    state.counters["requests_per_s"] = benchmark::Counter(double(round) * Controllers, benchmark::Counter::kIsRate);
    state.counters["decision_ms"] = decision;
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p50_floor_ms"] = floorP50;
    if (intervalMs == GoalIntervalMs)
        state.counters["p50_goal_ms"] = floorP50 + AllowanceP50Ms;
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["p99_floor_ms"] = floorP99;
    if (intervalMs == GoalIntervalMs)
        state.counters["p99_goal_ms"] = floorP99 + AllowanceP99Ms;
    state.counters["max_ms"] = Percentile(latencies, 1.0);
    if (intervalMs == GoalIntervalMs && !latencies.empty())
        Goals().push_back({name, Percentile(latencies, 0.50), floorP50 + AllowanceP50Ms, Percentile(latencies, 0.99),
                           floorP99 + AllowanceP99Ms});
    state.counters["last_go_floor_ms"] = intervalMs + (Controllers - 1) * decision;
}

void BM_TurnstileStubDecision(benchmark::State &state)
{
    TWSocketServer server;
    server.Addr = QStringLiteral("0.0.0.0");
    server.Port = QStringLiteral("0");
    TDeviceConnector connector;
    connector.SetWSocketServer(&server);
    connector.SetConnectorType(TConnectorType::velNet);
    TTurnStylerDeviceD24 driver;
    driver.SetConnector(&connector);
    driver.OnCheckSQL = [](QObject *, const QVariant &, const QVariant &, const QVariant &, const QVariant &,
                           const QVariant &, TRequestPicture *, const QVariant &, QVariant &,
                           QVariant &result) { result = 1; };
    if (!connector.IsConnected()) {
        state.SkipWithError("the controller server cannot listen");
        return;
    }
    RunRounds(state, driver, server, "stub decision, timer 10 ms");
}

// The pass database: one zone, a turnstile per controller (its A gate), the cards with a
// positive balance.
void FillPassDatabase(dbtest::TTestDatabase &db)
{
    CreatePassDatabase(db.Database);
    db.Execute({
        "INSERT INTO ZONES (IDKEY, TEXT) VALUES (1, 'Вход')",
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                       "INSERT INTO TURNSTYLES (IDKEY, TEXT, GATEA, IDZONAA, GATEB, IDZONAB) VALUES "
                       "(:I, 'T' || :I, LPAD(:I, 3, '0') || 'A', 1, LPAD(:I, 3, '0') || 'B', 1); I = I + 1; END END")
            .arg(Controllers),
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                       "INSERT INTO CARDS (IDKEY, RFID, NAME) VALUES (:I + 1, LPAD(:I, 10, '0'), 'Card ' || :I); "
                       "INSERT INTO BALANCES (IDRFID, AMOUNT) VALUES (:I + 1, 100); I = I + 1; END END")
            .arg(Cards),
    });
}

// storage 0: the database file in the temporary folder, as on a server's disk (each commit
// writes its pages synchronously); 1: in memory (/dev/shm), which shows what of a decision
// is the commit's writes.
void BM_TurnstilePassDatabase(benchmark::State &state)
{
    const bool inMemory = state.range(1) == 1;
    if (inMemory && !QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    const QByteArray savedTmp = qgetenv("TMPDIR");
    if (inMemory)
        qputenv("TMPDIR", "/dev/shm");
    dbtest::TTestDatabase db;
    QTemporaryDir dir;
    if (inMemory)
        savedTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTmp);
    FillPassDatabase(db);
    // The defaults beside the program alone: no settings of the account it runs under.
    const vel::test::TUserFolders user;
    {
        QFile ini(dir.filePath("setting.ini"));
        if (!ini.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write setting.ini");
            return;
        }
        ini.write(("[Database Setting]\nProtocol=0\nDataBase=" + db.Name() +
                   "\nCodePage=WIN1251\nUserName=  \n[Device Setting]\nServerType=1\nScreen=1\n").toUtf8());
    }
    TAppDM dm(dir.filePath("vilsrv"));
    dm.LoadSetting();
    dm.WSocketServer1.Port = QStringLiteral("0");  // any free port: the machine is shared
    if (!dm.CheckConnction()) {
        state.SkipWithError("the data module did not connect");
        return;
    }
    RunRounds(state, dm.TurnStylerDeviceD241, dm.WSocketServer1,
              inMemory ? "pass database in memory, timer 10 ms" : "pass database on disk, timer 10 ms");
    dm.CloseAll();
}

// The request timer at its default 10 ms and at 1 ms: a pass frees at most one request.
BENCHMARK(BM_TurnstileStubDecision)->ArgName("timer_ms")->Arg(10)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnstilePassDatabase)->ArgNames({"timer_ms", "in_memory"})->Args({10, 0})->Args({10, 1})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("goals: at timer_ms 10, p50_ms <= p50_goal_ms and p99_ms <= p99_goal_ms (stub decision: 15 and 25 ms), "
                "requests_per_s at the ceiling of one freed request per pass (~%d/s)\n", 1000 / GoalIntervalMs);
    for (const GoalFigures &g : Goals())
        std::printf("%-38s p50 %7.2f ms (goal %6.2f)%-8s p99 %7.2f ms (goal %6.2f)%s\n", g.Name.c_str(), g.P50,
                    g.P50Goal, g.P50 <= g.P50Goal ? "" : "  missed", g.P99, g.P99Goal,
                    g.P99 <= g.P99Goal ? "" : "  missed");
    return 0;
}
