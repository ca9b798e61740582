#pragma once
// Breakpoints and watch expressions of an item's script, stored with the item, and the
// evaluation hook through which the debugger answers their conditions and expressions.
#include "platform/vcl/Collection.h"
#include <functional>

namespace vel {

// Evaluates Expression in the script stopped in the debugger; Option is always 0 here.
using TEvalFunc = std::function<void(const QString &Expression, int Option, QString &Value)>;
// Installed by the development environment; empty otherwise.
extern TEvalFunc EvalFunc;

class TBreakPoint : public TCollectionItem {
    VEL_CLASS(TBreakPoint, TCollectionItem)

public:
    explicit TBreakPoint(TCollection *Collection) : TCollectionItem(Collection) {}

    QString Condition;
    QString DebugMessage;
    QString Expression;
    bool Enabled = false;
    bool Break = false;
    qint32 Line = 0;

    qint32 PassCount() const { return FPassCount; }
    void SetPassCount(qint32 Value);
    // True on every PassCount-th call (every call for 0 and 1).
    bool CheckPassCount();
    // True unless an evaluator is installed and Condition does not give exactly "True".
    bool CheckCondition() const;
    void Evaluate(QString &Value) const;
    void Assign(TPersistent *Source) override;

private:
    qint32 FPassCount = 0;
    qint32 FRemaining = 0;
};

// Kept in ascending line order by Add.
class TBreakPoints : public TCollection {
    VEL_CLASS(TBreakPoints, TCollection)

public:
    TBreakPoints() : TCollection(TBreakPoint::StaticClass()) {}
    TBreakPoint *GetItems(int Index) const { return static_cast<TBreakPoint *>(Items(Index)); }
    TBreakPoint *Insert(int Index) { return static_cast<TBreakPoint *>(TCollection::Insert(Index)); }
    TBreakPoint *BreakPointByLine(int Line) const;
    // The breakpoint on Line, made in line order when there is none.
    TBreakPoint *Add(int Line);
};

VEL_ENUM(TExprFormat, efDefault, efHex, efFloat)

class TDebugExpression : public TCollectionItem {
    VEL_CLASS(TDebugExpression, TCollectionItem)

public:
    explicit TDebugExpression(TCollection *Collection) : TCollectionItem(Collection) {}

    QString Expression;
    bool Enabled = false;
    qint32 NumDigits = 0;
    TExprFormat Format = efDefault;

    // Evaluates through EvalFunc (empty without one), keeps and returns the value.
    void Evaluate(QString &Value);
    QString LastValue() const { return FValue; }
    void Assign(TPersistent *Source) override;

private:
    QString FValue;
};

class TDebugExpressions : public TCollection {
    VEL_CLASS(TDebugExpressions, TCollection)

public:
    TDebugExpressions() : TCollection(TDebugExpression::StaticClass()) {}
    TDebugExpression *GetItems(int Index) const { return static_cast<TDebugExpression *>(Items(Index)); }
    TDebugExpression *Add() { return static_cast<TDebugExpression *>(TCollection::Add()); }
    TDebugExpression *Insert(int Index) { return static_cast<TDebugExpression *>(TCollection::Insert(Index)); }
};

} // namespace vel
