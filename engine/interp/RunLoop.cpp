// The traced run loop (the debugger's), the error handler around both loops, frames,
// returns, protected blocks and the trace hooks. The untraced loop is in FastLoop.cpp.
#include "engine/interp/Execute.h"
#include <utility>

namespace vel {

void TInterpreter::RaiseBadSlot(qint32 address)
{
    throw Exception(QStringLiteral("Invalid slot address %1").arg(address));
}

void TInterpreter::RunLoop(TBinProgThreadVars &t)
{
    TBinProg &p = *FProg;
    t.StopRequested.store(false, std::memory_order_relaxed);
    if (p.Tracing) {
        p.ReportedLine = 0;
        p.TracePosition = 0;
    }
    ResumeLoop(t, t.InstructionIndex, nullptr);
}

void TInterpreter::ResumeLoop(TBinProgThreadVars &t, qint32 current, std::exception_ptr raised)
{
    TBinProg &p = *FProg;
    const qint32 count = p.InstructionCount();
    const TProgItem *code = p.Instructions().data();
    // The instruction being executed by the traced loop (-1 while the loop itself traces).
    qint32 executing = -1;
    for (;;) {
        try {
            // What the untraced loop raised before: taken here as any error of the loop.
            if (raised) [[unlikely]]
                std::rethrow_exception(std::exchange(raised, nullptr));
            while (!t.StopRequested.load(std::memory_order_relaxed)) {
                if (!p.Tracing) {
                    executing = -1;
                    if (RunUntraced(t, current))
                        return;
                    continue;
                }
                executing = -1;
                TraceStep(t);
                current = t.InstructionIndex;
                if (current < 0 || current >= count)
                    throw Exception(SInvalidOpcode);
                if (std::size_t(current) < FStatementOf.size() && FStatementOf[std::size_t(current)].Starts)
                    MarkStatement(t, current);
                const TProgItem &item = code[current];
                if (item.Opcode == ocInternalGoto) {
                    t.InstructionIndex = item.Operand1;
                    continue;
                }
                t.InstructionIndex = current + 1;
                executing = current;
                if (Execute(t, current, item))
                    return;
            }
            return;
        } catch (const Exception &e) {
            if (!TakeException(t, current, e, executing == current))
                throw;
        } catch (const std::bad_alloc &) {
            if (!TakeException(t, current, Exception(QStringLiteral("Out of memory")), executing == current))
                throw;
        } catch (const std::exception &e) {
            if (!TakeException(t, current, Exception(QString::fromUtf8(e.what())), executing == current))
                throw;
        }
    }
}

// A traced run unwinds as an untraced one does; the debugger only hears of it first, and
// may have the failed statement skipped instead.
bool TInterpreter::TakeException(TBinProgThreadVars &t, qint32 index, const Exception &e, bool executed)
{
    if (t.ErrorIndex == -1)
        t.ErrorIndex = index;
    t.ExceptionMessage = e.Message();
    if (FProg->Tracing && TraceException(t, index, e) && executed && SkipStatement(t, index))
        return true;
    return Unwind(t);
}

// ---- statements ----

void TInterpreter::SetStatements(const TStatementList &statements)
{
    FStatementOf.assign(std::size_t(FProg->InstructionCount()), TStatementOf{});
    const qint32 count = FProg->InstructionCount();
    // Inner statements come first: an instruction belongs to the first that holds it.
    for (const TStatementSpan &s : statements) {
        if (s.Start < 0 || s.End > count || s.Start >= s.End)
            continue;
        FStatementOf[std::size_t(s.Start)].Starts = true;
        for (qint32 i = s.Start; i < s.End; ++i) {
            TStatementOf &o = FStatementOf[std::size_t(i)];
            if (o.End < 0) {
                o.Start = s.Start;
                o.End = s.End;
            }
        }
    }
}

void TInterpreter::MarkStatement(TBinProgThreadVars &t, qint32 index)
{
    const std::size_t depth = std::size_t(t.FrameStack.Count());
    if (t.StatementMarks.size() <= depth)
        t.StatementMarks.resize(depth + 1);
    t.StatementMarks[depth] = {index,
                               t.FrameBase,
                               t.ValueStack.Count(),
                               t.DispatchStack.Count(),
                               t.WithStack.Count(),
                               t.BlockStack.Count(),
                               t.ReturnStack.Count()};
}

// Skipping the statement that failed at Index: the stacks as they were when it began, and
// on at the instruction after it. Not when the script itself takes the error (an except
// block is open, in this run or an outer one) or when the frame's last mark cannot stand
// for the statement (an instruction outside any statement, a frame traced only since).
bool TInterpreter::SkipStatement(TBinProgThreadVars &t, qint32 index)
{
    if (quint32(index) >= FStatementOf.size())
        return false;
    const TStatementOf &s = FStatementOf[std::size_t(index)];
    if (s.End < 0 || t.BlockStack.AnyOf([](const TFinalInfo &b) { return !b.IsFinally; }))
        return false;
    const std::size_t depth = std::size_t(t.FrameStack.Count());
    if (depth >= t.StatementMarks.size())
        return false;
    const TStatementMark m = t.StatementMarks[depth];
    // The mark is the failed statement's own, or that of a statement inside it that ran
    // before the failing instruction (a loop's step after its body).
    if (m.Start < s.Start || m.Start > index || m.FrameBase != t.FrameBase || m.ValueCount > t.ValueStack.Count() ||
        m.DispatchCount > t.DispatchStack.Count() || m.ReturnCount > t.ReturnStack.Count())
        return false;
    t.ValueStack.CutTo(m.ValueCount);
    t.DispatchStack.Truncate(m.DispatchCount);
    t.ReturnStack.Truncate(m.ReturnCount);
    // A statement inside has closed its own with-objects and blocks; the failed one's
    // own instructions open them only before its inner statements start.
    if (m.Start == s.Start) {
        t.WithStack.Truncate(m.WithCount);
        while (t.BlockStack.Count() > m.BlockCount)
            CloseBlock(t);
    }
    t.ErrorIndex = -1;
    t.InstructionIndex = s.End;
    return true;
}

// ---- frames ----

void TInterpreter::EnterProc(TBinProgThreadVars &t, qint32 locals, qint32 routine)
{
    if (t.FrameStack.Count() >= FMaxCallDepth)
        RaiseStackOverflow();
    const qint32 params = ParamCount(routine);
    t.FrameStack.Push({t.FrameBase, locals + params + (locals > 0 ? 1 : 0), routine, {}});
    t.FrameBase = t.ValueStack.Count();
    if (FProg->Tracing && routine >= 0)
        if (const TIdentListItem *r = FHost->Identifier(routine))
            EnterHook(t, *r);
    if (locals > 0)
        t.ValueStack.Expand(locals + 1);
}

// Asked of the host once per routine: the identifiers do not change while the program runs.
qint32 TInterpreter::ParamCount(qint32 routine)
{
    if (routine < 0)
        return 0;
    if (const qint32 n = KnownParamCount(routine); n >= 0)
        return n;
    const TIdentListItem *r = FHost->Identifier(routine);
    const qint32 n = r ? qint32(r->Params().size()) : 0;
    if (std::size_t(routine) < FParamCounts.size())
        FParamCounts[std::size_t(routine)].store(n, std::memory_order_relaxed);
    return n;
}

void TInterpreter::LeaveFrame(TBinProgThreadVars &t)
{
    // Malformed p-code must not take frames or slots of an outer run with it.
    if (t.FrameStack.Count() - 1 < t.RunFrameBase)
        RaiseStackEmpty();
    const TOpenFrame frame = t.FrameStack.Pop();
    if (frame.Cleanup < 0 || t.ValueStack.Count() - frame.Cleanup < t.RunValueBase)
        RaiseStackEmpty();
    t.ValueStack.Collapse(frame.Cleanup);
    t.FrameBase = frame.CallerBase;
    if (FProg->Tracing && frame.Routine >= 0)
        ExitHook(t);
}

bool TInterpreter::Return(TBinProgThreadVars &t, qint32 index)
{
    const qint32 count = FProg->InstructionCount();
    for (;;) {
        const qint32 r = t.ReturnStack.IsEmpty() ? count + 1 : t.ReturnStack.Top();
        if (!LeavesBlock(t, index, r))
            break;
        const TFinalInfo &block = t.BlockStack.Top();
        if (block.IsFinally) {
            t.PendingAction = paReturn;
            t.InstructionIndex = block.EndIndex;
            return false;
        }
        CloseBlock(t);
    }
    LeaveFrame(t);
    const qint32 r = t.ReturnStack.IsEmpty() ? count + 1 : t.ReturnStack.Top();
    if (r >= count)
        return true;
    t.ReturnStack.Pop();
    t.InstructionIndex = r;
    return false;
}

// ---- protected blocks ----

bool TInterpreter::LeavesBlock(TBinProgThreadVars &t, qint32 index, qint32 target)
{
    if (t.BlockStack.IsEmpty())
        return false;
    const TFinalInfo &b = t.BlockStack.Top();
    return index >= b.StartIndex && index <= b.EndIndex && (target < b.StartIndex || target > b.EndIndex);
}

void TInterpreter::Try(TBinProgThreadVars &t, qint32 index, qint32 end, bool isFinally)
{
    TFinalInfo f;
    f.StartIndex = index + 1;
    f.EndIndex = end;
    f.ReturnCount = t.ReturnStack.Count();
    f.ValueCount = t.ValueStack.Count();
    f.FrameBase = t.FrameBase;
    f.FrameCount = t.FrameStack.Count();
    f.StackState = FHost->GetStackState();
    f.IsFinally = isFinally;
    f.DispatchCount = t.DispatchStack.Count();
    f.WithCount = t.WithStack.Count();
    t.HandlerStack.Push(end);
    t.BlockStack.Push(f);
}

void TInterpreter::CloseBlock(TBinProgThreadVars &t)
{
    t.HandlerStack.Pop();
    t.BlockStack.Pop();
}

void TInterpreter::Goto(TBinProgThreadVars &t, qint32 index, qint32 target)
{
    while (LeavesBlock(t, index, target) && !t.BlockStack.Top().IsFinally)
        CloseBlock(t);
    if (LeavesBlock(t, index, target)) {
        t.PendingAction = paGoto;
        t.PendingTarget = target;
        t.InstructionIndex = t.BlockStack.Top().EndIndex;
    } else {
        t.InstructionIndex = target;
    }
}

bool TInterpreter::EndFinally(TBinProgThreadVars &t, qint32 index)
{
    switch (t.PendingAction) {
    case paGoto: Goto(t, index, t.PendingTarget); break;
    case paReturn: return Return(t, index);
    case paException:
        if (!Unwind(t))
            throw Exception(t.ExceptionMessage);
        break;
    default: break;
    }
    return false;
}

bool TInterpreter::Unwind(TBinProgThreadVars &t)
{
    if (t.HandlerStack.IsEmpty())
        return false;
    t.InstructionIndex = t.HandlerStack.Pop();
    const TFinalInfo f = t.BlockStack.Pop();
    t.ReturnStack.Truncate(f.ReturnCount);
    t.ValueStack.CutTo(f.ValueCount);
    t.FrameBase = f.FrameBase;
    t.FrameStack.Truncate(f.FrameCount);
    t.DispatchStack.Truncate(f.DispatchCount);
    t.WithStack.Truncate(f.WithCount);
    FHost->SetStackState(f.StackState);
    if (f.IsFinally) {
        t.InstructionIndex = f.EndIndex + 1;
        t.PendingAction = paException;
    } else {
        t.ErrorIndex = -1;
        t.InstructionIndex = f.EndIndex;
    }
    return true;
}

// ---- tracing ----

TLineDebugInfo TInterpreter::DebugInfo(const TBinProgThreadVars &t) const
{
    const qint32 count = FProg->InstructionCount();
    auto at = [&](qint32 i) { return i >= 0 && i < count ? &FProg->Instruction(i) : nullptr; };
    return {at(FProg->TracePosition), at(t.InstructionIndex)};
}

void TInterpreter::TraceStep(TBinProgThreadVars &t)
{
    TBinProg &p = *FProg;
    const qint32 i = t.InstructionIndex;
    if (i < 0 || i >= p.InstructionCount())
        return;
    FHost->MakeDebugObjectCurrent();
    const TProgItem &item = p.Instruction(i);
    const qint32 line = item.Line;
    if (FHost->HasExecuteLineHandler())
        FHost->ExecuteLine(line);
    p.CurrentLine = line;
    if (item.Opcode != ochalt && item.Opcode != ocEnterProc) {
        if (p.CurrentLine != p.ReportedLine && OnChangeLine) {
            const TLineDebugInfo info = DebugInfo(t);
            p.ReportedLine = p.CurrentLine;
            OnChangeLine(info);
        }
        p.TracePosition = i;
    }
    if (p.StepMode && (line != p.LastLine || i < p.LastIndex))
        t.StopRequested = true;
    if (FHost->DebugObjectBreakpoint(line))
        t.StopRequested = true;
    p.LastLine = line;
    p.LastIndex = i;
}

// True when the debugger chose to skip the statement in error.
bool TInterpreter::TraceException(TBinProgThreadVars &t, qint32 index, const Exception &e)
{
    if (t.PendingAction == paException || !OnException)
        return false;
    // At the instruction that failed (the thread's index is already past it).
    TLineDebugInfo info = DebugInfo(t);
    if (index >= 0 && index < FProg->InstructionCount())
        info.Current = &FProg->Instruction(index);
    return OnException(e, info);
}

void TInterpreter::EnterHook(TBinProgThreadVars &t, const TIdentListItem &routine)
{
    if (OnEnterProc) {
        const qint32 n = qint32(routine.Params().size());
        std::vector<Variant> copies;
        copies.reserve(std::size_t(n));
        for (qint32 i = 0; i < n; ++i) {
            const Variant *s = t.ValueStack.Items(qint64(t.FrameBase) - n + i);
            copies.push_back(s ? s->Value() : Variant());
        }
        OnEnterProc(FProg->CurrentLine, FProg->ReportedLine, routine.Name, n, copies.data());
    }
    t.CallNames.append(routine.Name);
}

void TInterpreter::ExitHook(TBinProgThreadVars &t)
{
    if (t.CallNames.isEmpty())
        return;
    t.CallNames.removeLast();
    if (OnExitProc) {
        const qint32 i = t.InstructionIndex;
        const qint32 line = i >= 0 && i < FProg->InstructionCount() ? FProg->Instruction(i).Line : FProg->CurrentLine;
        OnExitProc(line, FProg->ReportedLine, QString(), 0, nullptr);
    }
}

} // namespace vel

