// The compiler: names resolved to slots, statements and expressions to instructions, loops'
// exits, classes and procedures added to the runtime's name space.
#include "platform/vbscript/VbsCompiler.h"
#include "platform/vbscript/VbsOps.h"
#include "platform/vbscript/VbsParser.h"
#include <QSet>
#include <algorithm>

namespace vel::vbs {

namespace {

QString Key(const QString &s) { return NameKey(s); }

// Throws a numbered error with its place in the source. Being noreturn, it can end a switch case
// that has no break or return after it.
[[noreturn]] void FailAt(int32_t number, int line, int col)
{
    EVbsError e(number);
    e.Line = line;
    e.Column = col;
    throw e;
}

// Where Resolve found a name, which decides the instruction emitted for it. MeMember is a method
// or property of the class being compiled; Dynamic means no table had the name and the lookup is
// left to run time.
enum class TNameKind { Local, Global, Field, Const, Function, Builtin, MeMember, Dynamic };

// Which field counts depends on Kind: Value for Const, Fn for Function, Index for the others.
// Index is then a local slot, a global, a field, a class member, a built-in or, for Dynamic, the
// name's entry from R.AddName.
struct TResolved {
    TNameKind Kind = TNameKind::Dynamic;
    int Index = -1;
    Variant Value;
    TFunction *Fn = nullptr;
};

// An open loop. Exits holds the positions of the Jmp instructions that Exit statements emitted
// before the loop's end was known; they are patched when the loop closes.
struct TLoopLabel {
    bool IsFor;
    std::vector<size_t> Exits;
};

// What one compilation adds to the runtime, so that a failure can take it back.
struct TAdded {
    size_t Functions = 0, Classes = 0, Globals = 0, Constants = 0;
    // Keys as NameKey makes them, noted as they enter the runtime's tables, so Rollback can remove
    // exactly these.
    std::vector<QString> FunctionKeys, ClassKeys, ConstKeys;
};

// Walks the syntax tree once to declare names and once to emit code. Instructions go straight into
// the TFunction of the innermost scope, and names, constants and functions straight into the
// runtime, which is why a failed compilation needs Rollback. An instance serves one compilation.
class TCompiler {
public:
    TCompiler(TVbsRuntime &r, bool optionExplicit) : R(r), OptionExplicit(optionExplicit) {}

    // Declares everything first and compiles bodies afterwards, so a procedure can call one
    // written below it or create a class declared later. The statements outside procedures become
    // one nameless function, returned to the caller to run.
    TFunction *Script(TScript &s)
    {
        // hoisting: global variables, procedures and classes are known before any code
        for (TClassDecl &c : s.Classes)
            DeclareClass(c);
        for (TProcDecl &p : s.Procs)
            DeclareProc(p, nullptr);
        // Comes after the procedures are declared: a Dim with the name of a procedure of this same
        // script is found through Added.FunctionKeys and refused.
        DeclareGlobals(s.Body);
        // the script's constants too: its procedures may read them before their statement runs
        BeginScope(nullptr, nullptr, true);
        // This scope has no function, so nothing may be emitted in it. The Const statements are
        // compiled again with the main body, in a new scope with an empty Consts table, so the
        // second pass does not report them as redefined.
        DeclareConsts(s.Body);
        EndScope();
        for (TClassDecl &c : s.Classes)
            CompileClass(c);
        for (TProcDecl &p : s.Procs)
            CompileProc(p, nullptr, p.Fn_);
        TFunction *main = NewFunction(QString(), TFuncKind::Global);
        BeginScope(main, nullptr, true);
        Block(s.Body);
        Emit(TOp::Ret);
        EndScope();
        return main;
    }

    TFunction *Expression(TExpr &e)
    {
        // The value is delivered through the result slot, as a Function's is. RawL stores it
        // unchanged, so an object result stays an object instead of giving its default value.
        TFunction *fn = NewFunction(QString(), TFuncKind::Function);
        BeginScope(fn, nullptr, true);
        fn->ResultSlot = NewSlot();
        Expr(e);
        Emit(TOp::RawL, fn->ResultSlot);
        Emit(TOp::Ret);
        EndScope();
        return fn;
    }

    // Text run in a procedure's scope: its variables come in as ByRef parameters, its
    // class's members through Me; procedures and classes the text declares are global.
    TFunction *InScope(TScript *script, TExpr *expr, const std::vector<QString> &names, TFunction *self)
    {
        // The class of the procedure the text runs in, if it is a method; passing it to BeginScope
        // below is what lets bare member names in the text resolve.
        TClassInfo *cls = self->Class;
        if (script) {
            for (TClassDecl &c : script->Classes)
                DeclareClass(c);
            for (TProcDecl &p : script->Procs)
                DeclareProc(p, nullptr);
            for (TClassDecl &c : script->Classes)
                CompileClass(c);
            for (TProcDecl &p : script->Procs)
                CompileProc(p, nullptr, p.Fn_);
        }
        TFunction *fn = NewFunction(QString(), script ? TFuncKind::Sub : TFuncKind::Function);
        BeginScope(fn, cls, false);
        // These are the first slots taken in the new function, so names[i] gets slot i, matching
        // parameter i. The caller must pass the variables in the same order.
        for (const QString &n : names) {
            const int slot = NewSlot();
            S().Locals.insert(Key(n), slot);
            fn->ByVal.push_back(false);
            // Inside a function its own name is both the result variable and, with arguments, a
            // recursive call. Remembering the slot and the function lets Call tell F(2) from
            // indexing a variable called F.
            if (self->ResultSlot >= 0 && Key(n) == Key(self->Name)) {
                S().Self = self;
                S().SelfSlot = slot;
            }
        }
        fn->ParamCount = int(names.size());
        if (expr) {
            fn->ResultSlot = NewSlot();
            Expr(*expr);
            Emit(TOp::RawL, fn->ResultSlot);
        } else {
            // The text's own Dims get slots after the parameters. One that repeats a passed-in
            // name is refused as a redefinition.
            DeclareLocals(script->Body);
            Block(script->Body);
        }
        Emit(TOp::Ret);
        EndScope();
        return fn;
    }

    TVbsRuntime &R;
    bool OptionExplicit;

private:
    // State of one body being compiled. Locals and Consts are keyed by lower-case name; Fn is null
    // only in the pass that collects the script's constants.
    struct TScope {
        TFunction *Fn = nullptr;
        TClassInfo *Cls = nullptr;
        bool Global = false;
        QHash<QString, int> Locals;
        QHash<QString, Variant> Consts;
        // Hidden slots of the open With blocks, innermost last.
        std::vector<int> WithSlots;
        std::vector<TLoopLabel> Loops;
        // Jmp instructions of Exit Sub, Exit Function and the like, pointed at the final Ret when
        // the body is done.
        std::vector<size_t> ProcExits;
        int Depth = 0;
        // text run in a procedure's scope: the procedure's result variable, a call when given arguments
        TFunction *Self = nullptr;
        int SelfSlot = -1;
    };

    // ---- declarations ----
    TFunction *NewFunction(const QString &name, TFuncKind kind)
    {
        auto fn = std::make_unique<TFunction>();
        // The index is the position in R.Functions and is what CallF carries, so entries must not
        // be moved or erased. The list holds unique_ptrs, so the returned pointer stays valid
        // while the list grows.
        fn->Index = int(R.Functions.size());
        fn->Name = name;
        fn->Kind = kind;
        TFunction *p = fn.get();
        R.Functions.push_back(std::move(fn));
        return p;
    }

