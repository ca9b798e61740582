// TBinProg: a p-code image read and checked (tables, instructions, globals) so the interpreter can
// trust every index, and its listing.
#include "engine/pcode/BinProg.h"
#include "engine/pcode/CompilerHost.h"
#include "engine/pcode/IdentList.h"
#include "engine/pcode/Opcodes.h"
#include "engine/pcode/ProgImage.h"
#include "platform/vcl/FilerValues.h"
#include "platform/vcl/VariantValue.h"
#include <QtEndian>

namespace vel {

namespace {

// Large enough for any script; bounds what a crafted image can make us allocate.
constexpr qint32 MaxGlobals = VarParamBase;
// GetSlot takes addresses from VarParamBase up as by-reference parameters, so a larger frame would
// have slots that no plain address can reach.
constexpr qint32 MaxFrameSlots = VarParamBase;

} // namespace

// Works in 64 bits so that 2 * b or b + 1 cannot overflow, and returns -1 for a negative or
// oversized count. The upper limit leaves room for the + 2 used when rounding up to records of
// three words: ocCreateArray with b = 2 needs 4 words, hence (4 + 2) / 3 = 2 records.
qint32 OperandWordCount(const TProgItem &item)
{
    const qint64 a = item.Operand1, b = item.Operand2;
    qint64 words = 0;
    switch (item.Opcode) {
    case ocsetvarray: words = 3; break;   // the frame slot of the array is the record's Operand1 word
    case ocSetItem: words = 1; break;
    case ocGetItem2: words = a; break;
    case ocSetItem2: words = a + 1; break;
    case ocScriptInvoke:
    case ocScriptDispatch: words = b + 1; break;
    case ocDispAssign:
    case ocCallValue: words = b; break;
    case ocCreateArray: words = 2 * b; break;
    default: break;
    }
    return words < 0 || words > 0x7FFFFFF0 ? -1 : qint32(words);
}

// The order matters: the globals are allocated and Loaded is set only after the tables have been
// read and checked. An exception from either step means that no object comes into being.
TBinProg::TBinProg(QIODevice &image, IBinProgRunner *runner) : FRunner(runner)
{
    Read(image);
    Validate();
    FGlobals.resize(std::size_t(FGlobalCount));
    Loaded = true;
    Tracing = FRunner && FRunner->HasExecuteLineHandler();
}

TBinProg::~TBinProg()
{
    // Set before the members are destroyed, so it already holds while the constants and globals
    // are released.
    Destroying = true;
}

void TBinProg::Read(QIODevice &image)
{
    if (!image.seek(0))
        throw EReadError(QStringLiteral("Stream read error"));
    TValueReader r(image);
    for (qint32 i = 0, n = ReadElementCount(r, 1); i < n; ++i)
        FConsts.push_back(ReadVariantValue(r));
    for (qint32 i = 0, n = ReadElementCount(r, 1); i < n; ++i)
        FStrings << r.ReadString();
    // 20 is the byte size of one record, the five 32-bit words read below; the two must change
    // together.
    const qint32 count = ReadElementCount(r, 20);
    FCode.resize(std::size_t(count));
    for (TProgItem &p : FCode) {
        qint32 w[5];
        r.Read(w, sizeof w);
        p.Operand1 = qFromLittleEndian(w[0]);
        p.Operand2 = qFromLittleEndian(w[1]);
        p.Opcode = qFromLittleEndian(w[2]);
        p.Line = qFromLittleEndian(w[3]);
        p.Column = qFromLittleEndian(w[4]);
    }
    const qint32 globals = r.ReadInteger();
    if (globals < 0 || globals > MaxGlobals)
        r.ReadError();
    FGlobalCount = globals;
    FInitEntry = r.ReadInteger();
    const qint64 end = r.Position();
    // Reads the same bytes again to keep an exact copy, ending right after the init entry. Data
    // that follows the image stays out of FImage, and the device is left positioned at it.
    image.seek(0);
    FImage = image.read(end);
    image.seek(end);
}

// Every index an instruction holds must lie inside the image: jump targets on
// instruction starts, constants and strings in their tables, globals in range,
// operand records inside the table.
void TBinProg::Validate() const
{
    const qint32 count = InstructionCount();
    std::vector<bool> start(std::size_t(count), false);
    for (qint32 i = 0; i < count; ++i) {
        const TProgItem &p = FCode[std::size_t(i)];
        const qint32 words = OperandWordCount(p);
        if (words < 0)
            throw EReadError(QStringLiteral("Invalid operand count at instruction %1").arg(i));
        start[std::size_t(i)] = true;
        // Steps over the operand records, which keep start = false and so can be neither jump
        // targets nor checked as instructions. With 4 words at i = 5, i becomes 7 and the loop
        // goes on at 8; with no words, 2 / 3 adds nothing.
        i += (words + 2) / 3;
        if (i >= count && words > 0)
            throw EReadError(QStringLiteral("Operand records beyond the program at instruction %1").arg(i));
    }
    if (count > 0 && (FInitEntry < 0 || FInitEntry >= count || !start[std::size_t(FInitEntry)]))
        throw EReadError(QStringLiteral("Invalid init entry"));
    if (count == 0 && FInitEntry != 0)
        throw EReadError(QStringLiteral("Invalid init entry"));
    auto fail = [](qint32 i, const char *what) {
        throw EReadError(QStringLiteral("Invalid %1 at instruction %2").arg(QLatin1String(what)).arg(i));
    };
    auto target = [&](qint32 i, qint32 t) {
        if (t < 0 || t >= count || !start[std::size_t(t)])
            fail(i, "jump target");
    };
    // Only global addresses have a limit known at load time. Frame and by-reference addresses
    // depend on the running stack and are resolved in GetSlot.
    auto slot = [&](qint32 i, qint32 a) {
        if (a >= GlobalBase && a - GlobalBase >= FGlobalCount)
            fail(i, "global address");
    };
    auto constant = [&](qint32 i, qint32 c) {
        if (c < 0 || c >= ConstCount())
            fail(i, "constant index");
    };
    auto string = [&](qint32 i, qint32 s) {
        if (s < 0 || s >= FStrings.size())
            fail(i, "string index");
    };
    for (qint32 i = 0; i < count; ++i) {
        if (!start[std::size_t(i)])
            continue;
        const TProgItem &p = FCode[std::size_t(i)];
        const qint32 a = p.Operand1, b = p.Operand2;
        switch (p.Opcode) {
        case ocIF:
        case ocTrueCheck:
        case ocFalseCheck: slot(i, a); target(i, b); break;
        case ocGoto:
        case ocInternalGoto:
        case occall: target(i, a); break;
        case ocTry:
            target(i, a);
            // The target of ocTry must lie further on, so a block that is empty or runs backwards
            // is refused.
            if (a <= i)
                fail(i, "protected block");
            break;
        case ocloadconst: slot(i, a); constant(i, b); break;
        case ocPushConst: constant(i, a); break;
        case ocScriptInvoke2:
        case ocScriptDispatch2: string(i, b); break;
        case ocScriptInvoke:
        case ocScriptDispatch: string(i, FCode[std::size_t(i) + 1].Opcode); break;
        case ocDispAssign:
        case ocOut: string(i, a); break;
        case ocEnterProc:
            if (a < 0 || a > MaxFrameSlots || b < -1)
                fail(i, "frame size");
            break;
        case ocvarraycreate:
            slot(i, a);
            if (b < 0)
                fail(i, "array size");
            break;
        case ocGetItem2:
        case ocSetItem2:
            // Here Operand1 is the number of indices and Operand2 the address, the reverse of
            // ocCreateArray. The word count alone would let ocSetItem2 with a = -1 through, as
            // that gives 0 words.
            if (a < 1)
                fail(i, "index count");
            slot(i, b);
            break;
        case ocCreateArray:
            slot(i, a);
            if (b < 1)
                fail(i, "dimension count");
            break;
        case ocRaise:
            if (a != -1)
                slot(i, a);
            break;
        default:
            // What gets checked depends on the opcode numbering: from ocAdd to ocIfGreaterEqual
            // both operands are taken as addresses, outside that range only the first. A new
            // opcode has to be placed with this in mind.
            if (IsConstOperandOpcode(p.Opcode)) {
                slot(i, a);
                constant(i, b);
            } else if (p.Opcode >= ocAdd && p.Opcode <= ocIfGreaterEqual) {
                slot(i, a);
                slot(i, b);
            } else {
                slot(i, a);
            }
        }
    }
}

Variant *TBinProg::GlobalSlot(qint32 address)
{
    if (address < GlobalBase)
        return nullptr;
    const qint64 k = qint64(address) - GlobalBase;
    return k < qint64(FGlobals.size()) ? &FGlobals[std::size_t(k)] : nullptr;
}

// Tests the address ranges from the highest down, since each lower bound also admits the ranges
// above it. With frameBase 10, address 2 is stack item 12, while VarParamBase + 1 reads item 9 and
// follows the reference stored there. The result is null when the stack has no such item, so
// callers must check it.
Variant *TBinProg::GetSlot(qint32 address, ISlotStack &stack, qint64 frameBase)
{
    if (address >= GlobalBase)
        return GlobalSlot(address);
    if (address >= VarParamBase) {
        Variant *ref = stack.StackItem(frameBase - (address - VarParamBase));
        return ref ? ref->RefTarget() : nullptr;
    }
    return stack.StackItem(frameBase + address);
}

QString ListInstructionText(const TProgItem &item)
{
    // Pads the first operand to 11 characters, the length of -2147483648, so that the second
    // operands line up: 42 is followed by the comma and nine spaces.
    const QString first = QString::number(item.Operand1);
    return OpcodeListingName(item.Opcode, item.Operand1, item.Operand2).leftJustified(22) + first + u','
         + QString(std::max<qsizetype>(0, 11 - first.size()), u' ') + QString::number(item.Operand2);
}

QString TBinProg::ListInstruction(qint32 index) const { return ListInstructionText(Instruction(index)); }

QString TBinProg::ListingText() const
{
    QString out;
    const qint32 count = InstructionCount();
    // In a listing of ten or more instructions, single-digit indexes get an extra space, so "9 : "
    // lines up with "10: ".
    for (qint32 i = 0; i < count; ++i)
        out += QString::number(i) + (count >= 10 && i <= 9 ? QStringLiteral(" : ") : QStringLiteral(": "))
             + ListInstruction(i) + QStringLiteral("\r\n");
    return out;
}

void TBinProg::Listing(QIODevice &stream) const
{
    const QByteArray bytes = ListingText().toUtf8();
    // A short write counts as a failure too, not just a negative result.
    if (stream.write(bytes) != bytes.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

void TBinProg::RuntimeError(const QString &message, qint32 index) const
{
    qint32 line = 0, column = 0;
    // Without a loaded program or a valid index, the error is reported at position 0, 0.
    if (Loaded && index >= 0 && index < InstructionCount()) {
        line = FCode[std::size_t(index)].Line;
        column = FCode[std::size_t(index)].Column;
    }
    // ReportCompileError never returns, so the throw below serves only a program without a runner.
    if (FRunner)
        FRunner->ReportCompileError(message, line, column);
    throw ECompilerError(CompileErrorText(message, line, column));
}

} // namespace vel
