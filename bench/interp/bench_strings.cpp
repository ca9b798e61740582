// Building a text by appends while it is read between them: a character read, a second
// variable that keeps the text. Each loop is run at 25,000 and 200,000 appends; eight times
// the work may take at most ten times as long (amortised constant appends), printed beside
// that goal.
#include "bench/interp/ScriptModule.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace vel;

namespace {

constexpr int Runs = 5;
constexpr double GrowthGoal = 10.0;

// Milliseconds for n appends (best of the runs); the text's last character is checked.
double Time(const char *body, int n)
{
    const QString source = QStringLiteral("function Work; var s, t, c, i, n; begin s := ''; n := 0;"
                                          " for i := 1 to %1 do begin s := s + 'ab'; %2 end;"
                                          " if s[2 * %1] = 'b' then Result := %1 else Result := 0 end;"
                                          " begin end.")
                               .arg(n)
                               .arg(QString::fromLatin1(body));
    bench::TScriptModule m(source);
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Variant r = m.Call("Work");
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (r.AsInt64() != n) {
            std::fprintf(stderr, "bench_strings: %s gave %lld\n", body, static_cast<long long>(r.AsInt64()));
            std::exit(1);
        }
    }
    return best;
}

} // namespace

int main()
{
    const struct {
        const char *what;
        const char *body;
    } loops[] = {
        {"append alone", ""},
        {"append, read a character", "c := s[i];"},
        {"append, t := s", "t := s;"},
        {"append, t := s, t read", "t := s; c := t[i];"},
    };
    try {
        for (const auto &l : loops) {
            const double small = Time(l.body, 25000);
            const double large = Time(l.body, 200000);
            const double ratio = small > 0 ? large / small : 0;
            std::printf("%-28s 25k: %8.2f ms  200k: %8.2f ms  growth %5.1fx  goal: within %.0fx%s\n", l.what, small,
                        large, ratio, GrowthGoal, ratio <= GrowthGoal ? "" : "  missed");
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_strings: %s\n", e.what());
        return 1;
    }
    return 0;
}