    static TFuncKind KindOf(TProcKind k)
    {
        switch (k) {
        case TProcKind::Sub: return TFuncKind::Sub;
        case TProcKind::Function: return TFuncKind::Function;
        case TProcKind::PropertyGet: return TFuncKind::PropGet;
        case TProcKind::PropertyLet: return TFuncKind::PropLet;
        default: return TFuncKind::PropSet;
        }
    }

    // Makes the function with its signature but no code, and leaves it in p.Fn_ for CompileProc.
    // The signature has to be complete before any body is compiled, because Call and Args read
    // ParamCount and ByVal.
    void DeclareProc(TProcDecl &p, TClassInfo *cls)
    {
        TFunction *fn = NewFunction(p.Name, KindOf(p.Kind));
        fn->Class = cls;
        fn->Public = p.Public;
        fn->ParamCount = int(p.Params.size());
        fn->Line = p.Line;
        for (const TParam &a : p.Params)
            fn->ByVal.push_back(a.ByVal);
        p.Fn_ = fn;
        // Methods are reached through their class's member table and stay out of the global one.
        if (cls)
            return;
        const QString k = Key(p.Name);
        // A procedure may take the place of a variable of an earlier script.
        R.GlobalFunctions.insert(k, fn);
        Added.FunctionKeys.push_back(k);
        if (!R.GlobalFunctionOrder.empty() && std::find(R.GlobalFunctionOrder.begin(), R.GlobalFunctionOrder.end(), p.Name) != R.GlobalFunctionOrder.end())
            return;
        R.GlobalFunctionOrder.push_back(p.Name);
    }

    // Searches nested blocks as well, since a Dim inside an If or a loop at script level still
    // declares a variable of the whole script.
    void DeclareGlobals(const TBlock &b)
    {
        for (const TStmtP &s : b) {
            if (s->Kind == TStmtKind::Dim) {
                for (const TDimVar &v : s->Vars) {
                    const QString k = Key(v.Name);
                    // Only clashes within this script count. A variable or procedure of the same
                    // name from an earlier script does not stop the Dim.
                    if (GlobalsDeclaredHere.contains(k) || (R.GlobalFunctions.contains(k) && FunctionsHere(k)))
                        FailAt(vbeNameRedefined, v.Line, v.Column);
                    GlobalsDeclaredHere.insert(k);
                    const int index = R.AddGlobal(v.Name);
                    // Dim a(5) is recorded as fixed; Dim a() has no bounds and stays dynamic. The
                    // record lives in the runtime, so IsFixedArray also answers for arrays of
                    // earlier scripts.
                    if (v.IsArray && !v.Bounds.empty())
                        R.FixedGlobals.insert(index);
                }
            }
            for (const TBlock &inner : s->Blocks)
                DeclareGlobals(inner);
            DeclareGlobals(s->Body);
            for (const TCaseClause &c : s->Cases)
                DeclareGlobals(c.Body);
        }
    }

    // Goes in source order, so Const B = A works when A was declared above it, and fails when A
    // comes later.
    void DeclareConsts(const TBlock &b)
    {
        for (const TStmtP &s : b) {
            if (s->Kind == TStmtKind::Const)
                Const(*s);
            for (const TBlock &inner : s->Blocks)
                DeclareConsts(inner);
            DeclareConsts(s->Body);
            for (const TCaseClause &c : s->Cases)
                DeclareConsts(c.Body);
        }
    }

    bool FunctionsHere(const QString &k) const
    {
        return std::find(Added.FunctionKeys.begin(), Added.FunctionKeys.end(), k) != Added.FunctionKeys.end();
    }

    void DeclareClass(TClassDecl &c)
    {
        const QString k = Key(c.Name);
        auto cls = std::make_unique<TClassInfo>();
        cls->Name = c.Name;
        TClassInfo *ci = cls.get();
        R.Classes.push_back(std::move(cls));
        // The class is registered before its members are looked at. Its key goes into Added at
        // once, so an error further down can still be rolled back.
        R.ClassIndex.insert(k, ci);
        Added.ClassKeys.push_back(k);
        c.Info_ = ci;
        for (auto &[v, pub] : c.Fields) {
            if (ci->MemberIndex.contains(Key(v.Name)))
                FailAt(vbeNameRedefined, v.Line, v.Column);
            TClassMember m;
            m.Name = v.Name;
            m.Kind = TMemberKind::Field;
            m.Public = pub;
            m.Field = int(ci->FieldNames.size());
            ci->FieldNames.push_back(v.Name);
            std::vector<int32_t> bounds;
            if (v.IsArray) {
                for (const TExprP &b : v.Bounds) {
                    Variant bv;
                    // No scope is open while classes are declared, so the null scope restricts
                    // bounds to literals and signs on them; a constant's name is refused here.
                    if (!ConstValue(*b, bv, nullptr))
                        FailAt(vbeExpInteger, b->Line, b->Column);
                    bounds.push_back(ToLong(bv));
                }
                // Keeps three cases apart for IsFixedArray: an empty list is a plain field, {-1}
                // is a dynamic array written with empty parentheses, and {5} is a fixed array with
                // upper bound 5.
                if (bounds.empty())
                    bounds.push_back(-1);
            }
            ci->FieldBounds.push_back(bounds);
            ci->MemberIndex.insert(Key(v.Name), int(ci->Members.size()));
            ci->Members.push_back(m);
        }
        for (TProcDecl &p : c.Procs) {
            DeclareProc(p, ci);
            TFunction *fn = p.Fn_;
            const QString mk = Key(p.Name);
            // The two class events are noted in the class and also stay ordinary members below.
            // They are called without arguments, so declaring parameters is an error.
            if (mk == QLatin1String("class_initialize") || mk == QLatin1String("class_terminate")) {
                if (!p.Params.empty())
                    FailAt(vbeClassEventArgs, p.Line, p.Column);
                (mk == QLatin1String("class_initialize") ? ci->Initialize : ci->Terminate) = fn;
            }
            // The Get, Let and Set of one property arrive as separate procedures and share a
            // single member: the first one creates it, the others find it here by key.
            int idx = ci->MemberIndex.value(mk, -1);
            const bool isProp = p.Kind == TProcKind::PropertyGet || p.Kind == TProcKind::PropertyLet || p.Kind == TProcKind::PropertySet;
            if (idx < 0) {
                TClassMember m;
                m.Name = p.Name;
                m.Kind = isProp ? TMemberKind::Property : TMemberKind::Method;
                m.Public = p.Public;
                idx = int(ci->Members.size());
                ci->MemberIndex.insert(mk, idx);
                ci->Members.push_back(m);
            }
            // Taken only after the push_back above, which may move the vector's storage.
            TClassMember &m = ci->Members[idx];
            // An accessor can join only a member that is already a property, and a Sub or Function
            // cannot join a property.
            if ((m.Kind == TMemberKind::Property) != isProp)
                FailAt(vbeNameRedefined, p.Line, p.Column);
            TFunction **slot = !isProp ? &m.Method
                             : p.Kind == TProcKind::PropertyGet ? &m.Get
                             : p.Kind == TProcKind::PropertyLet ? &m.Let : &m.Set;
            // Each accessor may be given once: a second Property Get of the same name ends here,
            // while a Let beside a Get goes into its own pointer.
            if (*slot)
                FailAt(vbeNameRedefined, p.Line, p.Column);
            *slot = fn;
            // One public accessor makes the whole member public, so a property with a public Get
            // and a private Let is marked Public.
            if (p.Public)
                m.Public = true;
            if (p.Default) {
                // The same member may be marked twice, for instance on its Get and its Let; a
                // second, different default member is an error.
                if (ci->DefaultMember >= 0 && ci->DefaultMember != idx)
                    FailAt(vbeMultipleDefault, p.Line, p.Column);
                ci->DefaultMember = idx;
            }
        }
    }

