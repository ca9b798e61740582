// A runaway recursion until "Переполнение стека": how long it takes and how much memory it
// takes on the way, with small frames (the frame limit ends it) and with large ones (the
// value-stack limit ends it), under the default limits.
#include "engine/interp/Interpreter.h"
#include "engine/interp/PlainInterpreterHost.h"
#include "engine/interp/ScriptLimits.h"
#include "engine/pcode/HalCompiler.h"
#include "engine/pcode/Opcodes.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace vel;

// VmRSS or VmHWM of this process, in bytes.
qint64 Memory(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   1234 kB" loses its label and padding, and the first word, 1234, is
    // multiplied by 1024. A field that is not found gives 0.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Both byte figures are differences from the resident memory just before the call.
struct TResult {
    double Ms = 0;
    qint64 PeakBytes = 0, AfterBytes = 0;
    bool Overflow = false;
};

TResult Runaway(const char *source)
{
    QByteArray image;
    QBuffer out(&image);
    out.open(QIODevice::WriteOnly);
    THalCompiler compiler(QString::fromLatin1(source), nullptr, &out);
    compiler.Compile();
    out.close();
    QBuffer in(&image);
    in.open(QIODevice::ReadOnly);
    TPlainInterpreterHost host(&compiler);
    TInterpreter interp(in, &host);
    TIdentListItem *d = nullptr;
    // The script of each case must name its procedure R.
    compiler.FindIdent(QStringLiteral("R"), d);
    // Read after compiling and loading, so that their memory is not counted as the recursion's.
    const qint64 before = Memory("VmRSS:");
    TResult r;
    QElapsedTimer timer;
    timer.start();
    try {
        Variant arg(1);
        // One positional argument, the starting value 1 of X, and no named ones.
        DISPPARAMS params{&arg, nullptr, 1, 0};
        interp.RunRoutine(d->Address, &params, d, nullptr);
    } catch (const Exception &e) {
        // Only the stack overflow message counts; an exception with another text leaves the flag
        // false, and the report then says "no stack overflow".
        r.Overflow = e.Message() == SStackOverflow;
    }
    r.Ms = double(timer.nsecsElapsed()) / 1e6;
    r.PeakBytes = Memory("VmHWM:") - before;
    // Read while the interpreter still exists, so it includes what the interpreter keeps after the
    // recursion has unwound.
    r.AfterBytes = Memory("VmRSS:") - before;
    return r;
}

const char *const Cases[][2] = {
    {"small frames (one parameter)", "procedure R(X); begin R(X + 1) end; begin end."},
    {"large frames (sixteen locals)",
     "procedure R(X); var a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p; begin a := X; R(X + 1) end; begin end."},
};

} // namespace

int main()
{
    const double goalMs = 1000;
    // The value stack's own limit plus 64 MB for everything else.
    const qint64 goalBytes = ScriptLimits().MaxStackBytes + (qint64(64) << 20);
    auto report = [&](int i) {
        const TResult r = Runaway(Cases[i][1]);
        std::printf("%-34s %9.0f ms %6s %8.0f MB %6s %8.0f MB  %s\n", Cases[i][0], r.Ms, r.Ms <= goalMs ? "" : "missed",
                    double(r.PeakBytes) / 1048576.0, r.PeakBytes <= goalBytes ? "" : "missed",
                    double(r.AfterBytes) / 1048576.0, r.Overflow ? "" : "no stack overflow");
        // The child leaves through _exit, which does not flush stdio, so without this its line
        // could be lost when the output goes to a file or pipe.
        std::fflush(stdout);
    };
    std::printf("runaway recursion to \"Переполнение стека\" (%d frames, %lld MB value stack)\n",
                ScriptLimits().MaxCallDepth, ScriptLimits().MaxStackBytes >> 20);
    std::printf("%-34s %12s %6s %11s %6s %11s\n", "case", "time", "goal", "peak", "goal", "after");
    std::printf("%-34s %9.0f ms %6s %8.0f MB %6s\n", "", goalMs, "", double(goalBytes) / 1048576.0, "");
    // Anything still buffered at the fork would be copied into each child and printed again by its
    // flush.
    std::fflush(stdout);
    // Each case in a child of its own: the peak is the process's.
    for (int i = 0; i < int(sizeof(Cases) / sizeof(Cases[0])); ++i) {
        const pid_t child = fork();
        if (child == 0) {
            report(i);
            // Skips the exit handlers and static destructors inherited from the parent.
            _exit(0);
        }
        int status = 0;
        // A failed fork, a child ended by a signal or a nonzero exit code stops the benchmark with
        // 1. A missed goal is only printed and does not change the exit code.
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}
