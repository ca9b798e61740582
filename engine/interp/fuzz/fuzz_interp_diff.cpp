// Random programs run twice, traced (line by line, as under a debugger) and untraced
// (the fast loop with its fused forms): both runs must call the same routines with the
// same arguments and end with the same error. A run stopped by a limit proves nothing
// and is not compared. A third run, traced, skips every failed statement as a debugger's
// user may: the machine must never find its own stacks broken.
#include "engine/interp/Interpreter.h"
#include "engine/interp/PlainInterpreterHost.h"
#include "engine/interp/fuzz/Watchdog.h"
#include "engine/pcode/HalCompiler.h"
#include "engine/pcode/Opcodes.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

using namespace vel;

// Gives a value's log text as type number and content, so that equal texts with different types
// still differ: the Integer 7 becomes "3:7". Arrays and object values are logged by type alone. A
// conversion that fails is logged with its message after "!", so describing an argument does not
// itself raise an error in the run being recorded.
QString Describe(const Variant &v)
{
    const TVarType base = v.BaseType();
    if ((v.VarType() & varArray) || base == varDispatch || base == varUnknown)
        return QStringLiteral("<type %1>").arg(v.VarType());
    try {
        return QStringLiteral("%1:%2").arg(base).arg(VarToStr(v));
    } catch (const Exception &e) {
        return QStringLiteral("%1:!%2").arg(base).arg(e.Message());
    }
}

// Records what a run does that can be seen from outside; stops it at a line limit, a
// large stack or a time limit, and says so.
class TRecordingHost : public TPlainInterpreterHost {
public:
    explicit TRecordingHost(bool traced, const THalCompiler *compiler) : TPlainInterpreterHost(compiler), Traced(traced) {}

    bool HasExecuteLineHandler() const override { return Traced; }
    // Logs the call before answering it, with the arguments in the order of the array. Both runs
    // log alike, so that order has no effect on the comparison.
    void ProcessProcedureCall(const QString &name, Variant *args, Variant &result, bool &found, HRESULT &,
                              EXCEPINFO &, uint16_t, int argCount) override
    {
        QString line = name.toLower() + QLatin1Char('(');
        for (int i = 0; i < argCount; ++i)
            line += Describe(args[i]) + QLatin1Char(',');
        Log << line + QLatin1Char(')');
        // Bounds the log in untraced runs as well, which do not pass through ExecuteLine: the
        // 2001st entry stops the run and marks it as limited.
        if (Log.size() > 2000)
            Stop();
        // The running number makes each call's result depend on how many calls came before it, so
        // a call dropped or repeated in one run also shows in later values. Only Emit is reported
        // as found.
        result = Variant(++Calls);
        found = name.compare(QLatin1String("Emit"), Qt::CaseInsensitive) == 0;
    }
    // The error is logged first, whichever way the run goes on. With a protected block open it is
    // thrown, for the script's own try to see. Otherwise the run is stopped directly and not
    // through Stop: Limited stays false, so a run that ended by an error is still compared.
    void InvokeError(const QString &name, HRESULT, EXCEPINFO &info) override
    {
        Log << QStringLiteral("error in %1: %2").arg(name.toLower(), info.bstrDescription);
        if (Interp->HasOpenBlock())
            throw Exception(info.bstrDescription);
        Interp->RequestStop();
    }
    // Heard in traced runs only. Interp must be set and Clock started before the run, since both
    // are used here without a check.
    void ExecuteLine(qint32) override
    {
        if (++Steps > 4000 || Interp->StackCount() > (1 << 20) || Clock.elapsed() > 1000)
            Stop();
    }
    // Ends the run for a limit and not for an error; LLVMFuzzerTestOneInput drops the input when
    // Limited is set.
    void Stop()
    {
        Limited = true;
        Interp->RequestStop();
    }

    const bool Traced;
    TInterpreter *Interp = nullptr;
    QStringList Log;
    bool Limited = false;
    int Steps = 0;
    int Calls = 0;
    QElapsedTimer Clock;
};

struct TOutcome {
    QStringList log;
    bool limited = false;
};

// Runs the image once on a new host and interpreter, so no state passes from one run to the next.
// The order of the locals matters: they are destroyed in reverse, so the watchdog joins its thread
// before the interpreter it stops is gone, and the interpreter goes before its host.
TOutcome Run(const QByteArray &image, const THalCompiler &compiler, bool traced, bool skipping = false)
{
    // QBuffer needs a QByteArray it may modify; the copy shares its data with the image until one
    // of them is written.
    QByteArray copy = image;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    TRecordingHost host(traced, &compiler);
    TInterpreter interp(in, &host);
    host.Interp = &interp;
    // Answering true to every exception asks for the failed statement to be skipped; the
    // compiler's statement table is handed over for that before the run starts.
    if (skipping) {
        interp.SetStatements(compiler.Statements());
        interp.OnException = [](const Exception &, const TLineDebugInfo &) { return true; };
    }
    host.Clock.start();
    // Without line events the step, stack and clock limits of ExecuteLine do not work, so a thread
    // asks for the stop every two seconds until the run is over.
    std::optional<fuzz::TWatchdog> watchdog;
    if (!traced)
        watchdog.emplace(interp, std::chrono::seconds(2));
    try {
        interp.RunMain();
    } catch (const Exception &e) {
        // An exception that leaves the program becomes the last log line, so the comparison covers
        // how the run ended too.
        host.Log << QStringLiteral("raised: ") + e.Message();
    }
    // The watchdog's stop does not go through the host, so it is added to the host's own flag
    // here. A traced run has no watchdog and yields false.
    const bool fired = watchdog && watchdog->Fired;
    return {host.Log, host.Limited || fired};
}

