#pragma once
// The compiler of the Pascal-like script language: one pass over the text,
// emitting p-code while it parses. After Compile it stays the module's symbol
// table (identifiers, named constants, instructions) for its runner.
#include "engine/pcode/CompilerHost.h"
#include "engine/pcode/ConstList.h"
#include "engine/pcode/IDLabelList.h"
#include "engine/pcode/IdentList.h"
#include "engine/pcode/ProgItem.h"
#include <QIODevice>
#include <QPoint>
#include <QStringList>
#include <memory>
#include <vector>

namespace vel {

class TDCIncludeParser;

// Token codes of the compiler (reserved words are their word numbers 0..104).
inline constexpr qint32 tcIdent = 1280;
inline constexpr qint32 tcString = 1281;
inline constexpr qint32 tcInteger = 1282;
inline constexpr qint32 tcFloat = 1283;
inline constexpr qint32 tcEOF = 1284;
inline constexpr qint32 tcChar = 1024;  // + the character's code

// Limits of one array literal and one call by name.
inline constexpr int MaxArrayLiteralElements = 200;
inline constexpr int MaxCallArguments = 100;
// How deeply statements, expressions and routines may nest: a compile error
// ("Expression too complex") at the position past it, never the native stack.
inline constexpr int MaxNestingDepth = 256;
extern const QString SExpressionTooComplex;

class THalCompiler {
public:
    // With Output, a tokenizer is made over Source; without, the compiler only
    // holds state (LoadState).
    THalCompiler(const QString &source, ICompilerHost *host, QIODevice *output);
    ~THalCompiler();
    THalCompiler(const THalCompiler &) = delete;
    THalCompiler &operator=(const THalCompiler &) = delete;

    // Compiles the module and writes the p-code image to Output. Raises on the
    // first error; the compiler is not usable afterwards.
    void Compile();

    // The compiler state stream (format version 3; version 2 is read too).
    void SaveState(QIODevice &stream) const;
    static std::unique_ptr<THalCompiler> LoadState(QIODevice &stream, ICompilerHost *host);

    // Scoped lookup from the current scope prefix.
    bool FindIdent(const QString &name, TIdentListItem *&descriptor);
    // Where the tokenizer stands, as its errors name it: (column, line), both 1-based.
    QPoint TokenizerPoint() const;

    const TIdentList &Idents() const { return FIdents; }
    const TDeclConstList &DeclConsts() const { return FDeclConsts; }
    const TConstList &Consts() const { return FConsts; }
    const TProgList &Code() const { return FCode; }
    // Where each statement's instructions lie (after Compile).
    const TStatementList &Statements() const { return FStatements; }
    const TIDLabelList &Labels() const { return FLabels; }
    const QStringList &Strings() const { return FStrings; }
    qint32 GlobalCount() const { return FGlobalCount; }
    qint32 InitIndex() const { return FInitIndex; }
    qint32 SlotCounter() const { return FSlot; }
    void SetScopePrefix(const QString &prefix) { FPrefix = prefix; }

    // Writes the p-code image of the compiled module.
    void WriteImage(QIODevice &output) const;

private:
    struct Tok {
        qint32 Code = tcEOF;
        QString Text;      // at most 255 characters
        QString Str;       // decoded value of a string literal
        qint32 IntValue = 0;
        long double FloatValue = 0;
        qint32 Line = 0, Column = 0;
    };
    struct Operand {
        bool IsConst = false;
        Variant Value;
        qint32 Slot = 0;
    };
    struct PendingArray {
        qint32 Address;
        std::vector<qint32> Bounds;
    };
    enum class Mode { Slot, Const };

    // tokens
    Tok ReadToken();
    const Tok &Look();
    const Tok &Look2();
    Tok Take();
    bool LookChar(char c) { return Look().Code == tcChar + c; }
    bool LookWord(qint32 id) { return Look().Code == id; }
    bool LookIdent() { return Look().Code == tcIdent; }
    void ExpectChar(char c, const QString &symbol);
    void ExpectWord(qint32 id, const QString &symbol);
    QString ExpectIdent(const QString &symbol);
    static bool IsWordCode(qint32 code) { return code >= 0 && code < 105; }

    // errors
    [[noreturn]] void Fail(const QString &message);
    [[noreturn]] void FailFmt(const QString &format, std::initializer_list<TVarRec> args);
    [[noreturn]] void SymbolExpected(const QString &symbol);
    [[noreturn]] void Expected(const QString &what);  // "ожидается %s, но обнаружено %s " with the look-ahead
    [[noreturn]] void TokenizerError(const QString &message);

