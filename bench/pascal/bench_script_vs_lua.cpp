// DelphiScript and VBScript workloads run through the script component, side by
// side with the same algorithms in Lua 5.4 (the lua5.4 program) and in LuaJIT's
// interpreter (luajit -joff, where installed), with the ratios of DelphiScript to
// each of them beside their goals and of VBScript to DelphiScript.
// Only the work is timed: compiling, and Lua's start-up, are outside the clock.
#include "engine/activescript/AxScriptRunner.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/NativeThunks.h"
#include "engine/scripter/DCScripter.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/Dialogs.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Events.h"
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <ctime>
#include <sched.h>
#include <cstdio>
#include <cstring>
#include <functional>

namespace vel::bench {

// Workloads() holds each task as source text per language with one expected answer, and main walks
// that table. RunOurs builds a fresh module holding the components the scripts name and runs the
// text in the script component; RunLua writes a program file and starts a separate interpreter on
// it. Both repeat the work Repeats times, check every answer, and return the best time in seconds
// or -1, the mark that Cell and RatioCell turn into words. The runners and the two component
// classes must be registered before the first RunOurs.
class TBenchCounter : public TComponent {
    VEL_CLASS(TBenchCounter, TComponent)
public:
    using TComponent::TComponent;
    qint32 Value() const { return FValue; }
    void SetValue(qint32 v) { FValue = v; }
    qint32 Add(qint32 a, qint32 b) const { return a + b; }
    // Raises the event with the counter itself as Sender; RunOurs calls this a million times
    // inside the clock for the event workload.
    void Tick() { TNotifyEvent::Call(FOnTick, this); }
    // The property workload adds this up a million times and expects 3000000, and its Lua
    // counterpart returns 3 as well, so the three must change together.
    qint32 FValue = 3;
    // Stays unset except in workloads with FiresEvents, where RunOurs binds it to a script
    // procedure by name.
    TMethod FOnTick;
};
VEL_PUBLISHED(TBenchCounter)
{
    p.Event<TNotifyEvent>("OnTick", &TBenchCounter::FOnTick);
}

// A component with a published text property, as an edit box on a business form.
class TBenchEdit : public TComponent {
    VEL_CLASS(TBenchEdit, TComponent)
public:
    using TComponent::TComponent;
    QString Text() const { return FText; }
    void SetText(const QString &v) { FText = v; }
    // The form workload counts how often Text equals 'abc' and expects a hit on each of its
    // 1000000 reads, so this start value is part of the expected answer.
    QString FText = QStringLiteral("abc");
};
VEL_PUBLISHED(TBenchEdit)
{
    // Text is offered through the published property table, while Value and Add of the counter are
    // registered from member pointers in RegisterBenchPackage.
    p.Property("Text", &TBenchEdit::Text, &TBenchEdit::SetText);
}

namespace {

constexpr int Repeats = 5;

void RegisterBenchPackage()
{
    const TClass cls = TBenchCounter::StaticClass();
    RegisterClasses({cls, TBenchEdit::StaticClass()});
    RegisterClassesInScript({cls, TBenchEdit::StaticClass()});
    // The names given here are the ones the script texts use, as in Counter1.Value and
    // Counter1.Add(i, 1).
    RegisterNativeProperty<&TBenchCounter::Value, &TBenchCounter::SetValue>(cls, "Value");
    RegisterNativeMethod<&TBenchCounter::Add>(cls, "Add");
    RegisterNativeEvent<TNotifyEvent>();
}

// The table fills these fields by position, so a new field belongs at the end with a default, or
// every entry has to be edited. Name does more than label a row: IsCallWorkload and the
// command-line filter both search it.
struct TWorkload {
    const char *Name;
    const char *Pascal;  // defines function Work
    const char *Lua;     // defines function work()
    // One answer for all languages, compared exactly; any difference voids the timing of that run.
    qint64 Expected;
    // When set, the host raises the events and Work merely reports the count; the Lua text makes
    // its million handler calls inside work() itself.
    bool FiresEvents = false;
    const char *Vbs = nullptr;  // defines Function Work (its global code runs once, at load)
    const char *Unit = nullptr; // a unit "benchunit" the Pascal script uses (from a file)
};

qint64 ExpectedIntegerLoop()
{
    qint64 s = 0;
    // Evaluated left to right like the scripts' own expression: i = 1 gives 7 / 3 + 1 = 3, then i
    // = 2 gives 3 + 14 / 3 + 2 = 9. All operands are positive, so truncating division here and
    // floor division in Lua agree.
    for (qint64 i = 1; i <= 1000000; ++i)
        s = (s + i * 7 / 3 + i % 11) % 1000003;
    return s;
}

qint64 ExpectedStrings()
{
    std::string s;
    qint64 n = 0;
    for (int i = 1; i <= 200000; ++i) {
        s += "abc";
        // The zero-based twin of Copy(s, 100, 50). The first cut comes at i = 101, when the length
        // reaches 303, and leaves 50 characters ending in "ab"; at i = 102 the last four are
        // therefore "babc", which is not counted.
        if (s.size() > 300)
            s = s.substr(99, 50);
        // The size is unsigned, so subtracting 4 from a shorter string would wrap around. At i = 1
        // the string is "abc" and the search starts at 0.
        if (s.substr(s.size() < 4 ? 0 : s.size() - 4).find("ca") != std::string::npos)
            ++n;
    }
    return n;
}

const std::vector<TWorkload> &Workloads()
{
    // Built once, on the first call, which also computes the expected answers, so none of that
    // falls inside a timed run. Each Pascal text stops before the main block, which RunOurs
    // appends.
    static const std::vector<TWorkload> list = {
        {"integer loop, div and mod (1M)",
         "function Work; var i, s; begin s := 0;\n"
         "  for i := 1 to 1000000 do s := (s + i * 7 div 3 + i mod 11) mod 1000003;\n"
         "  Result := s end;",
         "function work() local s = 0\n"
         "  for i = 1, 1000000 do s = (s + i * 7 // 3 + i % 11) % 1000003 end\n"
         "  return s end",
         ExpectedIntegerLoop(), false,
         "Function Work()\n Dim i, s : s = 0\n"
         " For i = 1 To 1000000 : s = (s + i * 7 \\ 3 + i Mod 11) Mod 1000003 : Next\n"
         " Work = s\nEnd Function"},
        {"sieve over an array (200k)",
         "function Work; var flags: array[0..200000] of Boolean; i, j, n; begin n := 0;\n"
         "  for i := 2 to 200000 do flags[i] := True;\n"
         "  for i := 2 to 200000 do if flags[i] then begin n := n + 1; j := i + i;\n"
         "    while j <= 200000 do begin flags[j] := False; j := j + i end end;\n"
         "  Result := n end;",
         "function work() local flags, n = {}, 0\n"
         "  for i = 2, 200000 do flags[i] = true end\n"
         "  for i = 2, 200000 do if flags[i] then n = n + 1; local j = i + i\n"
         "    while j <= 200000 do flags[j] = false; j = j + i end end end\n"
         "  return n end",
         17984, false,
         "Function Work()\n Dim flags(200000), i, j, n : n = 0\n"
         " For i = 2 To 200000 : flags(i) = True : Next\n"
         " For i = 2 To 200000\n  If flags(i) Then\n   n = n + 1 : j = i + i\n"
         "   Do While j <= 200000 : flags(j) = False : j = j + i : Loop\n  End If\n Next\n"
         " Work = n\nEnd Function"},
        {"recursive fib(27)",
         "function Fib(n); begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end;\n"
         "function Work; begin Result := Fib(27) end;",
         "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end\n"
         "function work() return fib(27) end",
         196418, false,
         "Function Fib(n)\n If n < 2 Then Fib = n Else Fib = Fib(n - 1) + Fib(n - 2)\nEnd Function\n"
         "Function Work() : Work = Fib(27) : End Function"},
        {"strings: concat, Copy, Pos (200k)",
         "function Work; var s, i, n; begin s := ''; n := 0;\n"
         "  for i := 1 to 200000 do begin s := s + 'abc';\n"
         "    if Length(s) > 300 then s := Copy(s, 100, 50);\n"
         "    if Pos('ca', Copy(s, Length(s) - 3, 4)) > 0 then n := n + 1 end;\n"
         "  Result := n end;",
         "function work() local s, n = '', 0\n"
         "  for i = 1, 200000 do s = s .. 'abc'\n"
         "    if #s > 300 then s = s:sub(100, 149) end\n"
         "    if string.find(s:sub(#s - 3, #s), 'ca', 1, true) then n = n + 1 end end\n"
         "  return n end",
         ExpectedStrings(), false,
         "Function Work()\n Dim s, i, n : s = \"\" : n = 0\n"
         " For i = 1 To 200000\n  s = s & \"abc\"\n  If Len(s) > 300 Then s = Mid(s, 100, 50)\n"
         "  If InStr(Right(s, 4), \"ca\") > 0 Then n = n + 1\n Next\n"
         " Work = n\nEnd Function"},
        {"native property reads (1M)",
         "function Work; var i, s; begin s := 0;\n"
         "  for i := 1 to 1000000 do s := s + Counter1.Value;\n"
         "  Result := s end;",
         "local counter = setmetatable({}, {__index = function(t, k) if k == 'value' then return 3 end end})\n"
         "function work() local s = 0\n"
         "  for i = 1, 1000000 do s = s + counter.value end\n"
         "  return s end",
         3000000, false,
         "Function Work()\n Dim i, s : s = 0\n"
         " For i = 1 To 1000000 : s = s + Counter1.Value : Next\n"
         " Work = s\nEnd Function"},
        {"native method calls (1M)",
         "function Work; var i, s; begin s := 0;\n"
         "  for i := 1 to 1000000 do s := s + Counter1.Add(i, 1) mod 7;\n"
         "  Result := s end;",
         "local counter = {add = function(self, a, b) return a + b end}\n"
         "function work() local s = 0\n"
         "  for i = 1, 1000000 do s = s + counter:add(i, 1) % 7 end\n"
         "  return s end",
         [] {
             // Follows the scripts' precedence, where mod binds tighter than the addition: i = 1
             // adds 2, i = 6 adds 0.
             qint64 s = 0;
             for (qint64 i = 1; i <= 1000000; ++i)
                 s += (i + 1) % 7;
             return s;
         }(), false,
         "Function Work()\n Dim i, s : s = 0\n"
         " For i = 1 To 1000000 : s = s + Counter1.Add(i, 1) Mod 7 : Next\n"
         " Work = s\nEnd Function"},
        {"calls into another unit (200k)",
         "uses benchunit;\n"
         "function Work; var i, s; begin s := 0;\n"
         "  for i := 1 to 200000 do s := (s + Twice(i)) mod 1000003;\n"
         "  Result := s end;",
         "local benchunit = {twice = function(a) return a + a end}\n"
         "function work() local s = 0\n"
         "  for i = 1, 200000 do s = (s + benchunit.twice(i)) % 1000003 end\n"
         "  return s end",
         [] {
             // The script's Twice(i) written as 2 * i. The sum stands at 999000 after i = 999; the
             // next step makes 1001000, which wraps to 997.
             qint64 s = 0;
             for (qint64 i = 1; i <= 200000; ++i)
                 s = (s + 2 * i) % 1000003;
             return s;
         }(), false, nullptr,
         "function Twice(a); begin Result := a + a end;\nbegin end."},
        {"form's component by name: Self.Edit1.Text (1M)",
         "function Work; var i, n; begin n := 0;\n"
         "  for i := 1 to 1000000 do if Self.Edit1.Text = 'abc' then n := n + 1;\n"
         "  Result := n end;",
         "local edit1 = setmetatable({}, {__index = function(t, k) if k == 'text' then return 'abc' end end})\n"
         "local form = setmetatable({}, {__index = function(t, k) if k == 'edit1' then return edit1 end end})\n"
         "function work() local n = 0\n"
         "  for i = 1, 1000000 do if form.edit1.text == 'abc' then n = n + 1 end end\n"
         "  return n end",
         1000000, false,
         "Function Work()\n Dim i, n : n = 0\n"
         " For i = 1 To 1000000 : If Edit1.Text = \"abc\" Then n = n + 1\n Next\n"
         " Work = n\nEnd Function"},
        {"events into a script procedure (1M)",
         "var ticks;\n"
         "procedure Counter1Tick(Sender); begin ticks := ticks + 1 end;\n"
         "function Work; begin Result := ticks end;",
         "local ticks = 0\n"
         "local handlers = {tick = function(sender) ticks = ticks + 1 end}\n"
         "local sender = {}\n"
         "function work() ticks = 0 for i = 1, 1000000 do handlers.tick(sender) end return ticks end",
         1000000, true,
         "Dim ticks : ticks = 0\n"
         "Sub Counter1Tick(Sender) : ticks = ticks + 1 : End Sub\n"
         "Function Work() : Work = ticks : ticks = 0 : End Function"},
    };
    return list;
}

// Processor time of this thread (the one the scripts run on), as Lua's os.clock() measures its side: on a shared
// machine wall time would count the other programs' turns against one side only.
double ProcessSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double Seconds(const std::function<void()> &Work)
{
    // Time spent waiting or used by other threads is not in the difference. An exception from Work
    // passes through to the caller, and RunOurs catches it there.
    const double start = ProcessSeconds();
    Work();
    return ProcessSeconds() - start;
}

// Text and CompiledStream both run the DelphiScript source and differ only in how the module
// reaches the script component.
enum class TSource { Text, CompiledStream, VBScript };

// Best of Repeats runs; -1 when the script failed or answered wrongly. CompiledStream:
// the DelphiScript module is compiled, written to a compiled-script stream and run from
// that stream in a fresh script component, as a loader runs a stored module.
double RunOurs(const TWorkload &W, TSource Source, const QString &Folder)
{
    const bool VBScript = Source == TSource::VBScript;
    // One module serves the whole call, including the second script component of the stream route,
    // so both see the same components.
    auto *module = new TDataModule(nullptr);
    auto *counter = new TBenchCounter(module);
    counter->SetName(QStringLiteral("Counter1"));
    // A few components before the one the form workload reads, as on a real form.
    for (int i = 1; i <= 20; ++i)
        (new TBenchCounter(module))->SetName(QStringLiteral("Other%1").arg(i));
    (new TBenchEdit(module))->SetName(QStringLiteral("Edit1"));
    // Called a second time for the stream route, so that the fresh component gets the same
    // language, module, error output and event hook as the one that compiled the text.
    auto makeScripter = [&] {
        auto *made = new TDCScripter(nullptr);
        made->SetLanguage(VBScript ? QStringLiteral("VBScript") : QStringLiteral("DelphiScript"));
        made->SetModule(module);
        made->OnError = TScriptErrorHandler::FromFunction([&W](TObject *, const EXCEPINFO &Info, qint32 Col, qint32 Line, bool &) {
            std::fprintf(stderr, "%s: %s at %d:%d\n", W.Name, qUtf8Printable(Info.bstrDescription), Line, Col);
        });
        if (W.FiresEvents)
            made->SetHookAllEvents(true);
        return made;
    };
    auto *s = makeScripter();
    // Bound by name, before any script is loaded. The name must match the procedure in both the
    // Pascal and the VBScript text.
    if (W.FiresEvents)
        counter->FOnTick = NamedMethod(QStringLiteral("Counter1Tick"), module);
    // VBScript text goes in whole and resets its count inside Work. Pascal text gets its main
    // block added here, so a table entry must not bring its own.
    TStringList lines;
    // The main block runs before each timed run: it resets the event counter.
    if (VBScript)
        lines.SetText(QString::fromLatin1(W.Vbs));
    else
        lines.SetText(QString::fromLatin1(W.Pascal) + (W.FiresEvents ? QStringLiteral("\nbegin ticks := 0 end.") : QStringLiteral("\nbegin end.")));
    if (W.Unit && !VBScript) {
        // A script with units is read from its folder, where the unit lies beside it.
        auto write = [&](const QString &Name, const QString &Text) {
            // The file is a local and closes when the lambda returns, so the text has been written
            // out before the path is handed to SetFileName.
            QFile f(Folder + QLatin1Char('/') + Name);
            if (f.open(QIODevice::WriteOnly))
                f.write(Text.toUtf8());
            return f.fileName();
        };
        // The file name has to match the name in the script's uses clause.
        write(QStringLiteral("benchunit.pas"), QString::fromLatin1(W.Unit));
        s->SetLanguage(QString());
        s->SetFileName(write(QStringLiteral("benchmain.pas"), lines.Text()));
    } else {
        s->SetScript(&lines);
    }
    // -1 until the first good round, and the value returned if there is none.
    double best = -1;
    try {
        if (Source == TSource::CompiledStream) {
            QByteArray bytes;
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            s->SaveCompiledScriptToStream(out);
            // The component that compiled the text is freed before its replacement is made, so the
            // timed runs can use only what came through the stream.
            s->Free();
            s = makeScripter();
            if (W.Unit)  // where the unit it uses lies
                s->ObjectList().Add(QStringLiteral("benchunit"), Folder + QStringLiteral("/benchunit.pas"));
            // The bytes and both buffers end with this block, so loading has to be complete before
            // the timed rounds begin.
            QBuffer in(&bytes);
            in.open(QIODevice::ReadOnly);
            s->LoadCompiledScriptFromStream(in);
        }
        for (int r = 0; r < Repeats; ++r) {
            // Left outside the clock. For DelphiScript events the main block sets ticks back to 0
            // here; without that the second round would answer 2000000 instead of 1000000.
            s->Run();
            qint64 got = 0;
            const double t = Seconds([&] {
                // The event calls are the work being measured, so they sit inside the clock; the
                // dispatch of Work after them adds a single call that reads the count.
                if (W.FiresEvents)
                    for (int i = 0; i < 1000000; ++i)
                        counter->Tick();
                got = s->DispatchMethod(QStringLiteral("Work"), {}).AsInt64();
            });
            if (got != W.Expected) {
                std::fprintf(stderr, "%s: got %lld, expected %lld\n", W.Name, static_cast<long long>(got),
                             static_cast<long long>(W.Expected));
                // Throws away the good times of earlier rounds too: one wrong answer voids the
                // whole workload.
                best = -1;
                break;
            }
            best = best < 0 ? t : std::min(best, t);
        }
    } catch (const std::exception &e) {
        // A script that throws costs only its own figure: the workload reports -1 and main goes on
        // to the next run.
        std::fprintf(stderr, "%s: %s\n", W.Name, e.what());
        best = -1;
    }
    // The script component is freed before the module it was attached to.
    s->Free();
    module->Free();
    return best;
}

// The Lua interpreters the workloads run in: Lua 5.4, and LuaJIT with its compiler off
// (-joff: its interpreter alone) where it is installed.
enum class TLua { Lua54, LuaJitInterpreter };

constexpr double LuaGoal = 1.5;    // every workload, against Lua 5.4
constexpr double LuaJitGoal = 2.0; // the calls, against LuaJIT's interpreter

// The workloads that measure calls (a script routine, a native method, another unit, events).
bool IsCallWorkload(const TWorkload &W)
{
    // A case-sensitive search in the display name. It picks four table entries: recursive fib(27),
    // native method calls, calls into another unit, and events into a script procedure. Renaming
    // an entry can therefore change which goal applies to it.
    for (const char *word : {"fib", "method", "unit", "events"})
        if (std::strstr(W.Name, word))
            return true;
    return false;
}

bool LuaJitInstalled()
{
    // The search for the program is made once; main asks again for every row and gets the stored
    // answer.
    static const bool installed = !QStandardPaths::findExecutable(QStringLiteral("luajit")).isEmpty();
    return installed;
}

// LuaJIT speaks Lua 5.1: floor division of a product by a name or number becomes math.floor.
QString ForLuaJit(QString Lua)
{
    // "i * 7 // 3" is caught as "i * 7" and "3" and becomes "math.floor((i * 7) / 3)". The pattern
    // wants single spaces around the operators and plain names or numbers as operands, so Lua
    // texts in the table have to be written that way. Text without such a division comes back
    // unchanged.
    static const QRegularExpression floorDiv(QStringLiteral(R"((\w+(?: \* \w+)*) // (\w+))"));
    return Lua.replace(floorDiv, QStringLiteral("math.floor((\\1) / \\2)"));
}

double RunLua(const TWorkload &W, const QString &Folder, TLua Which = TLua::Lua54)
{
    const QString work = Which == TLua::Lua54 ? QString::fromLatin1(W.Lua) : ForLuaJit(QString::fromLatin1(W.Lua));
    // The two arg calls bind to the template alone, so % operators in the workload's own text are
    // never taken for place marks. The template needs a global function work(). A wrong answer
    // ends the program with exit code 1, which is turned into -1 below.
    const QString program = work + QStringLiteral(R"(
local best
for r = 1, %1 do
  local t0 = os.clock()
  local got = work()
  local t = os.clock() - t0
  if got ~= %2 then io.stderr:write('wrong result ', tostring(got), '\n') os.exit(1) end
  if not best or t < best then best = t end
end
print(string.format('%.6f', best))
)").arg(Repeats).arg(W.Expected);
    const QString path = Folder + QStringLiteral("/work.lua");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(program.toUtf8());
    // Closed before the interpreter starts, because another process reads the file and must find
    // the whole text. Each call overwrites the program of the one before.
    f.close();
    const QString name = Which == TLua::Lua54 ? QStringLiteral("lua5.4") : QStringLiteral("luajit");
    const QStringList args = Which == TLua::Lua54 ? QStringList{path} : QStringList{QStringLiteral("-joff"), path};
    QProcess lua;
    lua.start(name, args);
    // Waits up to 300000 ms, five minutes, for all rounds together. An interpreter that cannot be
    // started also ends up here, since the wait then returns false.
    if (!lua.waitForFinished(300000) || lua.exitStatus() != QProcess::NormalExit || lua.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s failed: %s\n", W.Name, qPrintable(name), lua.readAllStandardError().constData());
        return -1;
    }
    // The program prints one number in seconds, such as 0.123456; output that does not parse as a
    // number counts as a failure.
    bool ok = false;
    const double t = QString::fromLatin1(lua.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? t : -1;
}

// "1.23x", or "1.23x missed" when over the goal; "-" when either side has no figure.
QByteArray RatioCell(double Ours, double Theirs, double Goal)
{
    // Zero is refused for Theirs because it is the divisor, while zero for Ours is a valid time.
    if (Ours < 0 || Theirs <= 0)
        return "-";
    // 0.36 s against 0.20 s with a goal of 1.5 gives "1.80x missed". A Goal of 0 means there is
    // none, and the ratio then stands without a verdict.
    const double ratio = Ours / Theirs;
    return QByteArray::number(ratio, 'f', 2) + "x" + (Goal > 0 && ratio > Goal ? " missed" : "");
}

QByteArray Cell(double Seconds)
{
    // Takes seconds and shows milliseconds: 0.0123 becomes "12.3 ms".
    return Seconds < 0 ? QByteArray("failed") : QByteArray::number(Seconds * 1000, 'f', 1) + " ms";
}


// The processors of a shared host can differ in speed by 2x: both sides (lua5.4 inherits the
// mask) run on the one this program started on, or on VELMORA_BENCH_CPU, so that the ratio
// compares the languages and not the processors they landed on. -1 when it could not be set.
int PinToOneProcessor()
{
    int cpu = sched_getcpu();
    if (const QByteArray chosen = qgetenv("VELMORA_BENCH_CPU"); !chosen.isEmpty())
        cpu = chosen.toInt();
    cpu_set_t set;
    CPU_ZERO(&set);
    // Checked before CPU_SET, as the set has room only for numbers from 0 to CPU_SETSIZE - 1. This
    // also catches the -1 that sched_getcpu returns on failure.
    if (cpu < 0 || cpu >= CPU_SETSIZE)
        return -1;
    CPU_SET(cpu, &set);
    // Process id 0 stands for the calling thread.
    return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}
} // namespace
} // namespace vel::bench

int main(int argc, char **argv)
{
    using namespace vel;
    using namespace vel::bench;
    // Done before anything else, because threads and child processes take over the mask of the
    // thread that starts them.
    const int cpu = PinToOneProcessor();
    QCoreApplication app(argc, argv);
    RegisterDelphiRunner();
    RegisterVbScriptRunner();
    RegisterBenchPackage();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    // Holds the unit files, the Lua programs and the log folder setting's target; it is removed
    // with its contents when main returns.
    QTemporaryDir folder;
    qputenv("VELMORA_LOG_DIR", folder.path().toUtf8());
    if (cpu >= 0)
        std::printf("both sides on processor %d\n", cpu);
    else
        std::printf("both sides wherever the system puts them (the processor could not be fixed)\n");
    if (!LuaJitInstalled())
        std::printf("luajit is not installed: its columns stay empty\n");
    // The column widths here and in the row printf inside the loop must stay the same, or the
    // table no longer lines up.
    std::printf("%-46s %12s %12s %14s %6s %12s %14s %6s %12s %17s %6s %12s %11s\n", "workload", "DelphiScript",
                "Lua 5.4", "ratio", "goal", "LuaJIT -joff", "ratio", "goal", "VBScript", "VBS/Delphi", "goal",
                "from stream", "stream/text");
    // These stay 0 when no pair of figures could be compared, for instance when a language
    // argument leaves one side out; the summary then shows 0.00x.
    double worst = 0, worstVbs = 0, worstStream = 0, worstJitCalls = 0;
    // An argument picks the workloads whose names contain it (for profiling one); a second,
    // "delphi" or "vbs", runs that language alone (no Lua, no ratio).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool runDelphi = language.isEmpty() || language == QLatin1String("delphi");
    const bool runVbs = language.isEmpty() || language == QLatin1String("vbs");
    for (const TWorkload &w : Workloads()) {
        // An empty filter is contained in every name, so without an argument all workloads run.
        // The match is case-sensitive.
        if (!QString::fromLatin1(w.Name).contains(only))
            continue;
        // A side that the arguments leave out gets the same -1 as a failed one, so its ratios stay
        // "-" and do not enter the worst figures.
        const double ours = runDelphi ? RunOurs(w, TSource::Text, folder.path()) : -1;
        const double lua = language.isEmpty() ? RunLua(w, folder.path()) : -1;
        const double jit = language.isEmpty() && LuaJitInstalled() ? RunLua(w, folder.path(), TLua::LuaJitInterpreter) : -1;
        const bool call = IsCallWorkload(w);
        const double vbs = w.Vbs && runVbs ? RunOurs(w, TSource::VBScript, folder.path()) : -1;
        const double stream = runDelphi ? RunOurs(w, TSource::CompiledStream, folder.path()) : -1;
        QByteArray ratio = "-", vbsRatio = "-", streamRatio = "-";
        if (stream >= 0 && ours > 0) {
            // 1.00x means the stored module runs as fast as the one compiled from text.
            worstStream = std::max(worstStream, stream / ours);
            streamRatio = QByteArray::number(stream / ours, 'f', 2) + "x";
        }
        if (ours >= 0 && lua > 0) {
            worst = std::max(worst, ours / lua);
            ratio = RatioCell(ours, lua, LuaGoal);
        }
        // Workloads that are not calls pass a goal of 0: their LuaJIT ratio is shown for
        // information and never marked as missed.
        const QByteArray jitRatio = RatioCell(ours, jit, call ? LuaJitGoal : 0);
        if (call && ours >= 0 && jit > 0)
            worstJitCalls = std::max(worstJitCalls, ours / jit);
        const QByteArray luaGoal = QByteArray::number(LuaGoal, 'f', 2) + "x";
        const QByteArray jitGoal = call ? QByteArray::number(LuaJitGoal, 'f', 2) + "x" : QByteArray("-");
        if (vbs >= 0 && ours > 0) {
            // 0.5 s for VBScript against 0.2 s for DelphiScript gives "2.50x missed".
            worstVbs = std::max(worstVbs, vbs / ours);
            vbsRatio = QByteArray::number(vbs / ours, 'f', 2) + "x";
            if (vbs / ours > 2.0)
                vbsRatio += " missed";
        }
        // The byte arrays made by Cell live until the end of this whole statement, so the pointers
        // taken from them stay valid while printf reads them.
        std::printf("%-46s %12s %12s %14s %6s %12s %14s %6s %12s %17s %6s %12s %11s\n", w.Name, Cell(ours).constData(),
                    Cell(lua).constData(), ratio.constData(), luaGoal.constData(),
                    LuaJitInstalled() ? Cell(jit).constData() : "-", jitRatio.constData(), jitGoal.constData(),
                    w.Vbs ? Cell(vbs).constData() : "-", vbsRatio.constData(), w.Vbs ? "2.00x" : "-",
                    Cell(stream).constData(), streamRatio.constData());
        // Shows each row as soon as it is measured, even when the output goes to a pipe or a file
        // and would otherwise be held back.
        std::fflush(stdout);
    }
    std::printf("worst ratio %.2fx (goal: no workload slower than %.1fx Lua 5.4)%s\n", worst, LuaGoal,
                worst > LuaGoal ? "  missed" : "");
    if (LuaJitInstalled())
        std::printf("calls, worst ratio %.2fx (goal: within %.1fx of LuaJIT's interpreter)%s\n", worstJitCalls,
                    LuaJitGoal, worstJitCalls > LuaJitGoal ? "  missed" : "");
    std::printf("VBScript worst ratio %.2fx (goal: within 2x of DelphiScript)%s\n", worstVbs,
                worstVbs > 2.0 ? "  missed" : "");
    std::printf("from a compiled stream, worst %.2fx of the same module compiled from text (target: as fast)\n",
                worstStream);
    // Missed goals and failed workloads appear in the printed table only; the exit code does not
    // reflect them.
    return 0;
}
