// 200 simulated turnstile controllers on loopback TCP, each at an address of its own, against
// one connector and driver with a stub pass decision that allows every card. A round: every
// controller reads a card, gets GO, lets the person through (PR, GR), and the driver records
// and frees the request. Reported: requests handled per second, and the latency from the
// request line leaving the controller to the pass command arriving there.
#include "turnstile/UConnector.h"
#include "turnstile/UturnstylerdeviceD24.h"
#include "turnstile/sim/ControllerSimulator.h"
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

using namespace vel;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int Controllers = 200;

QString DeviceOf(int i)
{
    return QStringLiteral("%1A").arg(i + 1, 3, 10, QLatin1Char('0'));
}

// The controllers, living on a thread of their own.
class Fleet : public QObject {
public:
    std::atomic<int> Connected{0};
    std::atomic<int> Opened{0};
    std::mutex LatencyLock;
    std::vector<double> LatenciesMs;

    void Build(quint16 port)
    {
        for (int i = 0; i < Controllers; ++i) {
            auto c = std::make_unique<sim::TControllerSimulator>();
            c->OnGo = sim::TControllerSimulator::Walk::Pass;
            const QString dev = DeviceOf(i);
            c->OnFrame = [this, i, dev](const sim::TControllerSimulator::Frame &f) {
                if (f.Device != dev || f.Command != u"GO")
                    return;
                const double ms = std::chrono::duration<double, std::milli>(Steady::now() - FSent[size_t(i)]).count();
                {
                    std::lock_guard lock(LatencyLock);
                    LatenciesMs.push_back(ms);
                }
                ++Opened;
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
            FSent[i] = Steady::now();
            FControllers[i]->Card(DeviceOf(int(i)), QStringLiteral("%1%2").arg(round, 4, 10, QLatin1Char('0')).arg(i, 6, 10, QLatin1Char('0')));
        }
    }

    void Drop() { FControllers.clear(); }

private:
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

void BM_TurnstileRequests(benchmark::State &state)
{
    TWSocketServer server;
    server.Addr = QStringLiteral("0.0.0.0");
    server.Port = QStringLiteral("0");
    TDeviceConnector connector;
    connector.SetWSocketServer(&server);
    connector.SetConnectorType(TConnectorType::velNet);
    TTurnStylerDeviceD24 driver;
    driver.SetConnector(&connector);
    driver.SetTimerInterval(int(state.range(0)));
    driver.OnCheckSQL = [](QObject *, const QVariant &, const QVariant &, const QVariant &, const QVariant &,
                           const QVariant &, TPicture *, const QVariant &, QVariant &, QVariant &result) { result = 1; };
    if (!connector.IsConnected()) {
        state.SkipWithError("the controller server cannot listen");
        return;
    }

    QThread thread;
    Fleet fleet;
    fleet.moveToThread(&thread);
    thread.start();
    const quint16 port = server.ListeningPort();
    QMetaObject::invokeMethod(&fleet, [&] { fleet.Build(port); });
    sim::WaitUntil([&] { return fleet.Connected == Controllers && server.ClientCount() == Controllers; }, 60000);
    if (server.ClientCount() != Controllers) {
        state.SkipWithError("not every controller could connect");
    }

    int round = 0;
    for (auto _ : state) {
        if (server.ClientCount() != Controllers)
            break;
        fleet.Opened = 0;
        QMetaObject::invokeMethod(&fleet, [&fleet, r = round++] { fleet.ReadCards(r); });
        const bool done = sim::WaitUntil([&] {
            return fleet.Opened == Controllers && driver.RequestCount() == 0;
        }, 60000);
        if (!done) {
            state.SkipWithError("a round did not finish");
            break;
        }
    }
    QMetaObject::invokeMethod(&fleet, [&] { fleet.Drop(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    std::vector<double> latencies;
    {
        std::lock_guard lock(fleet.LatencyLock);
        latencies = fleet.LatenciesMs;
    }
    state.counters["requests_per_s"] = benchmark::Counter(double(round) * Controllers, benchmark::Counter::kIsRate);
    state.counters["latency_ms_p50"] = Percentile(latencies, 0.50);
    state.counters["latency_ms_p99"] = Percentile(latencies, 0.99);
    state.counters["latency_ms_max"] = Percentile(latencies, 1.0);
}

// The request timer at its default 10 ms and at 1 ms: a pass frees at most one request.
BENCHMARK(BM_TurnstileRequests)->ArgName("timer_ms")->Arg(10)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
