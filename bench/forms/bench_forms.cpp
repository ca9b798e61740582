// A designed form of 100, 1,000 and 10,000 components read from its stream, shown until
// the event loop is first idle, and freed until the loop is idle again. Each step is timed
// per size, and the growth from one size to the next (ten times the components) is printed
// beside its goal: a form ten times larger may take at most twelve times as long.
// Freeing is judged with the caches filled with other data first, as when a person closes
// a form after working elsewhere, so that both sizes start from the same place. Freed right
// after showing, a form of 1,000 components (about 4 MB) is still in the last-level cache
// and one of 10,000 (about 43 MB) is not, and one of 100 is still in the second-level cache
// and one of 1,000 is not: that ratio measures the caches' sizes as much as the growth of
// the work, and is printed beside the judged one without a goal.
#include "bench/Growth.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace vel;

namespace {

constexpr int Runs = 8;
constexpr double GrowthGoal = 12.0;

// Groups of four: a panel holding a label that focuses an edit, the edit and a button
// whose click names a handler; the form owns every one of them.
QString FormText(int components)
{
    QString text = QStringLiteral("object BenchForm: TForm\n  Left = 0\n  Top = 0\n"
                                  "  ClientWidth = 800\n  ClientHeight = 600\n  Caption = 'Накладная'\n");
    for (int g = 0; g < components / 4; ++g) {
        const QString n = QString::number(g);
        text += QStringLiteral("  object Panel%1: TPanel\n    Left = %2\n    Top = %3\n    Width = 190\n"
                               "    Height = 30\n    Caption = ''\n")
                    .arg(n)
                    .arg(g % 4 * 200)
                    .arg(g / 4 * 32);
        text += QStringLiteral("    object Label%1: TLabel\n      Left = 2\n      Top = 6\n      Caption = 'Поле %1'\n"
                               "      FocusControl = Edit%1\n    end\n")
                    .arg(n);
        text += QStringLiteral("    object Edit%1: TEdit\n      Left = 50\n      Top = 4\n      Width = 80\n"
                               "      Height = 21\n      Text = 'значение'\n    end\n")
                    .arg(n);
        text += QStringLiteral("    object Button%1: TButton\n      Left = 134\n      Top = 4\n      Width = 50\n"
                               "      Height = 21\n      Caption = 'OK'\n      OnClick = Button%1Click\n    end\n")
                    .arg(n);
        text += QStringLiteral("  end\n");
    }
    text += QStringLiteral("end\n");
    return text;
}

// Counts the events delivered anywhere in the application.
struct EventCount : QObject {
    int events = 0;
    bool eventFilter(QObject *, QEvent *) override
    {
        ++events;
        return false;
    }
};

// Runs the event loop until it has nothing left to do: a pass of the loop answers what
// was waiting, and what that posts (a line edit's call queued as its window activates)
// waits for the next pass, so passes run until one delivers nothing but its own end.
void UntilIdle()
{
    EventCount count;
    qApp->installEventFilter(&count);
    for (int pass = 0; pass < 100; ++pass) {
        count.events = 0;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (count.events <= 1)
            break;
    }
    qApp->removeEventFilter(&count);
}

// Writes a buffer several times the size of the last-level cache, so that nothing of the
// form is left in any cache.
void FillCaches()
{
    static std::vector<unsigned char> other = [] {
        const long cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
        return std::vector<unsigned char>(std::max<size_t>(cache > 0 ? size_t(cache) * 4 : 0, size_t(128) << 20), 1);
    }();
    for (size_t i = 0; i < other.size(); i += 64)
        ++other[i];
}

struct Figures {
    double loadMs = 1e300, showMs = 1e300, freeMs = 1e300, coldFreeMs = 1e300;
};

Figures Measure(int components)
{
    const QByteArray bytes = ObjectTextToBinary(FormText(components));
    Figures best;
    for (int run = 0; run < 2 * Runs; ++run) {
        const bool cold = run % 2 == 1;
        QElapsedTimer timer;
        timer.start();
        auto *form = new TForm(Application);
        BytesToComponent(bytes, form);
        const double load = timer.nsecsElapsed() / 1e6;
        timer.restart();
        form->Show();
        UntilIdle();
        const double show = timer.nsecsElapsed() / 1e6;
        if (form->ComponentCount() != components) {
            std::fprintf(stderr, "bench_forms: the form holds %d components, not %d\n", form->ComponentCount(),
                         components);
            std::exit(1);
        }
        if (cold)
            FillCaches();
        timer.restart();
        form->Free();
        UntilIdle();
        const double freed = timer.nsecsElapsed() / 1e6;
        best.loadMs = std::min(best.loadMs, load);
        best.showMs = std::min(best.showMs, show);
        double &freeMs = cold ? best.coldFreeMs : best.freeMs;
        freeMs = std::min(freeMs, freed);
    }
    return best;
}

void Growth(const char *what, int from, int to, double a, double b)
{
    bench::PrintGrowth(what, from, to, a, b, GrowthGoal);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RegisterFormsClasses();
    const int sizes[] = {100, 1000, 10000};
    Figures f[3];
    try {
        for (int i = 0; i < 3; ++i) {
            f[i] = Measure(sizes[i]);
            std::printf("form of %5d components: read %8.1f ms, shown to idle %8.1f ms, freed %8.1f ms "
                        "(right after showing %8.1f ms)\n",
                        sizes[i], f[i].loadMs, f[i].showMs, f[i].coldFreeMs, f[i].freeMs);
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_forms: %s\n", e.what());
        return 1;
    }
    std::printf("growth for ten times the components (min of %d runs, of %d for each way of freeing):\n", 2 * Runs,
                Runs);
    for (int i = 0; i < 2; ++i) {
        Growth("read and shown to idle", sizes[i], sizes[i + 1], f[i].loadMs + f[i].showMs,
               f[i + 1].loadMs + f[i + 1].showMs);
        Growth("freed", sizes[i], sizes[i + 1], f[i].coldFreeMs, f[i + 1].coldFreeMs);
        std::printf("  %-28s %6d -> %6d: %6.1fx   not judged: the smaller form still in a cache\n",
                    "freed right after showing", sizes[i], sizes[i + 1], f[i + 1].freeMs / f[i].freeMs);
    }
    return 0;
}
