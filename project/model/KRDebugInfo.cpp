// TBreakPoint and TDebugExpression with their collections, stored with the item, and the
// evaluation hook the debugger installs.
#include "project/model/KRDebugInfo.h"

namespace vel {

// Empty until a debugger installs it, so every evaluation below tests it first.
TEvalFunc EvalFunc;

VEL_PUBLISHED(TBreakPoint)
{
    p.Property("Condition", &TBreakPoint::Condition);
    p.Property("Expression", &TBreakPoint::Expression);
    p.Property("DebugMessage", &TBreakPoint::DebugMessage);
    // As in Delphi, NoDefault means that no value counts as a default to be left out, so false and
    // zero are stored too.
    p.Property("Enabled", &TBreakPoint::Enabled).NoDefault();
    p.Property("Break", &TBreakPoint::Break).NoDefault();
    p.Property("Line", &TBreakPoint::Line).NoDefault();
    // Loading goes through the setter, so the countdown starts along with the stored count.
    p.Property("PassCount", &TBreakPoint::PassCount, &TBreakPoint::SetPassCount).NoDefault();
}

VEL_PUBLISHED(TBreakPoints) {}

VEL_PUBLISHED(TDebugExpression)
{
    p.Property("Expression", &TDebugExpression::Expression);
    p.Property("Enabled", &TDebugExpression::Enabled).NoDefault();
    p.Property("NumDigits", &TDebugExpression::NumDigits).NoDefault();
    p.Property("Format", &TDebugExpression::Format).NoDefault();
}

VEL_PUBLISHED(TDebugExpressions) {}

void TBreakPoint::SetPassCount(qint32 Value)
{
    FPassCount = Value;
    FRemaining = Value;
}

bool TBreakPoint::CheckPassCount()
{
    // With a pass count of 3 the countdown goes 2, 1, 0: the first two calls give false, the third
    // gives true and starts over at 3. A count of 0 or 1 gives true on every call.
    --FRemaining;
    if (FRemaining > 0)
        return false;
    FRemaining = FPassCount;
    return true;
}

bool TBreakPoint::CheckCondition() const
{
    // Without an evaluator or a condition the breakpoint counts as met.
    if (!EvalFunc || Condition.isEmpty())
        return true;
    QString value;
    EvalFunc(Condition, 0, value);
    // The comparison is exact and case-sensitive, so a result such as "true" or "1" does not meet
    // the condition.
    return value == QLatin1String("True");
}

void TBreakPoint::Evaluate(QString &Value) const
{
    Value.clear();
    if (EvalFunc && !Expression.isEmpty())
        EvalFunc(Expression, 0, Value);
}

void TBreakPoint::Assign(TPersistent *Source)
{
    auto *b = dynamic_cast<TBreakPoint *>(Source);
    if (!b) {
        TCollectionItem::Assign(Source);
        return;
    }
    Condition = b->Condition;
    DebugMessage = b->DebugMessage;
    Expression = b->Expression;
    Enabled = b->Enabled;
    Break = b->Break;
    Line = b->Line;
    // The setter gives the copy a full countdown instead of the source's remaining passes.
    SetPassCount(b->FPassCount);
}

TBreakPoint *TBreakPoints::BreakPointByLine(int Line) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItems(i)->Line == Line)
            return GetItems(i);
    return nullptr;
}

TBreakPoint *TBreakPoints::Add(int Line)
{
    if (TBreakPoint *existing = BreakPointByLine(Line))
        return existing;
    int at = Count();
    for (int i = 0; i < Count(); ++i)
        if (GetItems(i)->Line > Line) {
            at = i;
            break;
        }
    TBreakPoint *b = Insert(at);
    b->Line = Line;
    return b;
}

void TDebugExpression::Evaluate(QString &Value)
{
    // Clearing first keeps an earlier result from showing when no evaluator is installed.
    FValue.clear();
    if (EvalFunc)
        EvalFunc(Expression, 0, FValue);
    Value = FValue;
}

void TDebugExpression::Assign(TPersistent *Source)
{
    auto *e = dynamic_cast<TDebugExpression *>(Source);
    if (!e) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The last result, FValue, is not copied; the target keeps its own until it is next evaluated.
    Expression = e->Expression;
    Enabled = e->Enabled;
    NumDigits = e->NumDigits;
    Format = e->Format;
}

} // namespace vel
