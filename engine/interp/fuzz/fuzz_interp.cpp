// Random programs run to a bounded number of steps: compiled random source, and
// random instruction tables that pass the loader's checks. No input may crash,
// hang or touch memory it does not own; failures are exceptions.
#include "engine/interp/Interpreter.h"
#include "engine/interp/PlainInterpreterHost.h"
#include "engine/interp/fuzz/Watchdog.h"
#include "engine/pcode/HalCompiler.h"
#include "engine/pcode/Opcodes.h"
#include "engine/pcode/ProgImage.h"
#include "platform/vcl/FilerValues.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <cstdint>
#include <optional>

namespace {

using namespace vel;

// Stops a run after a few thousand instructions, when its stack grows large, or after a
// second (a few thousand lines that each build a large array take minutes under ASan).
class TBoundedHost : public TPlainInterpreterHost {
public:
    // Untraced runs take the loop's fast paths; a watchdog stops them instead.
    bool Traced = true;
    bool HasExecuteLineHandler() const override { return Traced; }
    void ProcessProcedureCall(const QString &, Variant *, Variant &result, bool &found, HRESULT &, EXCEPINFO &,
                              uint16_t, int) override
    {
        result.Clear();
        found = ++Calls % 2 == 0;  // every other name is known, so that runs go on past calls
    }
    void InvokeError(const QString &, HRESULT, EXCEPINFO &info) override
    {
        if (Interp->HasOpenBlock())
            throw Exception(info.bstrDescription);
        Interp->RequestStop();
    }
    void ExecuteLine(qint32) override
    {
        if (++Steps > 4000 || Interp->StackCount() > (1 << 20) || Clock.elapsed() > 1000)
            Interp->RequestStop();
    }
    TInterpreter *Interp = nullptr;
    int Steps = 0;
    int Calls = 0;
    QElapsedTimer Clock;
};

void Run(QByteArray image, THalCompiler *compiler, bool traced)
{
    QBuffer in(&image);
    in.open(QIODevice::ReadOnly);
    TBoundedHost host;
    host.Traced = traced;
    host.Compiler = compiler;
    TInterpreter interp(in, &host);
    host.Interp = &interp;
    std::optional<fuzz::TWatchdog> watchdog;
    if (!traced)
        watchdog.emplace(interp, std::chrono::milliseconds(20));
    host.Clock.start();
    try {
        interp.RunMain();
    } catch (const Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    // A failed or stopped run leaves nothing behind; a later call still works.
    if (interp.StackCount() != 0)
        __builtin_trap();
    host.Steps = 0;
    host.Clock.start();
    try {
        interp.RunMain();
    } catch (const Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
}

const char *const kPieces[] = {
    "begin ", "end", ";", " := ", "var ", "procedure ", "function ", "(", ")", "[", "]", ",", ".", "..", ":",
    "=", "<", ">", "+", "-", "*", "/", " div ", " mod ", " and ", " or ", " not ", " if ", " then ", " else ",
    " while ", " do ", " for ", " to ", " repeat ", " until ", " case ", " of ", " with ", " try ", " except ",
    " finally ", " raise ", " goto ", " label ", " break ", " continue ", " exit ", "x", "y", "P", "F", "L",
    "Result", "1", "0", "2.5", "'s'", " array ", " Integer", "o.M", "\n"};

void RunSource(const uint8_t *data, size_t size)
{
    QString s;
    for (size_t i = 0; i < size; ++i)
        s += QString::fromLatin1(kPieces[data[i] % std::size(kPieces)]);
    QByteArray image;
    QBuffer out(&image);
    out.open(QIODevice::WriteOnly);
    THalCompiler compiler(s, nullptr, &out);
    compiler.Compile();
    out.close();
    Run(image, &compiler, size % 3 != 0);
}

// Five bytes an instruction: opcode, operands near the frame, the globals and the table.
void RunInstructions(const uint8_t *data, size_t size)
{
    static const qint32 kOps[] = {ocNop, ocAdd, ocDiv, ocMod, ocNot, ocSlash, ocEqual, ocLess, ocIfLess, ocIF,
                                  ocloadconst, ocmov, ocreturn, ocEnterProc, ocvarraycreate, ocsetvarray,
                                  ocScriptInvoke2, ocScriptDispatch2, ocPushIDisp, ocTry, ocGetItem, ocSetItem,
                                  ocTrueCheck, ocMovRef, ocNeg, ocGoto, ocInternalGoto, ocloadintconst, ochalt,
                                  occall, ocPopIDisp, ocEndFinally, ocNormalFinally, ocEndTry, ocRaise, ocAddWith,
                                  ocRemoveWith, ocPush0, ocPush, ocPop, ocPushRef, ocPushConst, ocIncBy,
                                  ocAddConst, ocIfGreaterInt, ocOut};
    const size_t n = std::min<size_t>(size / 5, 200);
    if (n == 0)
        return;
    auto operand = [&](uint8_t b) -> qint32 {
        switch (b >> 6) {
        case 0: return b & 7;                        // a local or a small number
        case 1: return -(b & 7);                     // a parameter or the result
        case 2: return 0x200000 + (b & 1);           // a global
        default: return qint32(b & 63) % qint32(n);  // an instruction or a table index
        }
    };
    QByteArray image;
    QBuffer b(&image);
    b.open(QIODevice::WriteOnly);
    TValueWriter w(b);
    TProgList code(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t *p = data + 5 * i;
        code[i] = {kOps[p[0] % std::size(kOps)], operand(p[1]), operand(p[2]), qint32(p[3] % 4), qint32(p[4] % 4)};
    }
    const Variant consts[] = {Variant(3), Variant(QStringLiteral("s"))};
    WriteProgImage(w, consts, {QStringLiteral("name")}, code, 2, qint32(data[size - 1] % n));
    b.close();
    try {
        Run(image, nullptr, data[0] % 3 != 0);
    } catch (const EReadError &) {
        // the loader refused it
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    try {
        if (data[0] % 2 == 0)
            RunSource(data + 1, size - 1);
        else
            RunInstructions(data + 1, size - 1);
    } catch (const Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    return 0;
}