// Builds a program from the input's bytes: routines, loops with bounds, protected
// blocks, calls out and expressions over variables of mixed types, so that most inputs
// are programs that run.
class TProgramMaker {
public:
    TProgramMaker(const uint8_t *data, size_t size) : FData(data), FSize(size) {}

    // Writes up to two routines, F0 and F1, then the main block. The globals start as an integer,
    // a string, zero and a fraction, to mix types in expressions. The closing Emit puts their
    // final values in the log, so a wrong value shows even if the program never printed it.
    QString Program()
    {
        QString text;
        FRoutines = Next() % 3;
        for (int r = 0; r < FRoutines; ++r) {
            // Set while the routine's body is made: Variable then picks its locals, Expression
            // calls only earlier routines, and Statement makes no loops.
            FInRoutine = r;
            text += QStringLiteral("function F%1(a, b);\nvar t;\nbegin\nt := a;\n").arg(r);
            text += Statements(2);
            text += QStringLiteral("Result := %1;\nend;\n\n").arg(Expression(2));
        }
        FInRoutine = -1;
        text += QStringLiteral("var x, y, s, i, c0, c1, c2, c3, k0, k1, k2, k3;\nbegin\n"
                               "x := 3; y := 'ab'; s := 0; i := 2.5;\n");
        text += Statements(3);
        text += QStringLiteral("Emit(x, y, s, i);\nend.");
        return text;
    }

private:
    // Past the end of the input each choice is 0, which picks a variable in Expression and a plain
    // assignment in Statement, so generation soon ends.
    uint8_t Next() { return FPos < FSize ? FData[FPos++] : 0; }
    bool Done() const { return FPos >= FSize; }

    QString Variable()
    {
        if (FInRoutine >= 0) {
            static const char *const locals[] = {"a", "b", "t", "Result"};
            return QString::fromLatin1(locals[Next() % 4]);
        }
        static const char *const globals[] = {"x", "y", "s", "i"};
        return QString::fromLatin1(globals[Next() % 4]);
    }

    // Each nested expression gets a smaller depth, and at depth 0 only a variable or a literal is
    // possible, so the recursion ends. Example: Expression(1) with bytes 1 and 2 takes kind 1,
    // then literals[2], giving "7".
    QString Expression(int depth)
    {
        static const char *const literals[] = {"0", "1", "7", "-3", "2", "5", "2.5", "'s'", "'ab'", "True", "False",
                                               "100000", "2147483647"};
        static const char *const operators[] = {" + ", " - ", " * ", " div ", " mod ", " / ", " and ", " or ",
                                                " xor ", " shl ", " shr ", " = ", " <> ", " < ", " > ", " <= ",
                                                " >= "};
        const uint8_t kind = Next() % (depth > 0 ? 7 : 2);
        switch (kind) {
        case 0: return Variable();
        case 1: return QString::fromLatin1(literals[Next() % std::size(literals)]);
        case 2:
        case 3:
            return QStringLiteral("(") + Expression(depth - 1) +
                   QString::fromLatin1(operators[Next() % std::size(operators)]) + Expression(depth - 1) +
                   QStringLiteral(")");
        case 4: return QStringLiteral("(") + Expression(depth - 1) + QStringLiteral(")");
        case 5: return (Next() % 2 ? QStringLiteral("not ") : QStringLiteral("-")) + Expression(depth - 1);
        default: {
            // Only routines declared before this one: no recursion without a bound.
            const int callable = FInRoutine >= 0 ? FInRoutine : FRoutines;
            // F0 has no earlier routine, and the main block has none when FRoutines is 0; the
            // modulo by callable below needs at least 1.
            if (callable == 0)
                return Variable();
            return QStringLiteral("F%1(%2, %3)").arg(Next() % callable).arg(Expression(depth - 1), Expression(depth - 1));
        }
        }
    }

    // Makes one to four statements, each closed by a semicolon. The result is empty when reading
    // the count used up the input, so the text around it must also compile with an empty body.
    QString Statements(int depth)
    {
        QString text;
        const int count = 1 + Next() % 4;
        for (int n = 0; n < count && !Done(); ++n)
            text += Statement(depth) + QStringLiteral(";\n");
        return text;
    }