    void CompileClass(TClassDecl &c)
    {
        for (TProcDecl &p : c.Procs)
            CompileProc(p, c.Info_, p.Fn_);
    }

    // Slots are handed out in a fixed order: parameters, result, Dims, then hidden ones as
    // statements need them. For Function Add(a, b) with Dim t, a is 0, b is 1, Add is 2 and t is
    // 3. Arguments are matched to parameters by position, so the parameters must come first.
    void CompileProc(TProcDecl &p, TClassInfo *cls, TFunction *fn)
    {
        BeginScope(fn, cls, false);
        for (const TParam &a : p.Params) {
            if (S().Locals.contains(Key(a.Name)))
                FailAt(vbeNameRedefined, p.Line, p.Column);
            S().Locals.insert(Key(a.Name), NewSlot());
        }
        if (fn->Kind == TFuncKind::Function || fn->Kind == TFuncKind::PropGet) {
            fn->ResultSlot = NewSlot();
            // The result slot is entered under the procedure's name, so Add = 5 in the body is an
            // ordinary store to a local.
            S().Locals.insert(Key(p.Name), fn->ResultSlot);
        }
        DeclareLocals(p.Body);
        Block(p.Body);
        // Done just before the last Ret is emitted, so Exit Sub lands on that Ret.
        for (size_t j : S().ProcExits)
            Patch(j);
        Emit(TOp::Ret);
        EndScope();
    }

    // Gives the whole procedure's Dims their slots before any statement is compiled, including
    // those in nested blocks, so a use above its Dim already resolves to the local.
    void DeclareLocals(const TBlock &b)
    {
        for (const TStmtP &s : b) {
            if (s->Kind == TStmtKind::Dim) {
                for (const TDimVar &v : s->Vars) {
                    const QString k = Key(v.Name);
                    // A Dim of the function's own name is accepted and keeps using the result
                    // slot. Any other repeated name, a parameter's included, is a redefinition.
                    if (S().Locals.contains(k) && S().Fn->ResultSlot != S().Locals.value(k))
                        FailAt(vbeNameRedefined, v.Line, v.Column);
                    if (!S().Locals.contains(k))
                        S().Locals.insert(k, NewSlot());
                }
            }
            for (const TBlock &inner : s->Blocks)
                DeclareLocals(inner);
            DeclareLocals(s->Body);
            for (const TCaseClause &c : s->Cases)
                DeclareLocals(c.Body);
        }
    }

    // ---- scopes and code ----
    TScope &S() { return Scopes.back(); }
    // Pushing can move the vector, so a reference obtained from S() must not be kept across this
    // call.
    void BeginScope(TFunction *fn, TClassInfo *cls, bool global)
    {
        TScope s;
        s.Fn = fn;
        s.Cls = cls;
        s.Global = global;
        Scopes.push_back(std::move(s));
    }
    void EndScope()
    {
        if (S().Fn && !S().Global)
            S().Fn->LocalSlots = S().Locals;
        // Must wait until the body is finished: patching, the folding in Expr and the run patterns
        // all depend on the original instructions being in place. Jump targets stay right because
        // fusing changes opcodes and moves nothing.
        if (S().Fn && !S().Fn->Code.empty() && S().Fn->Code.back().Op == TOp::Ret)
            FuseInstructions(S().Fn->Code);
        Scopes.pop_back();
    }
    // Slots are not reused within a function, so two loops one after the other have separate
    // hidden slots. The counter ends up as the number of locals the function needs.
    int NewSlot() { return S().Fn->LocalCount++; }
    // Returns the instruction's position, not a reference, since the next Emit may move the code.
    // Callers keep it to Patch a jump later.
    size_t Emit(TOp op, int32_t a = 0, int32_t b = 0, int32_t c = 0)
    {
        S().Fn->Code.push_back(TInstr{op, a, b, c});
        return S().Fn->Code.size() - 1;
    }
    size_t Here() const { return Scopes.back().Fn->Code.size(); }
    // Points a jump at the instruction that will be emitted next; call it exactly where the target
    // begins.
    void Patch(size_t at) { S().Fn->Code[at].A = int32_t(Here()); }
    int NewCache() { return S().Fn->CacheCount++; }

    // Counts nested statements and expressions for the life of the object. The tree is walked by
    // recursion, so source nested too deeply must end in an error before the native stack runs
    // out. Each nested statement or operand adds one.
    struct TDepth {
        TDepth(TCompiler *c, int line, int col) : C(c)
        {
            if (++C->S().Depth > MaxNesting * 2)
                FailAt(vbeOutOfStack, line, col);
        }
        ~TDepth() { --C->S().Depth; }
        TCompiler *C;
    };

    // A name found in one table: its kind, and what the table holds in the field that kind uses.
    template <class Table, class Field>
    static bool FoundIn(const Table &table, const QString &key, TNameKind kind, Field TResolved::*field, TResolved &r)
    {
        const auto it = table.find(key);
        if (it == table.end())
            return false;
        r.Kind = kind;
        // The member pointer says which field receives the entry, so one function serves tables of
        // slots, values and function pointers.
        r.*field = *it;
        return true;
    }

    // Name resolution, innermost first.
    TResolved Resolve(const QString &name)
    {
        TResolved r;
        const QString k = Key(name);
        TScope &s = S();
        // A local constant or variable hides a class member, which hides global names, which hide
        // built-ins. A script that declares its own variable Left therefore gets that variable and
        // not the function.
        if (FoundIn(s.Consts, k, TNameKind::Const, &TResolved::Value, r) || FoundIn(s.Locals, k, TNameKind::Local, &TResolved::Index, r))
            return r;
        if (s.Cls) {
            const int m = s.Cls->FindMember(k);
            if (m >= 0) {
                const TClassMember &cm = s.Cls->Members[m];
                // A field is reached directly by its index. Methods and properties involve a call,
                // so they go through Me by name.
                if (cm.Kind == TMemberKind::Field) {
                    r.Kind = TNameKind::Field;
                    r.Index = cm.Field;
                } else {
                    r.Kind = TNameKind::MeMember;
                    r.Index = m;
                }
                return r;
            }
        }
        if (FoundIn(R.GlobalConsts, k, TNameKind::Const, &TResolved::Value, r) ||
            FoundIn(R.GlobalIndex, k, TNameKind::Global, &TResolved::Index, r) ||
            FoundIn(R.GlobalFunctions, k, TNameKind::Function, &TResolved::Fn, r))
            return r;
        // Reached only when neither the script nor an earlier one declared the name.
        const int b = FindBuiltin(name);
        if (b >= 0) {
            r.Kind = TNameKind::Builtin;
            r.Index = b;
            return r;
        }
        if (FindBuiltinConstant(name, r.Value)) {
            r.Kind = TNameKind::Const;
            return r;
        }
        r.Kind = TNameKind::Dynamic;
        // Not an error: the host may supply the name, or a later script may declare it. The
        // instruction carries the name and looks it up when run.
        r.Index = R.AddName(name);
        return r;
    }

