// Building a text by appends while it is read between them (a character, the length, a
// piece copied, a search), and while a second variable keeps it and is read, through the
// script component as a form's script runs. Each loop is run at 25,000 and 200,000 appends;
// eight times the work may take at most ten times as long (amortised constant appends),
// printed beside that goal.
#include "engine/pascal/DelphiRunner.h"
#include "engine/scripter/DCScripter.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/StringList.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace vel;

namespace {

constexpr int Runs = 5;
constexpr double GrowthGoal = 10.0;

// Milliseconds for n appends (best of the runs); the text's length is checked.
double Time(const char *body, int n)
{
    auto *s = new TDCScripter(nullptr);
    s->SetLanguage(QStringLiteral("DelphiScript"));
    TStringList lines;
    lines.SetText(QStringLiteral("function Work; var s, t, c, i, n; begin s := ''; n := 0;"
                                 " for i := 1 to %1 do begin s := s + 'ab'; %2 end; Result := Length(s) end;"
                                 " begin end.")
                      .arg(n)
                      .arg(QString::fromLatin1(body)));
    s->SetScript(&lines);
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        s->Run();
        QElapsedTimer timer;
        timer.start();
        const qint64 got = s->DispatchMethod(QStringLiteral("Work"), {}).AsInt64();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (got != 2 * qint64(n)) {
            std::fprintf(stderr, "bench_strings: %s gave %lld\n", body, static_cast<long long>(got));
            std::exit(1);
        }
    }
    s->Free();
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegisterDelphiRunner();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    const struct {
        const char *what;
        const char *body;
    } loops[] = {
        {"append alone", ""},
        {"append, read a character", "c := s[i];"},
        {"append, Length", "n := Length(s);"},
        {"append, Copy of the end", "c := Copy(s, Length(s) - 1, 2);"},
        {"append, Pos", "n := Pos('ba', s);"},
        {"append, read s[1]", "c := s[1];"},
        {"append, t := s", "t := s;"},
        {"append, t := s, read t[i]", "t := s; c := t[i];"},
        {"bench_interp StringBuilding", "if s[i] = 'a' then n := n + 1;"},
    };
    try {
        for (const auto &l : loops) {
            const double small = Time(l.body, 25000);
            const double large = Time(l.body, 200000);
            const double ratio = small > 0 ? large / small : 0;
            std::printf("%-28s 25k: %8.2f ms  200k: %8.2f ms  growth %5.1fx  goal: within %.0fx%s\n", l.what, small,
                        large, ratio, GrowthGoal, ratio <= GrowthGoal ? "" : "  missed");
            std::fflush(stdout);
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_strings: %s\n", e.what());
        return 1;
    }
    return 0;
}
