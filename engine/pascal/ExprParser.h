#pragma once
// TExprParser: evaluates one Pascal-like expression straight from its text,
// without compiling it, against a compiled (and possibly running) module: the
// debugger's watches, tool tips and breakpoint conditions. Evaluate wraps an
// expression into a one-function script.
#include "engine/parsers/CustomDCParser.h"
#include "platform/variant/Variant.h"
#include "platform/variant/VariantOps.h"
#include <initializer_list>
#include <vector>

namespace vel {

class TDelphiRunner;

class TExprParser : public TCustomDCParser {
    VEL_CLASS(TExprParser, TCustomDCParser)
public:
    // The most arguments one call in an expression may have.
    static constexpr int MaxArguments = 100;

    explicit TExprParser(TDelphiRunner *Runner);

    // Reads one expression from the text set with SetLinePtr; anything after it
    // but blanks and comments is "Unexpected symbol : " with the first token.
    Variant EvaluateOne();

private:
    struct TLook {
        qint32 Kind = tokNone;
        QString Text;
        qint32 ResWordID = -1;
    };

    // The two tokens after the current position; the position is left alone.
    void FillLookAhead();
    bool LookChar(int n, char16_t c);
    bool LookWord(int n, const char *Word);
    bool IsWord(const char *Word) const;
    void Take(int n);

    // One operator of a left-associative level: a character or a reserved word.
    struct TOperator {
        char16_t Char;
        const char *Word;
        TVarOp Op;
    };
    Variant BinaryLevel(std::initializer_list<TOperator> Operators, Variant (TExprParser::*Operand)());
    Variant Expression();
    Variant Simple();
    Variant Term();
    Variant Factor();
    Variant StringValue() const;
    Variant Identifier(const QString &Name);
    bool ScriptIdentifier(const QString &Name, Variant &Value);
    Variant NamedObject(const QString &Name);
    Variant MemberAccess(const Variant &Value);
    // Arguments in call order when '(' follows; none otherwise.
    std::vector<Variant> Arguments();
    void ExpectClose();

    TDelphiRunner *FRunner;
    TLook FLook[2];
    int FNesting = 0;  // open Factor levels, bounded like the compiler's
};

// The one-function script whose result is the expression Text.
QString Evaluate(const QString &Text);

} // namespace vel
