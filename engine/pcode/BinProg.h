#pragma once
// One loaded p-code program: the constant and string tables, the instruction
// table, the globals and the image bytes it was read from. The image is
// checked on load, so that the interpreter can trust every index, constant,
// string, global, jump target and operand record it holds.
#include "engine/pcode/ProgItem.h"
#include "platform/variant/Variant.h"
#include <QByteArray>
#include <QIODevice>
#include <QStringList>
#include <vector>

namespace vel {

// What the program needs of its runner.
class IBinProgRunner {
public:
    virtual ~IBinProgRunner() = default;
    // An execute-line handler is assigned: the program starts with tracing on.
    virtual bool HasExecuteLineHandler() const = 0;
    // The runner's compile-error path; never returns.
    [[noreturn]] virtual void ReportCompileError(const QString &message, qint32 line, qint32 column) = 0;
};

// The value stack of the running thread as operand addresses see it.
class ISlotStack {
public:
    virtual ~ISlotStack() = default;
    // Slot Index counted from the bottom; null outside the stack.
    virtual Variant *StackItem(qint64 index) = 0;
};

// Operand words after an instruction: how many it reads, and the records they fill.
qint32 OperandWordCount(const TProgItem &item);
inline qint32 OperandRecordCount(const TProgItem &item) { return (OperandWordCount(item) + 2) / 3; }

class TBinProg {
public:
    // Reads the image from the start of Image; a damaged image raises EReadError.
    TBinProg(QIODevice &image, IBinProgRunner *runner);
    ~TBinProg();
    TBinProg(const TBinProg &) = delete;
    TBinProg &operator=(const TBinProg &) = delete;

    qint32 ConstCount() const { return qint32(FConsts.size()); }
    const Variant &Const(qint32 index) const { return FConsts.at(std::size_t(index)); }
    qint32 InstructionCount() const { return qint32(FCode.size()); }
    const TProgItem &Instruction(qint32 index) const { return FCode.at(std::size_t(index)); }
    const TProgList &Instructions() const { return FCode; }
    const QStringList &Strings() const { return FStrings; }
    std::vector<Variant> &Globals() { return FGlobals; }
    qint32 GlobalCount() const { return qint32(FGlobals.size()); }
    qint32 InitEntry() const { return FInitEntry; }
    const QByteArray &Image() const { return FImage; }
    IBinProgRunner *Runner() const { return FRunner; }

    bool Loaded = false;
    bool Tracing = false;
    // Stop requests belong to each run (the interpreter's per-thread state), so
    // that one run's request neither ends nor is erased by another thread's run.
    bool Destroying = false;
    bool Initialised = false;
    bool StepMode = false;
    qint32 LastLine = -1;
    qint32 LastIndex = 0;
    qint32 ReportedLine = 0;
    qint32 TracePosition = 0;
    qint32 CurrentLine = 0;

    // The slot an operand address designates in the frame at FrameBase; null when none.
    Variant *GetSlot(qint32 address, ISlotStack &stack, qint64 frameBase);
    // A global slot; null for an address that is not a global.
    Variant *GlobalSlot(qint32 address);

    // The program listing, one line per instruction, each ended by CR LF.
    QString ListingText() const;
    void Listing(QIODevice &stream) const;
    QString ListInstruction(qint32 index) const;

    // Reports a run-time error at instruction Index through the runner.
    [[noreturn]] void RuntimeError(const QString &message, qint32 index) const;

private:
    void Read(QIODevice &image);
    void Validate() const;

    std::vector<Variant> FConsts;
    TProgList FCode;
    std::vector<Variant> FGlobals;
    QStringList FStrings;
    IBinProgRunner *FRunner;
    QByteArray FImage;
    qint32 FInitEntry = 0;
    qint32 FGlobalCount = 0;
};

// The text of one listing line without its index.
QString ListInstructionText(const TProgItem &item);

} // namespace vel