    // The fallback of a dynamic name: a procedure's implicit local, -1 at global level, -2 under Option Explicit.
    int Fallback(const QString &name)
    {
        // Compile time cannot tell a misspelt name from one known at run time, so the mark -2 goes
        // into the instruction instead of an error being raised here.
        if (OptionExplicit)
            return -2;
        if (S().Global)
            return -1;
        // The prefix keeps this slot out of Resolve's sight: the name stays Dynamic, so the lookup
        // by name still comes first at run time, and the slot is used when that finds nothing. All
        // uses in the procedure share the slot.
        const QString k = QStringLiteral("\x01") + Key(name);
        auto it = S().Locals.find(k);
        if (it != S().Locals.end())
            return *it;
        const int slot = NewSlot();
        S().Locals.insert(k, slot);
        return slot;
    }

    // A variable a For loop, ReDim or Erase names: declared implicitly where the language does,
    // by ReDim (declares) under Option Explicit too.
    int32_t VarRefFor(const QString &name, int line, int col, bool declares = false)
    {
        TResolved r = Resolve(name);
        switch (r.Kind) {
        case TNameKind::Local: return MakeRef(rkLocal, r.Index);
        case TNameKind::Global: return MakeRef(rkGlobal, r.Index);
        case TNameKind::Field: return MakeRef(rkField, r.Index);
        case TNameKind::Dynamic:
            if (OptionExplicit && !declares) {
                // The error is raised when the statement runs, not when it is compiled. The fresh
                // slot only gives the caller a valid reference to go on with.
                Emit(TOp::Raise, vbeUndefinedVar);
                return MakeRef(rkLocal, NewSlot());
            }
            if (S().Global)
                return MakeRef(rkGlobal, R.AddGlobal(name));
            {
                // Entered under its plain key, so uses compiled after this point resolve to an
                // ordinary local.
                const int slot = NewSlot();
                S().Locals.insert(Key(name), slot);
                return MakeRef(rkLocal, slot);
            }
        // Constants, procedures, built-ins and class members that are not fields cannot serve as a
        // variable here.
        default:
            FailAt(vbeInvalidForVar, line, col);
        }
    }

    // ---- statements ----
    // After an error under On Error Resume Next the run goes on at the next Line, Jmp,
    // Loop, ForNext, EachNext or Ret: the ends of blocks need no instruction of their own.
    void Block(const TBlock &b)
    {
        for (const TStmtP &s : b)
            Statement(*s);
    }

    void Statement(TStmt &s)
    {
        TDepth depth(this, s.Line, s.Column);
        // Emitted for a Dim as well, although a Dim of plain variables produces nothing more.
        if (s.Kind != TStmtKind::Dim || true)
            Emit(TOp::Line, s.Line, s.Column);
        switch (s.Kind) {
        case TStmtKind::Assign: Assign(*s.Target, *s.Value, false); break;
        case TStmtKind::Set: Assign(*s.Target, *s.Value, true); break;
        case TStmtKind::Call: CallStatement(*s.Target); break;
        case TStmtKind::If: If(s); break;
        case TStmtKind::Select: Select(s); break;
        case TStmtKind::For: For(s); break;
        case TStmtKind::ForEach: ForEach(s); break;
        case TStmtKind::Do: Do(s); break;
        case TStmtKind::Exit: Exit(s); break;
        case TStmtKind::Dim: Dim(s); break;
        case TStmtKind::ReDim: ReDim(s); break;
        case TStmtKind::Erase:
            for (const TDimVar &v : s.Vars) {
                const int32_t ref = VarRefFor(v.Name, s.Line, s.Column);
                // Whether the array is fixed is settled now, as the instruction has no other way
                // to know if it should clear the elements or free the array.
                Emit(TOp::Erase, ref, IsFixedArray(ref) ? 1 : 0);
            }
            break;
        case TStmtKind::Const: Const(s); break;
        case TStmtKind::OnError: Emit(TOp::OnError, s.Flag ? 1 : 0); break;
        case TStmtKind::With: With(s); break;
        case TStmtKind::Stop: Emit(TOp::Stop); break;
        }
    }

    void CallStatement(TExpr &t)
    {
        if (t.Kind == TExprKind::Name || t.Kind == TExprKind::Member || t.Kind == TExprKind::Call || t.Kind == TExprKind::Me) {
            // The statement flag allows a built-in that yields no value and turns a bare dynamic
            // name into a call instead of a read. Something is still left on the stack, and the
            // Pop removes it.
            Expr(t, true);
            Emit(TOp::Pop);
            return;
        }
        FailAt(vbeExpStatement, t.Line, t.Column);
    }

    // x = x & a with a part that calls nothing (or x = x & "a" & "b", literals only): each part
    // appended to x where it lies (AppL, AppG), not to a copy of x that then replaces it (the
    // copy made every append copy the text). A call could change x between its read and the
    // store; a failing second part would leave x half done.
    bool AppendInPlace(TExpr &target, TExpr &value, const TResolved &r)
    {
        std::vector<TExpr *> parts;
        TExpr *e = &value;
        // Concatenation groups to the left: x & "a" & "b" is (x & "a") & "b". Walking down the
        // left side collects "b", then "a", and leaves e on x.
        for (; e->Kind == TExprKind::Binary && e->Op == uint8_t(TBinOp::Concat); e = e->Object.get())
            parts.push_back(e->Right.get());
        if (parts.empty() || e->Kind != TExprKind::Name || Key(e->Name) != Key(target.Name))
            return false;
        for (TExpr *p : parts)
            if (parts.size() == 1 ? !CallsNothing(*p) : p->Kind != TExprKind::Literal)
                return false;
        // The parts were collected last to first, so running backwards appends "a" and then "b".
        for (size_t i = parts.size(); i-- > 0;) {
            Expr(*parts[i]);
            Emit(r.Kind == TNameKind::Local ? TOp::AppL : TOp::AppG, r.Index);
        }
        return true;
    }

    // Literals, variables, constants and operators on them: nothing that could run script code
    // or a host's.
    bool CallsNothing(TExpr &e)
    {
        switch (e.Kind) {
        case TExprKind::Literal: return true;
        case TExprKind::Name: {
            // Fields and dynamic names are turned down along with functions; the assignment then
            // takes the ordinary route through a copy.
            const TNameKind k = Resolve(e.Name).Kind;
            return k == TNameKind::Local || k == TNameKind::Global || k == TNameKind::Const;
        }
        case TExprKind::Unary: return CallsNothing(*e.Object);
        // Is needs objects on both sides and is left to the ordinary route.
        case TExprKind::Binary: return e.Op != uint8_t(TBinOp::Is) && CallsNothing(*e.Object) && CallsNothing(*e.Right);
        default: return false;
        }
    }

