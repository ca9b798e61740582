#pragma once
// The parsed form of a script: expressions, statements, procedures and classes.
// Lives only between the parser and the compiler.
#include "platform/variant/Variant.h"
#include <QString>
#include <memory>
#include <vector>

namespace vel::vbs {

enum class TBinOp : uint8_t {
    Imp, Eqv, Xor, Or, And, Eq, Ne, Lt, Gt, Le, Ge, Is, Concat, Add, Sub, Mod, IntDiv, Mul, Div, Pow
};
enum class TUnOp : uint8_t { Neg, Not, Plus };

struct TFunction;
struct TClassInfo;
struct TExpr;
using TExprP = std::unique_ptr<TExpr>;

enum class TExprKind : uint8_t {
    Literal,   // Value
    Name,      // Name
    Member,    // Object.Name (Object null inside With: the With object)
    Call,      // Object(Args) — a call, an index or both, settled when compiled
    Me,
    New,       // New Name
    Unary,     // Op Object
    Binary,    // Left (Object) Op Right
    Missing,   // an argument left out: f(1, , 3)
};

struct TExpr {
    TExprKind Kind;
    int Line = 0;
    int Column = 0;
    Variant Value;
    QString Name;
    TExprP Object;
    TExprP Right;
    std::vector<TExprP> Args;
    uint8_t Op = 0;
    bool Parens = false;  // Call written with parentheses
    // Name, Call: 1 when written in parentheses (passed by value)
};

struct TStmt;
using TStmtP = std::unique_ptr<TStmt>;
using TBlock = std::vector<TStmtP>;

enum class TStmtKind : uint8_t {
    Assign,
    Set,
    Call,
    If,
    Select,
    For,
    ForEach,
    Do,
    Exit,
    Dim,
    ReDim,
    Erase,
    Const,
    OnError,
    With,
};

enum class TExitKind : uint8_t { Do, For, Sub, Function, Property };

struct TDimVar {
    QString Name;
    int Line = 0, Column = 0;
    bool IsArray = false;        // Name() or Name(bounds)
    std::vector<TExprP> Bounds;  // upper bounds; empty for a dynamic array
};

struct TCaseClause {
    std::vector<TExprP> Values;  // empty: Case Else
    TBlock Body;
};

struct TStmt {
    TStmtKind Kind;
    int Line = 0;
    int Column = 0;
    TExprP Target;   // Assign, Set, Call, For/ForEach variable, ReDim target name
    TExprP Value;    // Assign/Set value, Select test, For start, ForEach collection, Do/With condition/object
    TExprP Limit;    // For end
    TExprP Step;     // For step (may be null)
    std::vector<TExprP> Conds;  // If and ElseIf conditions
    std::vector<TBlock> Blocks; // their blocks, then the Else block when there is one
    TBlock Body;     // loops and With
    std::vector<TCaseClause> Cases;
    std::vector<TDimVar> Vars;  // Dim, ReDim, Erase (names), Const (name with Value in Bounds[0])
    bool Flag = false;          // Do: condition tested first; ReDim: Preserve; OnError: Resume Next
    bool Until = false;         // Do ... Until
    TExitKind Exit = TExitKind::Do;
};

enum class TProcKind : uint8_t { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct TParam {
    QString Name;
    bool ByVal = false;
    bool IsArray = false;
};

struct TProcDecl {
    TProcKind Kind = TProcKind::Sub;
    QString Name;
    int Line = 0, Column = 0;
    bool Public = true;
    bool Default = false;
    std::vector<TParam> Params;
    TBlock Body;
    TFunction *Fn_ = nullptr;  // set by the compiler
};

struct TClassDecl {
    QString Name;
    int Line = 0, Column = 0;
    std::vector<std::pair<TDimVar, bool>> Fields;  // the variable, public
    std::vector<TProcDecl> Procs;
    TClassInfo *Info_ = nullptr;  // set by the compiler
};

struct TScript {
    bool OptionExplicit = false;
    TBlock Body;  // the global code, Dim and Const included
    std::vector<TProcDecl> Procs;
    std::vector<TClassDecl> Classes;
    std::vector<bool> ProcPublic;  // unused by the compiler; kept for the host's listing
};

} // namespace vel::vbs