    // emitting
    qint32 Emit(qint32 op, qint32 a = 0, qint32 b = 0);
    qint32 EmitJump(qint32 op, qint32 label);           // ocGoto/ocInternalGoto/occall to a label
    qint32 EmitCond(qint32 op, qint32 slot, qint32 label);  // ocIF/ocTrueCheck/ocFalseCheck
    void PlaceLabel(qint32 label) { FLabels.SetLabel(label, qint32(FCode.size())); }
    void PackBegin() { FPack = 0; }
    void PackWord(qint32 word);
    qint32 FreshSlot() { return FSlot++; }
    qint32 Size() const { return qint32(FCode.size()); }
    qint32 AddString(const QString &s);

    // declarations
    void Module();
    void Declarations();
    bool NextSectionEntry();
    void ConstSection();
    void VarSection();
    void TypeSection();
    void LabelSection();
    void UsesSection();
    void VarGroup(bool declare);
    std::vector<qint32> ArrayBounds();
    void DeclareVar(const QString &name, const std::vector<qint32> *bounds);
    int RoutineHeader(bool isFunction, bool &isNew);
    void ParamList(TIdentListItem *routine, const QString &scope, bool isNew);
    void Routine(bool isFunction);
    void RoutineBody(int index);
    void EmitCreateArray(const PendingArray &a);
    bool FindIdentAt(const QString &prefix, const QString &name, int &index);

    // statements
    void StatementList(std::initializer_list<qint32> ends);
    void Statement();
    void StatementOfKind();
    void Compound();
    void IdentStatement();
    void VariableStatement(TIdentListItem *v);
    void Assignment(TIdentListItem *v);
    void IfStatement();
    void WhileStatement();
    void RepeatStatement();
    void ForStatement();
    void CaseStatement();
    void WithStatement();
    void TryStatement();
    void RaiseStatement();
    void GotoStatement();
    void LoopJump(bool isBreak);
    void OutStatement();
    bool BuiltinStatement(const QString &name);
    TIdentListItem *DeclaredVariable(const QString &name);

    // expressions
    Operand Expression(Mode mode);
    Variant ConstExpression();
    Operand Simple();
    Operand Term();
    Operand OperatorLevel(bool additive);
    Operand Factor();
    Operand IdentFactor();
    Operand Binary(qint32 op, Operand l, Operand r, qint32 rStart);
    Operand Shortcut(qint32 op, Operand l, bool isOr);
    qint32 Load(const Operand &o);
    Operand ToSlot(const Operand &o) { return o.IsConst ? Operand{false, {}, Load(o)} : o; }
    Operand ArrayLiteral();
    std::vector<qint32> ExpressionList(int most, const QString &tooMany);
    Operand MathFunction(qint32 op);
    Operand Postfix(Operand v);
    std::vector<qint32> IndexList();
    Operand CallByName(bool firstIsMember);
    Operand CallRoutine(int index);
    Operand CallValue(qint32 v);
    void PushDefaults(const TIdentListItem &r, int from);

    // after the module
    void ResolveLabels();
    void OptimiseJumps();
    void CheckLabels();

    ICompilerHost *FHost;
    std::unique_ptr<TPlainCompilerHost> FOwnHost;
    QString FSource;
    QIODevice *FOutput;
    std::unique_ptr<TDCIncludeParser> FParser;

    qint32 FSlot = 0;
    int FNesting = 0;  // open Statement, Factor and Routine levels
    // Counts one level of nesting for its scope; past MaxNestingDepth the compile fails.
    struct NestingGuard {
        explicit NestingGuard(THalCompiler &c);
        ~NestingGuard() { --C.FNesting; }
        THalCompiler &C;
    };
    qint32 FGlobalCount = 0;
    qint32 FInitIndex = 0;
    QString FPrefix;
    bool FGlobal = true;
    TIdentList FIdents{false};
    TIdentList FLabelNames{true};
    TIDLabelList FLabels;
    TConstList FConsts;
    TProgList FCode;
    TStatementList FStatements;
    TDeclConstList FDeclConsts;
    QStringList FStrings;
    Tok FCur, FNext;
    bool FHaveNext = false;
    bool FCaseLabel = false;
    bool FPlainVar = false;
    int FPack = 0;
    std::vector<std::pair<qint32, int>> FFixups;  // instruction, operand (1 or 2) holding a label
    std::vector<qint32> FJumps;
    std::vector<PendingArray> FPendingArrays;
    QStringList FTypeScopes;
};

} // namespace vel