    // Operands are pushed in the order the store instructions expect: object, indexes, value. The
    // value is therefore evaluated after the object and the indexes of the target.
    void Assign(TExpr &target, TExpr &value, bool isSet)
    {
        switch (target.Kind) {
        case TExprKind::Name: {
            TResolved r = Resolve(target.Name);
            switch (r.Kind) {
            case TNameKind::Local:
            case TNameKind::Global:
                if (!isSet && AppendInPlace(target, value, r))
                    return;
                Expr(value);
                if (r.Kind == TNameKind::Local)
                    Emit(isSet ? TOp::SetL : TOp::StL, r.Index);
                else
                    Emit(isSet ? TOp::SetG : TOp::StG, r.Index);
                return;
            case TNameKind::Field: Expr(value); Emit(isSet ? TOp::SetF : TOp::StF, r.Index); return;
            case TNameKind::MeMember:
                // PutM wants the object lowest on the stack, so Me is pushed before the value is
                // evaluated.
                Emit(TOp::LdMe);
                Expr(value);
                Emit(TOp::PutM, R.AddName(target.Name), 0, isSet ? 1 : 0);
                return;
            case TNameKind::Dynamic:
                Expr(value);
                Emit(isSet ? TOp::SetN : TOp::StN, r.Index, Fallback(target.Name), NewCache());
                return;
            // Assigning to a constant, a procedure or a built-in is refused at compile time.
            default:
                FailAt(vbeIllegalAssign, target.Line, target.Column);
            }
        }
        case TExprKind::Member:
            MemberObject(target);
            Expr(value);
            Emit(TOp::PutM, R.AddName(target.Name), 0, isSet ? 1 : 0);
            return;
        case TExprKind::Call: {
            TExpr &callee = *target.Object;
            const int argc = int(target.Args.size());
            if (callee.Kind == TExprKind::Name) {
                TResolved r = Resolve(callee.Name);
                // Has to be tested before the arguments are compiled, because Me must lie beneath
                // them. The other kinds name their array in the instruction and push no object.
                if (r.Kind == TNameKind::MeMember) {
                    Emit(TOp::LdMe);
                    Args(target.Args, nullptr);
                    Expr(value);
                    Emit(TOp::PutM, R.AddName(callee.Name), argc, isSet ? 1 : 0);
                    return;
                }
                Args(target.Args, nullptr);
                Expr(value);
                switch (r.Kind) {
                // For a(1, 2) = v with a in slot 3 the code is 1, 2, v, then StIdxL with A = 3, B
                // = 2 and C = 0; Set would make C 1.
                case TNameKind::Local: Emit(TOp::StIdxL, r.Index, argc, isSet); return;
                case TNameKind::Global: Emit(TOp::StIdxG, r.Index, argc, isSet); return;
                case TNameKind::Field: Emit(TOp::StIdxF, r.Index, argc, isSet); return;
                case TNameKind::Dynamic: Emit(TOp::StIdxN, r.Index, argc, isSet); return;
                default: FailAt(vbeIllegalAssign, target.Line, target.Column);
                }
            }
            if (callee.Kind == TExprKind::Member) {
                MemberObject(callee);
                Args(target.Args, nullptr);
                Expr(value);
                Emit(TOp::PutM, R.AddName(callee.Name), argc, isSet ? 1 : 0);
                return;
            }
            FailAt(vbeIllegalAssign, target.Line, target.Column);
        }
        default:
            FailAt(vbeIllegalAssign, target.Line, target.Column);
        }
    }

    void If(TStmt &s)
    {
        // Jumps from the end of a taken branch to the end of the whole If. The end is not known
        // until all branches are compiled.
        std::vector<size_t> ends;
        for (size_t i = 0; i < s.Conds.size(); ++i) {
            Expr(*s.Conds[i]);
            const size_t skip = Emit(TOp::JmpF);
            Block(s.Blocks[i]);
            // The last block simply runs on into what follows, so it needs no jump. In
            // If/ElseIf/Else, the first two blocks get one.
            if (i + 1 < s.Blocks.size())
                ends.push_back(Emit(TOp::Jmp));
            Patch(skip);
        }
        // One block more than there are conditions means an Else.
        if (s.Blocks.size() > s.Conds.size())
            Block(s.Blocks.back());
        for (size_t j : ends)
            Patch(j);
    }

    void Select(TStmt &s)
    {
        // The tested value is evaluated once and kept in a hidden slot, since it is compared with
        // each Case value in turn.
        const int slot = NewSlot();
        Expr(*s.Value);
        Emit(TOp::RawL, slot);
        std::vector<size_t> ends;
        for (TCaseClause &c : s.Cases) {
            // A clause without values is Case Else. It needs no test, and clauses after it could
            // not be reached, so none are compiled.
            if (c.Values.empty()) {
                Block(c.Body);
                break;
            }
            std::vector<size_t> hits;
            for (TExprP &v : c.Values) {
                Emit(TOp::LdL, slot);
                Expr(*v);
                Emit(TOp::Eq, 0, v->Kind == TExprKind::Literal ? 2 : 0);
                // For Case 1, 2 a match on 1 jumps straight to the body without testing 2. When no
                // value matches, the Jmp below leads to the next clause.
                hits.push_back(Emit(TOp::JmpT));
            }
            const size_t next = Emit(TOp::Jmp);
            for (size_t h : hits)
                Patch(h);
            Block(c.Body);
            ends.push_back(Emit(TOp::Jmp));
            Patch(next);
        }
        for (size_t j : ends)
            Patch(j);
        // Overwrites the hidden slot with Empty so an object or long text is not held until the
        // procedure returns. The end jumps land here, so a matched clause passes through it too.
        Emit(TOp::Const, R.AddConstant(Variant()));
        Emit(TOp::RawL, slot);
    }

    void For(TStmt &s)
    {
        const int32_t ref = VarRefFor(s.Target->Name, s.Target->Line, s.Target->Column);
        // Two slots in a row are needed, but the instruction names only the first: the end value
        // goes in hidden, the step in hidden + 1. Nothing may take a slot between these two calls.
        const int hidden = NewSlot();
        NewSlot();
        Expr(*s.Value);
        Expr(*s.Limit);
        if (s.Step)
            Expr(*s.Step);
        else
            Emit(TOp::Const, R.AddConstant(Variant::FromSmallint(1)));
        LoopOverSlot(s, TOp::ForInit, TOp::ForNext, ref, hidden);
    }

    // For and For Each once their start values are pushed: the init instruction, whose C is
    // where the loop ends, the body, the next instruction back to it, and Exit For to the end.
    void LoopOverSlot(TStmt &s, TOp initOp, TOp nextOp, int32_t ref, int hidden)
    {
        // Kept as a position, since compiling the body may move the code before C is filled in.
        const size_t init = Emit(initOp, ref, hidden);
        const size_t body = Here();
        S().Loops.push_back({true, {}});
        Block(s.Body);
        Emit(nextOp, ref, hidden, int32_t(body));
        // A loop that runs zero times, one that finishes and one left by Exit For all continue at
        // this same place, so the caller can put cleanup code there.
        S().Fn->Code[init].C = int32_t(Here());
        for (size_t j : S().Loops.back().Exits)
            Patch(j);
        S().Loops.pop_back();
    }

    void ForEach(TStmt &s)
    {
        const int32_t ref = VarRefFor(s.Target->Name, s.Target->Line, s.Target->Column);
        const int hidden = NewSlot();
        NewSlot();
        Expr(*s.Value);
        LoopOverSlot(s, TOp::EachInit, TOp::EachNext, ref, hidden);
        // Lets go of the collection as soon as the loop is over; an empty collection, the normal
        // end and Exit For all pass here.
        Emit(TOp::Const, R.AddConstant(Variant()));
        Emit(TOp::RawL, hidden);
    }

