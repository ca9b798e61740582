#pragma once
// The compiled form: one opcode table, instructions of fixed size, procedures
// with their local slots, classes with their members. Made by the compiler,
// run by the interpreter (VbsRuntime).
#include "platform/variant/Variant.h"
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace vel::vbs {

// The key names are compared by (VBScript names ignore case). Names are short and nearly
// always ASCII: those are lowered here without the general case tables, and one already
// in lower case is shared rather than copied.
inline QString NameKey(const QString &name)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(name.constData());
    const qsizetype n = name.size();
    qsizetype upper = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            return name.toLower();
        if (upper < 0 && p[i] >= u'A' && p[i] <= u'Z')
            upper = i;
    }
    if (upper < 0)
        return name;
    QString k = name;
    char16_t *q = reinterpret_cast<char16_t *>(k.data());
    for (qsizetype i = upper; i < n; ++i)
        if (q[i] >= u'A' && q[i] <= u'Z')
            q[i] = char16_t(q[i] + 32);
    return k;
}

// Variable references in instruction operands (For, For Each, ReDim, Erase).
enum TRefKind : int32_t { rkLocal = 0, rkGlobal = 1, rkField = 2 };
inline constexpr int32_t MakeRef(TRefKind k, int32_t index) { return int32_t(uint32_t(k) << 28 | uint32_t(index)); }
inline constexpr TRefKind RefKind(int32_t r) { return TRefKind(uint32_t(r) >> 28); }
inline constexpr int32_t RefIndex(int32_t r) { return int32_t(uint32_t(r) & 0x0FFFFFFF); }

// The opcode table: name, then what A, B and C mean and what the stack does.
// One opcode a line, its description aligned.
// clang-format off
#define VBS_OPCODES(X) \
    X(Line,     "A line (-1: a statement boundary only), B column; checks for a stop") \
    X(Const,    "push constant A") \
    X(Pop,      "drop the top") \
    X(LdL,      "push local A") \
    X(StL,      "pop into local A (an object gives its default value)") \
    X(AppL,     "pop and append to local A in place: A = A & value") \
    X(SetL,     "pop an object into local A") \
    X(RawL,     "pop into local A as it is (hidden slots)") \
    X(RefL,     "push a reference to local A") \
    X(LdG,      "push global A") \
    X(StG,      "pop into global A") \
    X(AppG,     "pop and append to global A in place: A = A & value") \
    X(SetG,     "pop an object into global A") \
    X(RefG,     "push a reference to global A") \
    X(LdF,      "push field A of Me") \
    X(StF,      "pop into field A of Me") \
    X(SetF,     "pop an object into field A of Me") \
    X(RefF,     "push a reference to field A of Me") \
    X(LdN,      "push the value of name A (dynamic), B the procedure's fallback local or -1, C cache") \
    X(LdNT,     "push name A as the object of a member access: a named item as a reference to its own value, else as LdN") \
    X(StN,      "pop into name A, B fallback local, C cache") \
    X(SetN,     "pop an object into name A, B fallback local, C cache") \
    X(CallN,    "call or index name A with B arguments, C cache") \
    X(RefN,     "push a reference to name A's variable (made when it is new), B fallback local, C cache") \
    X(StIdxN,   "[args, value] store into element B args of name A, C: 1 for Set") \
    X(LdMe,     "push Me") \
    X(CallF,    "call procedure A with B arguments; push its result") \
    X(CallB,    "call built-in A with B arguments; push its result") \
    X(Apply,    "[callee, B args]: index an array or call an object's default member") \
    X(IdxL,     "push element of local A's array with B indexes (an object: default member)") \
    X(IdxG,     "the same for global A") \
    X(IdxF,     "the same for field A") \
    X(StIdxL,   "[B indexes, value] store into the element of local A; C: 1 for Set, 2 write-back") \
    X(StIdxG,   "the same for global A") \
    X(StIdxF,   "the same for field A") \
    X(GetM,     "[object] push member A (name constant), C cache; B: the object is lent (LdNT)") \
    X(CallM,    "[object, B args] call member A; push the result; C cache; B | ObjectLent: the object is lent") \
    X(PutM,     "[object, B args, value] assign member A; C: 1 for Set; pushes nothing") \
    X(New,      "push a new instance of class A; A < 0: of the class named -A-1, looked up when run") \
    X(Add, "arithmetic: [a, b] -> a op b") X(Sub, "") X(Mul, "") X(Div, "") X(IntDiv, "") X(Mod, "") X(Pow, "") \
    X(Concat, "") X(And, "") X(Or, "") X(Xor, "") X(Eqv, "") X(Imp, "") \
    X(Neg, "[a] -> -a") X(Not, "[a] -> Not a") \
    X(Eq, "comparison; B: 1 a is a literal, 2 b is") X(Ne, "") X(Lt, "") X(Gt, "") X(Le, "") X(Ge, "") \
    X(Is,       "[a, b] -> same object") \
    X(OpK,      "[a] -> a op constant A; B the operator (an arithmetic or comparison opcode), C literal flags") \
    X(Jmp,      "jump to A") \
    X(JmpF,     "pop; jump to A when false") \
    X(JmpT,     "pop; jump to A when true") \
    X(Loop,     "jump back to A; checks for a stop") \
    X(ForInit,  "[start, end, step]: A variable ref, B hidden slots (end, step), C exit") \
    X(ForNext,  "A variable ref, B hidden slots, C loop body") \
    X(EachInit, "[collection]: A variable ref, B hidden slots (source, position), C exit") \
    X(EachNext, "A variable ref, B hidden slots, C loop body") \
    X(OnError,  "A: 1 Resume Next, 0 GoTo 0") \
    X(DimArr,   "[B bounds] make variable ref A a fixed array") \
    X(ReDim,    "[B bounds] A variable ref, C: 1 Preserve") \
    X(Erase,    "variable ref A; B: 1 a fixed array (cleared), 0 a dynamic one (freed)") \
    X(Raise,    "raise run-time error A") \
    X(Stop,     "Stop: a break when a debugger is set, else nothing") \
    X(Ret,      "return from the procedure") \
    X(LdLK,     "fused LdL A; OpK: the operation on two integers, straight onto the stack") \
    X(LdLKJmpF, "fused LdL A; OpK (a comparison); JmpF, on two integers") \
    X(LdLKStL,  "fused LdL A; OpK (arithmetic); StL, on two integers") \
    X(LdLLStL,  "fused LdL A; LdL; Add, Sub or Mul; StL, on two integers") \
    X(LdLKStIdx, "fused LdL A; Const; StIdxL with one index and a plain constant") \
    X(LdLIdxJmpF, "fused LdL A; IdxL with one index; JmpF, on a Boolean element")