    // Returns one statement without its semicolon, because it may stand before an else. Depth 0
    // leaves only the three simple kinds, and compound kinds pass a smaller depth on.
    QString Statement(int depth)
    {
        const uint8_t kind = Next() % (depth > 0 ? 10 : 3);
        switch (kind) {
        case 0: return Variable() + QStringLiteral(" := ") + Expression(2);
        case 1: return QStringLiteral("Emit(%1, %2)").arg(Expression(2), Expression(1));
        case 2: return Variable() + QStringLiteral(" := ") + Variable() + QStringLiteral(" + 1");
        case 3:
            // The else branch is always written, so an if nested in the first branch cannot take
            // this one's else.
            return QStringLiteral("if %1 then\n%2\nelse\n%3").arg(Expression(2), Statement(depth - 1), Statement(depth - 1));
        case 4: {
            // The counters k0 to k3 and c0 to c3 are declared for the main block only, and there
            // are four of each. Beyond that a simple statement is made instead.
            if (FInRoutine >= 0 || FLoop >= 4)
                return Statement(0);
            // FLoop is raised while the body is made, so a nested loop gets another counter, and
            // lowered after it, so the next loop can reuse this one. Variable never names a
            // counter, so the body cannot assign to it.
            const int k = FLoop++;
            const QString body = Statement(depth - 1);
            --FLoop;
            return QStringLiteral("for k%1 := 0 to %2 do\n%3").arg(k).arg(Next() % 6).arg(body);
        }
        case 5: {
            if (FInRoutine >= 0 || FLoop >= 4)
                return Statement(0);
            const int c = FLoop++;
            const QString condition = Expression(1), body = Statements(depth - 1);
            --FLoop;
            // The counter is advanced before the body, and the random condition can only end the
            // loop sooner: with a bound of 3 the body runs at most three times.
            return QStringLiteral("begin\nc%1 := 0;\nwhile (c%1 < %2) and (%3) do\nbegin\nc%1 := c%1 + 1;\n%4end\nend")
                .arg(c).arg(Next() % 6).arg(condition, body);
        }
        case 6: return QStringLiteral("try\n%1except\nEmit('except');\nend").arg(Statements(depth - 1));
        case 7: return QStringLiteral("try\n%1finally\nEmit('finally');\nend").arg(Statements(depth - 1));
        case 8: return QStringLiteral("begin\n%1end").arg(Statements(depth - 1));
        default:
            return QStringLiteral("case %1 of\n0: %2;\n1, 2: %3;\nelse %4;\nend")
                .arg(Expression(1), Statement(depth - 1), Statement(depth - 1), Statement(depth - 1));
        }
    }

    const uint8_t *FData;
    size_t FSize;
    size_t FPos = 0;
    int FRoutines = 0;
    // Index of the routine being written, or -1 for the main block.
    int FInRoutine = -1;
    int FLoop = 0;
};

} // namespace

// Makes a program from the input, compiles it once and runs the same image up to three times; a
// trap reports a finding to the fuzzer. The compiler has to outlive the runs, which use its
// identifiers and statements.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QString source = TProgramMaker(data, size).Program();
    QByteArray image;
    QBuffer out(&image);
    out.open(QIODevice::WriteOnly);
    THalCompiler compiler(source, nullptr, &out);
    try {
        compiler.Compile();
    } catch (const Exception &) {
        return 0;  // not a program
    }
    out.close();
    // Run catches only what the program raises; an exception from building the interpreter over
    // the image arrives here.
    try {
        const TOutcome traced = Run(image, compiler, true);
        if (traced.limited)
            return 0;
        const TOutcome untraced = Run(image, compiler, false);
        if (untraced.limited)
            return 0;
        if (traced.log != untraced.log) {
            std::fprintf(stderr, "traced and untraced runs differ\n--- program\n%s\n--- traced\n%s\n--- untraced\n%s\n",
                         qPrintable(source), qPrintable(traced.log.join(QLatin1Char('\n'))),
                         qPrintable(untraced.log.join(QLatin1Char('\n'))));
            __builtin_trap();
        }
        // This log is not compared, since skipping statements changes what the program does. It is
        // only searched for messages of a broken machine, which no literal of the generated
        // programs contains.
        const TOutcome skipped = Run(image, compiler, true, true);
        for (const QString &line : skipped.log)
            if (line.contains(QStringLiteral("Стек пуст")) || line.contains(QStringLiteral("Invalid slot")) ||
                line.contains(SInvalidOpcode)) {
                std::fprintf(stderr, "skipping a failed statement broke the machine\n--- program\n%s\n--- run\n%s\n",
                             qPrintable(source), qPrintable(skipped.log.join(QLatin1Char('\n'))));
                __builtin_trap();
            }
    } catch (const Exception &) {
        // refused input is the expected outcome
    }
    return 0;
}