    void Do(TStmt &s)
    {
        // While ... Wend is marked with Exit == For: it cannot be left with Exit Do
        const bool isWhileWend = s.Exit == TExitKind::For;
        const size_t top = Here();
        size_t exitJump = SIZE_MAX;
        // The condition stands at the top, so the body may run zero times. Until leaves when it is
        // true, While when it is false.
        if (s.Value && s.Flag) {
            Expr(*s.Value);
            exitJump = Emit(s.Until ? TOp::JmpT : TOp::JmpF);
        }
        // Since While ... Wend is not registered, an Exit Do inside it looks further out and
        // leaves an enclosing Do loop, if there is one.
        if (!isWhileWend)
            S().Loops.push_back({false, {}});
        Block(s.Body);
        if (s.Value && !s.Flag) {
            // Marks a boundary before the bottom test, so that after an error in the body under On
            // Error Resume Next the run goes on with the condition and does not skip it.
            Emit(TOp::Line, -1, 0);
            Expr(*s.Value);
            exitJump = Emit(s.Until ? TOp::JmpT : TOp::JmpF);
        }
        // The test at the bottom jumps past this instruction to leave. Without any condition only
        // an exit leads out of the loop.
        Emit(TOp::Loop, int32_t(top));
        if (exitJump != SIZE_MAX)
            Patch(exitJump);
        if (!isWhileWend) {
            for (size_t j : S().Loops.back().Exits)
                Patch(j);
            S().Loops.pop_back();
        }
    }

    void Exit(TStmt &s)
    {
        if (s.Exit == TExitKind::Do || s.Exit == TExitKind::For) {
            const bool wantFor = s.Exit == TExitKind::For;
            // Looks outward for the nearest loop of the wanted kind and passes over the others:
            // Exit For inside a Do inside a For leaves both.
            for (auto it = S().Loops.rbegin(); it != S().Loops.rend(); ++it)
                if (it->IsFor == wantFor) {
                    it->Exits.push_back(Emit(TOp::Jmp));
                    return;
                }
            FailAt(vbeInvalidExit, s.Line, s.Column);
        }
        // Code outside procedures has nothing to return from.
        if (S().Global)
            FailAt(vbeInvalidExit, s.Line, s.Column);
        S().ProcExits.push_back(Emit(TOp::Jmp));
    }

    void Dim(TStmt &s)
    {
        for (TDimVar &v : s.Vars) {
            // Plain variables already got their place in DeclareLocals or DeclareGlobals; only
            // arrays need work when the statement runs.
            if (!v.IsArray)
                continue;
            const int32_t ref = VarRefFor(v.Name, v.Line, v.Column);
            for (TExprP &b : v.Bounds) {
                Variant c;
                // Bounds must be known now, but unlike a class field's they may name a constant:
                // after Const N = 3, Dim a(N) is accepted.
                if (!ConstValue(*b, c, &S()))
                    FailAt(vbeExpInteger, b->Line, b->Column);
                Emit(TOp::Const, R.AddConstant(c));
            }
            Emit(TOp::DimArr, ref, int32_t(v.Bounds.size()));
            // Script globals were recorded by DeclareGlobals already.
            if (!v.Bounds.empty() && RefKind(ref) != rkGlobal)
                FixedArrays.insert(FixedKey(ref));
        }
    }

    // Arrays Dim'd with bounds: Erase clears their elements and keeps them; any other is freed.
    // A procedure's here, the script's globals in the runtime (a later script sees them too).
    QSet<QPair<const void *, int32_t>> FixedArrays;
    // Slot numbers start at 0 in each function, so the reference alone would confuse arrays of
    // different procedures.
    QPair<const void *, int32_t> FixedKey(int32_t ref) { return {static_cast<const void *>(S().Fn), ref}; }
    bool IsFixedArray(int32_t ref)
    {
        if (RefKind(ref) == rkGlobal)
            return R.FixedGlobals.contains(RefIndex(ref));
        if (RefKind(ref) == rkField && S().Cls) {
            const std::vector<int32_t> &b = S().Cls->FieldBounds[size_t(RefIndex(ref))];
            // Reads the bounds list as DeclareClass left it: empty for a plain field, {-1} for a
            // dynamic array.
            return !b.empty() && !(b.size() == 1 && b[0] == -1);
        }
        return FixedArrays.contains(FixedKey(ref));
    }

    void ReDim(TStmt &s)
    {
        for (TDimVar &v : s.Vars) {
            const int32_t ref = VarRefFor(v.Name, v.Line, v.Column, true);
            // Raised at run time, so a script compiles and fails only if it gets as far as this
            // ReDim.
            if (IsFixedArray(ref)) {
                Emit(TOp::Raise, vbeArrayFixed);
                continue;
            }
            for (TExprP &b : v.Bounds)
                Expr(*b);
            Emit(TOp::ReDim, ref, int32_t(v.Bounds.size()), s.Flag ? 1 : 0);
        }
    }

    void Const(TStmt &s)
    {
        for (TDimVar &v : s.Vars) {
            Variant c;
            // A constant's value expression is carried in Bounds[0], the list a Dim uses for array
            // bounds.
            if (!ConstValue(*v.Bounds[0], c, &S()))
                FailAt(vbeExpLiteral, v.Bounds[0]->Line, v.Bounds[0]->Column);
            const QString k = Key(v.Name);
            // Script-level constants also go into the runtime's table, where procedures and later
            // scripts find them. A procedure's constants stay in its own scope.
            if (S().Global && Scopes.size() == 1) {
                if (S().Consts.contains(k))
                    FailAt(vbeNameRedefined, v.Line, v.Column);
                R.GlobalConsts.insert(k, c);
                Added.ConstKeys.push_back(k);
            }
            S().Consts.insert(k, c);
        }
    }

    // Literal constants, their negation and names of constants.
    bool ConstValue(TExpr &e, Variant &out, TScope *scope)
    {
        switch (e.Kind) {
        case TExprKind::Literal: out = e.Value; return true;
        case TExprKind::Unary: {
            Variant v;
            if (!ConstValue(*e.Object, v, scope))
                return false;
            // Evaluated here, so -5, which is Neg applied to the literal 5, becomes the constant
            // -5. The remaining unary operator leaves the value as it is.
            out = e.Op == uint8_t(TUnOp::Neg) ? OpNeg(v) : e.Op == uint8_t(TUnOp::Not) ? OpNot(v) : v;
            return true;
        }
        case TExprKind::Name: {
            // A null scope means literals only: Resolve needs an open scope, and there is none
            // while classes are being declared.
            if (!scope)
                return false;
            TResolved r = Resolve(e.Name);
            if (r.Kind != TNameKind::Const)
                return false;
            out = r.Value;
            return true;
        }
        default:
            return false;
        }
    }

    void With(TStmt &s)
    {
        const int slot = NewSlot();
        Expr(*s.Value);
        Emit(TOp::RawL, slot);
        // Pushed only after the object expression is compiled, so a .Name inside that expression
        // still refers to the enclosing With.
        S().WithSlots.push_back(slot);
        Block(s.Body);
        S().WithSlots.pop_back();
        // Releases the object at End With instead of at the end of the procedure.
        Emit(TOp::Const, R.AddConstant(Variant()));
        Emit(TOp::RawL, slot);
    }

    // ---- expressions ----
    // The object of a member access: the With object when written ".Name".
    // The object of a member access; true when it is lent (a name found when run: LdNT).
    bool MemberObject(TExpr &member)
    {
        if (member.Object) {
            if (TExpr &object = *member.Object; object.Kind == TExprKind::Name) {
                // Only a name left to run time can be a host's named item, so other names take the
                // ordinary route and are not lent.
                if (TResolved r = Resolve(object.Name); r.Kind == TNameKind::Dynamic) {
                    Emit(TOp::LdNT, r.Index, Fallback(object.Name), NewCache());
                    return true;
                }
            }
            Expr(*member.Object);
            return false;
        }
        if (S().WithSlots.empty())
            FailAt(505, member.Line, member.Column);
        Emit(TOp::LdL, S().WithSlots.back());
        return false;
    }