// clang-format on

enum class TOp : uint8_t {
#define VBS_ENUM(name, doc) name,
    VBS_OPCODES(VBS_ENUM)
#undef VBS_ENUM
};
const char *OpName(TOp op);

// In CallM's argument count: the object below the arguments came from LdNT. A reference
// there is to a named item's own value, which stays while the runtime lives: the call needs
// no hold of its own on the object.
inline constexpr int32_t ObjectLent = 1 << 20;

struct TInstr {
    TOp Op;
    int32_t A = 0;
    int32_t B = 0;
    int32_t C = 0;
};

// Short runs of instructions that the loop can take as one (the fused opcodes above) are
// marked on their first instruction; the rest stay in place, so a jump into the run, and
// the run itself wherever its operands are not the integers or the plain values it takes,
// execute the original instructions.
void FuseInstructions(std::vector<TInstr> &code);

struct TClassInfo;

// A resolved name or member, kept per instruction until the name space changes.
struct TCache {
    uint32_t Gen = 0;
    uint8_t Kind = 0;
    int32_t Index = -1;
    IDispatch *Disp = nullptr;
    int32_t Id = -1;
    const TClassInfo *Cls = nullptr;
    struct TFunction *Fn = nullptr;
    std::shared_ptr<void> Site;  // the host's memory of a member reached here (IVbsMemberPath)
    Variant Lent;                // the object LdNT lends a member access here; kept across resets
};

enum class TFuncKind : uint8_t { Global, Sub, Function, PropGet, PropLet, PropSet };

struct TFunction {
    int Index = -1;  // in the runtime's list
    QString Name;
    TFuncKind Kind = TFuncKind::Sub;
    TClassInfo *Class = nullptr;   // a method
    int ParamCount = 0;
    std::vector<bool> ByVal;       // per parameter
    int LocalCount = 0;            // parameters, the result, Dim'd, implicit and hidden slots
    int ResultSlot = -1;           // Function and Property Get
    bool Public = true;
    std::vector<TInstr> Code;
    int CacheCount = 0;
    std::vector<TCache> Caches;  // the interpreter's, CacheCount of them
    int Line = 0;
    int64_t SourceContext = -1;  // of the script text it came from
    QHash<QString, int> LocalSlots;  // lower-case name -> local slot, for a debugger
};

enum class TMemberKind : uint8_t { Field, Method, Property };

struct TClassMember {
    QString Name;
    TMemberKind Kind = TMemberKind::Field;
    bool Public = true;
    int Field = -1;                // Field
    TFunction *Method = nullptr;   // Sub or Function
    TFunction *Get = nullptr, *Let = nullptr, *Set = nullptr;  // Property
};

struct TClassInfo {
    QString Name;
    std::vector<TClassMember> Members;
    QHash<QString, int> MemberIndex;  // lower-case name -> member
    std::vector<QString> FieldNames;
    std::vector<std::vector<int32_t>> FieldBounds;  // fixed array fields: upper bounds
    int DefaultMember = -1;
    TFunction *Initialize = nullptr;
    TFunction *Terminate = nullptr;
    int FindMember(const QString &name) const { return MemberIndex.value(NameKey(name), -1); }
};

} // namespace vel::vbs
