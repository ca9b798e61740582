#pragma once
// The debugging vocabulary shared by the debug-enabled scripter and the
// development environment: kinds of script, display specifiers of watch
// texts, resume actions, the text of a value, base breakpoint and stack entry.
#include "engine/debug/ScriptKind.h"
#include "engine/pascal/DebugUnit.h"
#include "platform/variant/Variant.h"
#include "platform/vcl/Collection.h"
#include <QString>
#include <mutex>

namespace vel {

class TScriptRunner;

enum TEvaluateSpecifier : qint32 {
    evsNone = 0,
    evsHex = 1,
    evsFloating = 2,
};

// TBreakResumeType: engine/pascal/DebugUnit.h (the runner's hooks use it too).

// The language names by kind (empty for the others).
QString SStrKnownScripts(TKindOfScript Kind);

// Takes a trailing ",H", ",F" or ",Fn" off Expr.
TEvaluateSpecifier ExpressionToSpecifier(QString &Expr, qint32 &Digits);
void GetPreffixes(TKindOfScript Kind, QString &HexPrefix, QString &StrQuote);
QString ConvertVarToStr(const Variant &Value, TEvaluateSpecifier Specifier, qint32 Digits, TKindOfScript Kind,
                        bool QuoteStrings, TScriptRunner *Runner);

class TCustomBreakPoint : public TCollectionItem {
    VEL_CLASS(TCustomBreakPoint, TCollectionItem)

public:
    explicit TCustomBreakPoint(TCollection *Collection = nullptr) : TCollectionItem(Collection) {}

    QString Condition;
    bool Enabled = false;
    qint32 Line = 0;
    qint32 UnitHandle = 0;
    qint32 PassCount() const { return FPassCount; }
    void SetPassCount(qint32 Value);
    // True on every PassCount-th call.
    bool CheckPassCount();
    virtual bool CheckCondition() { return true; }

private:
    qint32 FPassCount = 0;
    qint32 FPassCounter = 0;
};

class TCustomStackItem {
public:
    TCustomStackItem(const void *Unit, qint32 Line) : FUnit(Unit), FLine(Line) {}
    virtual ~TCustomStackItem() = default;
    const void *UnitRef() const { return FUnit; }
    qint32 Line() const { return FLine; }

private:
    const void *FUnit;
    qint32 FLine;
};

class TCrtlSection {
public:
    void Enter() { FLock.lock(); }
    void Leave() { FLock.unlock(); }

private:
    std::recursive_mutex FLock;
};

} // namespace vel