    // An array element passed by reference: its value goes in a hidden slot passed instead,
    // and the slot is stored back into the element once the call returns.
    struct TWriteBack {
        // Element points into the syntax tree, which must outlive the call being compiled. Array
        // is the resolution made when the argument was pushed, so the value returns to the same
        // variable.
        TExpr *Element;
        TResolved Array;
        int Slot;
    };
    using TWriteBacks = std::vector<TWriteBack>;

    // Arguments in call order; a plain variable goes by reference when refs is set, an
    // element of an array variable too when backs takes it.
    void Args(std::vector<TExprP> &args, const TFunction *callee, bool refs = false, TWriteBacks *backs = nullptr)
    {
        for (size_t i = 0; i < args.size(); ++i) {
            TExpr &a = *args[i];
            if (a.Kind == TExprKind::Missing) {
                // An omitted argument still takes its place on the stack, which keeps the later
                // ones in position.
                Emit(TOp::Const, R.AddConstant(Variant::EmptyParam()));
                continue;
            }
            // With a known procedure its ByVal flags decide. For a method or a dynamic name
            // nothing is known yet, so variables are offered as references.
            const bool byRef = refs && (!callee || (int(i) < callee->ParamCount && !callee->ByVal[i]));
            if (byRef && a.Kind == TExprKind::Name && a.Op == 0) {
                TResolved r = Resolve(a.Name);
                switch (r.Kind) {
                case TNameKind::Local: Emit(TOp::RefL, r.Index); continue;
                case TNameKind::Global: Emit(TOp::RefG, r.Index); continue;
                case TNameKind::Field: Emit(TOp::RefF, r.Index); continue;
                case TNameKind::Dynamic: Emit(TOp::RefN, r.Index, Fallback(a.Name), NewCache()); continue;
                // Constants, functions and the other kinds have no variable to refer to and are
                // passed by value below.
                default: break;
                }
            }
            if (byRef && backs && a.Kind == TExprKind::Call && a.Op == 0 && a.Object->Kind == TExprKind::Name &&
                !a.Args.empty()) {
                TResolved r = Resolve(a.Object->Name);
                if (r.Kind == TNameKind::Local || r.Kind == TNameKind::Global || r.Kind == TNameKind::Field) {
                    // For F(a(i)) the element is read into this slot and F receives a reference to
                    // the slot; if F sets its parameter to 7, WriteBack puts 7 into a(i).
                    const int slot = NewSlot();
                    Expr(a);
                    Emit(TOp::RawL, slot);
                    Emit(TOp::RefL, slot);
                    backs->push_back({&a, r, slot});
                    continue;
                }
            }
            Expr(a);
        }
    }

    // After the call (its result on the stack): the elements passed by reference take their
    // slots' values. An element the call made disappear is left alone.
    void WriteBack(const TWriteBacks &backs)
    {
        for (const TWriteBack &b : backs) {
            // The indexes are compiled a second time, so they are evaluated again after the call.
            // The store takes only what is pushed here, leaving the call's result beneath it on
            // top.
            Args(b.Element->Args, nullptr);
            Emit(TOp::LdL, b.Slot);
            const int argc = int(b.Element->Args.size());
            switch (b.Array.Kind) {
            case TNameKind::Local: Emit(TOp::StIdxL, b.Array.Index, argc, 2); break;
            case TNameKind::Global: Emit(TOp::StIdxG, b.Array.Index, argc, 2); break;
            default: Emit(TOp::StIdxF, b.Array.Index, argc, 2); break;
            }
        }
    }

    // Leaves one value on the stack, whatever the kind of expression. Places that emit Raise push
    // an Empty after it to keep to this.
    void Expr(TExpr &e, bool statement = false)
    {
        TDepth depth(this, e.Line, e.Column);
        switch (e.Kind) {
        case TExprKind::Literal:
            Emit(TOp::Const, R.AddConstant(e.Value));
            return;
        case TExprKind::Missing:
            FailAt(vbeExpExpression, e.Line, e.Column);
        case TExprKind::Me:
            Emit(TOp::LdMe);
            return;
        case TExprKind::New: {
            TClassInfo *ci = R.ClassIndex.value(Key(e.Name), nullptr);
            if (!ci) {
                // A class not declared yet is encoded as a negative number: name 0 becomes -1 and
                // name 3 becomes -4, so zero and above remain class indexes.
                Emit(TOp::New, -1 - R.AddName(e.Name));
                return;
            }
            int idx = 0;
            for (size_t i = 0; i < R.Classes.size(); ++i)
                if (R.Classes[i].get() == ci)
                    idx = int(i);
            Emit(TOp::New, idx);
            return;
        }
        case TExprKind::Unary:
            Expr(*e.Object);
            // A unary plus changes nothing, so no instruction is emitted for it.
            if (e.Op == uint8_t(TUnOp::Neg))
                Emit(TOp::Neg);
            else if (e.Op == uint8_t(TUnOp::Not))
                Emit(TOp::Not);
            return;
        case TExprKind::Binary: {
            Expr(*e.Object);
            Expr(*e.Right);
            // Bit 1 marks a literal on the left, bit 2 one on the right; the comparison
            // instructions read these flags.
            const int lit = (e.Object->Kind == TExprKind::Literal ? 1 : 0) | (e.Right->Kind == TExprKind::Literal ? 2 : 0);
            // Indexed by the operator's number, so the order must match TBinOp.
            static constexpr TOp ops[] = {TOp::Imp, TOp::Eqv, TOp::Xor, TOp::Or, TOp::And, TOp::Eq, TOp::Ne,
                                          TOp::Lt, TOp::Gt, TOp::Le, TOp::Ge, TOp::Is, TOp::Concat, TOp::Add,
                                          TOp::Sub, TOp::Mod, TOp::IntDiv, TOp::Mul, TOp::Div, TOp::Pow};
            const TOp op = ops[e.Op];
            std::vector<TInstr> &code = S().Fn->Code;
            // a constant right operand is folded into the operator
            if (e.Right->Kind == TExprKind::Literal && !code.empty() && code.back().Op == TOp::Const &&
                (op == TOp::Add || op == TOp::Sub || op == TOp::Mul || op == TOp::IntDiv || op == TOp::Mod ||
                 (op >= TOp::Eq && op <= TOp::Ge))) {
                // For x + 5 the Const just emitted is replaced: LdL x, then OpK with 5's constant,
                // Add and flag 2. This saves an instruction and gives FuseInstructions the shape
                // it looks for.
                const int32_t k = code.back().A;
                code.back() = TInstr{TOp::OpK, k, int32_t(op), lit};
                return;
            }
            Emit(op, 0, lit);
            return;
        }
        case TExprKind::Name:
            NameValue(e, statement);
            return;
        case TExprKind::Member: {
            const bool lent = MemberObject(e);
            Emit(TOp::GetM, R.AddName(e.Name), lent ? 1 : 0, NewCache());
            return;
        }
        case TExprKind::Call: Call(e, statement); return;
        }
    }

    void NameValue(TExpr &e, bool statement)
    {
        TResolved r = Resolve(e.Name);
        switch (r.Kind) {
        case TNameKind::Local: Emit(TOp::LdL, r.Index); return;
        case TNameKind::Global: Emit(TOp::LdG, r.Index); return;
        case TNameKind::Field: Emit(TOp::LdF, r.Index); return;
        case TNameKind::Const: Emit(TOp::Const, R.AddConstant(r.Value)); return;
        case TNameKind::Function:
            Emit(TOp::CallF, FunctionId(r.Fn), 0);
            return;
        case TNameKind::Builtin:
            // A misuse that is already visible now still fails only when the line runs, so the
            // rest of the script can be used.
            if (BuiltinAt(r.Index).MinArgs > 0 || (BuiltinAt(r.Index).NoValue && !statement)) {
                Emit(TOp::Raise, BuiltinAt(r.Index).MinArgs > 0 ? vbeWrongArgs : vbeTypeMismatch);
                Emit(TOp::Const, R.AddConstant(Variant()));
                return;
            }
            Emit(TOp::CallB, r.Index, 0);
            return;
        case TNameKind::MeMember:
            Emit(TOp::LdMe);
            Emit(TOp::GetM, R.AddName(e.Name), 0, NewCache());
            return;
        case TNameKind::Dynamic:
            // As a statement, a bare name is a call; in an expression it may just as well be a
            // variable, so LdN decides when run.
            if (statement)
                Emit(TOp::CallN, r.Index, 0, NewCache());
            else
                Emit(TOp::LdN, r.Index, Fallback(e.Name), NewCache());
            return;
        }
        (void)statement;
    }

    static int FunctionId(const TFunction *fn) { return fn->Index; }

    void Call(TExpr &e, bool statement = false)
    {
        TExpr &callee = *e.Object;
        const int argc = int(e.Args.size());
        if (callee.Kind == TExprKind::Name) {
            TResolved r = Resolve(callee.Name);
            // Without arguments the name means the result variable, so only a use with arguments
            // counts as recursion.
            if (r.Kind == TNameKind::Local && argc > 0 && (r.Index == S().Fn->ResultSlot || r.Index == S().SelfSlot)) {
                // the procedure's own name with arguments: a recursive call
                TFunction *self = r.Index == S().SelfSlot ? S().Self : S().Fn;
                TWriteBacks backs;
                // A method calls itself through Me by name, which is how other calls to members of
                // the class are made. Its parameters are not consulted here, so variables go as
                // references.
                if (self->Class) {
                    Emit(TOp::LdMe);
                    Args(e.Args, nullptr, true, &backs);
                    Emit(TOp::CallM, R.AddName(callee.Name), argc, NewCache());
                } else {
                    Args(e.Args, self, true, &backs);
                    Emit(TOp::CallF, FunctionId(self), argc);
                }
                WriteBack(backs);
                return;
            }
            switch (r.Kind) {
            case TNameKind::Local: Args(e.Args, nullptr); Emit(TOp::IdxL, r.Index, argc); return;
            case TNameKind::Global: Args(e.Args, nullptr); Emit(TOp::IdxG, r.Index, argc); return;
            case TNameKind::Field: Args(e.Args, nullptr); Emit(TOp::IdxF, r.Index, argc); return;
            case TNameKind::Function: {
                // The count is checked here once, and the mismatch becomes a run-time error at
                // this place.
                if (argc != r.Fn->ParamCount) {
                    Emit(TOp::Raise, vbeWrongArgs);
                    Emit(TOp::Const, R.AddConstant(Variant()));
                    return;
                }
                TWriteBacks backs;
                Args(e.Args, r.Fn, true, &backs);
                Emit(TOp::CallF, FunctionId(r.Fn), argc);
                WriteBack(backs);
                return;
            }
            case TNameKind::Builtin: {
                const TBuiltin &b = BuiltinAt(r.Index);
                // Built-ins take a range of argument counts. One without a value is accepted only
                // as a statement, and arguments go by value.
                if (argc < b.MinArgs || argc > b.MaxArgs || (b.NoValue && !statement)) {
                    Emit(TOp::Raise, argc < b.MinArgs || argc > b.MaxArgs ? vbeWrongArgs : vbeTypeMismatch);
                    Emit(TOp::Const, R.AddConstant(Variant()));
                    return;
                }
                Args(e.Args, nullptr);
                Emit(TOp::CallB, r.Index, argc);
                return;
            }
            case TNameKind::MeMember: {
                TWriteBacks backs;
                Emit(TOp::LdMe);
                Args(e.Args, nullptr, true, &backs);
                Emit(TOp::CallM, R.AddName(callee.Name), argc, NewCache());
                WriteBack(backs);
                return;
            }
            case TNameKind::Dynamic: {
                TWriteBacks backs;
                Args(e.Args, nullptr, true, &backs);
                Emit(TOp::CallN, r.Index, argc, NewCache());
                WriteBack(backs);
                (void)Fallback(callee.Name);
                return;
            }
            case TNameKind::Const:
                // Empty parentheses after a constant's name are harmless and give its value; with
                // arguments it is a type mismatch.
                if (argc == 0) {
                    Emit(TOp::Const, R.AddConstant(r.Value));
                    return;
                }
                Emit(TOp::Raise, vbeTypeMismatch);
                Emit(TOp::Const, R.AddConstant(Variant()));
                return;
            }
        }
        if (callee.Kind == TExprKind::Member) {
            TWriteBacks backs;
            const bool lent = MemberObject(callee);
            Args(e.Args, nullptr, true, &backs);
            // The count and the mark share one operand: two arguments on a lent object give
            // 1048576 + 2 = 1048578.
            Emit(TOp::CallM, R.AddName(callee.Name), argc | (lent ? ObjectLent : 0), NewCache());
            WriteBack(backs);
            return;
        }
        // What is left is a callee that is itself an expression, such as the second pair of
        // parentheses in f(1)(2). Its value is pushed first and Apply indexes or calls it.
        Expr(callee);
        Args(e.Args, nullptr);
        Emit(TOp::Apply, 0, argc);
    }

public:
    TAdded Added;
    QSet<QString> GlobalsDeclaredHere;

private:
    // The back is the current scope. Bodies are compiled one after another, not inside each other,
    // so one scope is open at a time.
    std::vector<TScope> Scopes;
};

// Removes the names a failed compilation entered. The new generation makes cached lookups stale,
// so none of them keeps pointing to a removed entry.
void Rollback(TVbsRuntime &R, const TAdded &a)
{
    for (const QString &k : a.FunctionKeys)
        R.GlobalFunctions.remove(k);
    for (const QString &k : a.ClassKeys)
        R.ClassIndex.remove(k);
    for (const QString &k : a.ConstKeys)
        R.GlobalConsts.remove(k);
    // Functions and classes stay allocated (cheap) but unreachable; globals added stay Empty.
    ++R.Generation;
}

} // namespace

TFunction *CompileScript(TVbsRuntime &R, TScript &script)
{
    TCompiler c(R, script.OptionExplicit);
    try {
        TFunction *fn = c.Script(script);
        // Instructions compiled earlier may have cached a name that this script now defines; the
        // new generation makes them look it up again.
        ++R.Generation;
        return fn;
    } catch (...) {
        Rollback(R, c.Added);
        throw;
    }
}

TFunction *CompileInScope(TVbsRuntime &R, TScript *script, TExpr *expr, const std::vector<QString> &names,
                          TFunction *procedure)
{
    // For an expression script is null, and then Option Explicit is off.
    TCompiler c(R, script && script->OptionExplicit);
    try {
        TFunction *fn = c.InScope(script, expr, names, procedure);
        ++R.Generation;
        return fn;
    } catch (...) {
        Rollback(R, c.Added);
        throw;
    }
}

TFunction *CompileExpression(TVbsRuntime &R, TExpr &expr)
{
    // An expression declares no procedures, classes or constants, so nothing needs to be rolled
    // back if it fails.
    TCompiler c(R, false);
    TFunction *fn = c.Expression(expr);
    ++R.Generation;
    return fn;
}

} // namespace vel::vbs
