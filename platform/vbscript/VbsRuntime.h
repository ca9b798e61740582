#pragma once
// The interpreter and everything a running script has: its globals, procedures,
// classes, named items, the Err object, and the call and value stacks. One per
// engine; objects of the script's classes keep it alive while they live.
#include "platform/vbscript/VbsCode.h"
#include "platform/vbscript/VbsErrors.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/rtl/FormatSettings.h"
#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <mutex>
#include <atomic>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace vel::vbs {

inline constexpr HRESULT ScriptReported = MakeHResult(0x80020101);

class TVbsObject;
class TVbsRuntime;

// Arguments of one call to or from the host: up to four live in place (a call has
// rarely more), only those added are made and destroyed.
using TCallArgs = QVarLengthArray<Variant, 4>;

// A debugger of a running script: breakpoints by (source context, line), the step
// asked for, and the stop itself (called on the script's thread; returns when the
// debugger resumes). While none is set the interpreter checks one pointer per statement.
class TVbsDebugger {
public:
    enum TStep : int { stNone = 0, stInto = 1, stOver = 2, stOut = 3 };
    virtual ~TVbsDebugger() = default;
    virtual void OnStop(TVbsRuntime &Runtime) = 0;
    // A run-time error no On Error Resume Next takes, at the failing statement (its frames
    // still in place): true skips the statement, false lets the error go on its way.
    virtual bool OnError(TVbsRuntime &, const EVbsError &) { return false; }
    static quint64 Key(int64_t Context, int Line) { return quint64(uint32_t(Context)) << 32 | uint32_t(Line); }
    void SetBreakpoint(int64_t Context, int Line, bool Enabled);
    bool HasBreakpoint(int64_t Context, int Line);
    void ClearBreakpoints();
    // Next stop: Step relative to Depth call frames (stInto: any statement).
    void SetStep(TStep Step, size_t Depth);
    void RequestBreak() { FBreakNext.store(true); }
    void WithdrawBreak() { FBreakNext.store(false); }
    bool ShouldStop(int64_t Context, int Line, size_t Depth);

private:
    std::mutex FLock;
    QSet<quint64> FBreakpoints;
    TStep FStep = stNone;
    size_t FStepDepth = 0;
    std::atomic<bool> FBreakNext{false};
};

struct TVbsDebugFrame {
    QString Name;        // "" for global code
    int64_t Context = -1;
    int Line = 0;
    int Column = 0;
};

// What the interpreter asks of its engine.
class IVbsHost {
public:
    virtual ~IVbsHost() = default;
    // The object of a named item (asked once, when first used).
    virtual ComPtr<IDispatch> ItemObject(const QString &Name) = 0;
    // An error no script handler took, at the outermost level of a run.
    virtual void ReportError(const EVbsError &Error) = 0;
    // What Me is outside the script's classes: the script's own module.
    virtual ComPtr<IDispatch> ModuleObject() { return {}; }
};

// A shorter way to the members of the host's own objects, which the host may install: it
// keeps a memory per call site and answers without the general dispatch (GetIDsOfNames,
// then Invoke) when it can.
class IVbsMemberPath {
public:
    virtual ~IVbsMemberPath() = default;
    virtual void *NewSite() = 0;
    virtual void FreeSite(void *Site) = 0;
    static constexpr int MaxArgs = 8;
    // Member Name of Disp read or called (Flags) with Args in call order (values, no references;
    // they are the caller's and may not be kept): false when Disp is none of the host's or does
    // not know Name (the general way answers then).
    virtual bool Invoke(void *Site, IDispatch *Disp, const QString &Name, uint16_t Flags, Variant *const *Args, int Argc,
                        Variant &Result, HRESULT &Code, EXCEPINFO &Info) = 0;
    // The object a read of the site's member of Disp gives, when the site knows it as one the
    // host holds itself (a form's component), without a reference taken; null otherwise.
    virtual IDispatch *HeldObject(void *Site, IDispatch *Disp)
    {
        (void)Site;
        (void)Disp;
        return nullptr;
    }
};
// Installed once, for the life of the process.
void SetVbsMemberPath(IVbsMemberPath *Path);

struct TNamedItem {
    QString Name;
    uint32_t Flags = 0;
    bool Fetched = false;
    ComPtr<IDispatch> Object;
    Variant Value; // Object as a value: what LdNT lends a member access a reference to
};

struct TFrame {
    TFunction *Fn = nullptr;
    const TInstr *Pc = nullptr;
    TCache *Caches = nullptr;
    int LocalBase = 0;
    int StackBase = 0;   // operand stack height inside the procedure
    int RetSp = 0;       // height to go back to on return (arguments and callee removed)
    TVbsObject *Me = nullptr;
    bool ResumeNext = false;
    bool Discard = false;  // the caller wants no result
    int Line = 0, Column = 0;
};

// The Err object's state.
struct TErrState {
    int32_t Number = 0;
    QString Description, Source, HelpFile;
    int32_t HelpContext = 0;
    void Clear() { *this = TErrState(); }
};

class TVbsRuntime : public std::enable_shared_from_this<TVbsRuntime> {
public:
    static constexpr int StackSize = 1 << 16;
    static constexpr int LocalSize = 1 << 16;
    static constexpr int MaxCallDepth = 1500;
    static constexpr int MaxHostDepth = 48;

    explicit TVbsRuntime(IVbsHost *Host);
    ~TVbsRuntime();
    TVbsRuntime(const TVbsRuntime &) = delete;
    TVbsRuntime &operator=(const TVbsRuntime &) = delete;

    // ---- the program (filled by the compiler) ----
    std::deque<Variant> Globals;
    std::vector<Variant *> GlobalSlots;  // Globals' elements (they never move), for the interpreter's short way
    std::vector<QString> GlobalNames;
    QHash<QString, int> GlobalIndex;            // lower-case name
    QHash<QString, Variant> GlobalConsts;       // lower-case name
    QSet<int> FixedGlobals;                     // globals Dim'd with bounds: ReDim may not change them
    std::vector<std::unique_ptr<TFunction>> Functions;  // every procedure, methods included
    QHash<QString, TFunction *> GlobalFunctions;        // lower-case name
    std::vector<QString> GlobalFunctionOrder;
    std::vector<std::unique_ptr<TClassInfo>> Classes;
    QHash<QString, TClassInfo *> ClassIndex;
    std::vector<Variant> Constants;
    std::vector<QString> Names;
    QHash<QString, int> NameIndex;
    int AddName(const QString &Name);
    int AddConstant(const Variant &V);
    int AddGlobal(const QString &Name);
    uint32_t Generation = 1;
    const uint64_t Serial;  // unique in the process: a program stamp is Serial and Generation
    // The module's answers to names as the host spells them (an event's procedure, asked
    // on every event), while Generation stands.
    std::mutex HostIdsLock;
    QHash<QString, int32_t> HostIds;
    uint32_t HostIdsGeneration = 0;
    QString LastHostName;  // the last name answered, under the same lock
    int32_t LastHostId = 0;

    // ---- named items ----
    void AddNamedItem(const QString &Name, uint32_t Flags);
    IDispatch *ItemObject(int Index);

    // ---- running ----
    // Runs a procedure (global code too) with arguments in call order; a reference
    // argument binds to a ByRef parameter. Errors no handler took propagate.
    Variant Call(TFunction *Fn, TVbsObject *Me, std::span<const Variant> Args);
    // The same with the caller's arguments last first (a host's), moved out of them.
    Variant CallTaking(TFunction *Fn, TVbsObject *Me, Variant *ArgsLastFirst, int Argc);
    // Calls a member of an object of the script's classes from outside.
    HRESULT InvokeObject(TVbsObject *Obj, int Member, uint16_t Flags, DISPPARAMS *Params, Variant *Result,
                         EXCEPINFO *Info);
    // Compiles and runs script text in the global scope; an expression gives its value.
    Variant ExecuteText(const QString &Text, bool IsExpression, int StartLine = 0);
    // The same in the scope of the running procedure (its locals and parameters, then the
    // globals), as Eval and Execute run; in global code the same as ExecuteText.
    Variant ExecuteInScope(const QString &Text, bool IsExpression);
    // A new object of a class the runtime makes itself (New RegExp); null when Name is none.
    static ComPtr<IDispatch> NewBuiltinObject(const QString &Name);
    // A host entry: runs Body, and reports an error nobody took when this is the outermost
    // run (else hands it to the calling script through the EXCEPINFO). Returns S_OK,
    // SCRIPT_E_REPORTED or DISP_E_EXCEPTION.
    template <class F>
    HRESULT HostEntry(EXCEPINFO *Info, F &&Body);

    bool Running() const { return !FFrames.empty(); }
    // Runs in progress, for any thread to read (written by the running thread only).
    int RunsInProgress() const { return FRunsShown.load(std::memory_order_relaxed); }
    void Interrupt() { FInterrupt.store(true, std::memory_order_release); }
    // Takes back an interrupt that ended a debugger's evaluation, before the stopped script goes on.
    void ClearInterrupt() { FInterrupt.store(false, std::memory_order_release); }
    void Close();
    bool Closed() const { return FClosed; }
    IVbsHost *Host() const { return FHost; }
    void ClearHost() { FHost = nullptr; }

    TErrState Err;
    ComPtr<IDispatch> ErrObject();
    // SetLocale's choice: 0 the system's (numbers and dates with the class library's default
    // settings), else the identifier whose settings Format points at. Settings once made stay
    // while the runtime lives: a run inside a run may still point at them.
    uint32_t Lcid = 0;
    const TFormatSettings *Format = nullptr;
    uint32_t RndSeed = 327680; // Rnd's generator, the script's own
    QHash<uint32_t, std::shared_ptr<const TFormatSettings>> Formats;
    // An object whose count reached zero: its Class_Terminate runs at the next statement.
    void ObjectReleased(TVbsObject *Obj);
    int CurrentLine() const { return FFrames.empty() ? -1 : FFrames.back().Line; }

    // ---- debugging ----
    void SetDebugger(TVbsDebugger *D) { FDebugger.store(D, std::memory_order_release); }
    TVbsDebugger *Debugger() const { return FDebugger.load(std::memory_order_acquire); }
    // Innermost first; only while stopped (on the script's thread).
    std::vector<TVbsDebugFrame> DebugFrames() const;
    size_t CallDepth() const { return FFrames.size(); }
    // Evaluates Expr in frame Frame (0 innermost): a name of the frame's procedure is
    // its local, anything else is evaluated in the global scope. Raises EVbsError.
    Variant DebugEvaluate(int Frame, const QString &Expr);

    // Dispatch calls with the language's errors.
    static Variant Invoke(IDispatch *Disp, DISPID Id, uint16_t Flags, const Variant *Args, int Argc);
    static DISPID MemberId(IDispatch *Disp, const QString &Name);
    // A member read or called by name, through the host's member path when it takes it (its
    // memory kept in C), else the general way.
    Variant InvokeNamed(TCache &C, IDispatch *Disp, int32_t NameIdx, DISPID KnownId, uint16_t Flags, const Variant *Args,
                        int Argc);

private:
    friend class TVbsObject;
    void EnsureStacks();
    void PushCall(TFunction *Fn, TVbsObject *Me, int Argc, int RetSp, bool Discard);
    void Execute(size_t BaseDepth);
    void Loop(size_t BaseDepth);
    bool HandleError(EVbsError &E, size_t BaseDepth);
    const TInstr *NextStatement(const TFrame &F);
    void UnwindTo(size_t Depth);
    void PopFrame();
    void RunTerminators();
    void Push(const Variant &V) { *Sp++ = V; }
    void Push(Variant &&V) { *Sp++ = std::move(V); }
    Variant *VarRef(const TFrame &F, int32_t Ref);

    // names and members
    const TCache &ResolveName(TFrame &F, int32_t NameIdx, int32_t CacheIdx);
    const TCache &ResolveInto(TCache &C, int32_t NameIdx);
    void LoadName(TFrame &F, const TInstr &I);
    void LoadMemberObject(TFrame &F, const TInstr &I);
    void StoreName(TFrame &F, const TInstr &I, bool IsSet);
    void CallName(TFrame &F, const TInstr &I);
    void StoreIndexedName(TFrame &F, const TInstr &I);
    void ApplyValue(const Variant &Callee, int Argc, int RetSp);
    // Mode 0 Let, 1 Set, 2 the write-back of an element passed by reference
    void StoreIndexed(Variant &Target, int Argc, int Mode);
    void GetMember(TFrame &F, const TInstr &I);
    void CallMember(TFrame &F, const TInstr &I);
    void PutMember(TFrame &F, const TInstr &I);
    // Member I.A of a script's class object read or called with Argc arguments: a field's
    // value, or null once its procedure's frame is pushed (its result to land at RetSp).
    const Variant *ReadClassMember(TFrame &F, const TInstr &I, TVbsObject *Obj, int Argc, int RetSp);
    void NewObject(const TInstr &I);
    void ForInit(TFrame &F, const TInstr &I);
    bool ForNext(TFrame &F, const TInstr &I);
    bool EachStep(TFrame &F, const TInstr &I, bool First);
    void DimArray(TFrame &F, const TInstr &I, bool ReDim);

    IVbsHost *FHost;
    std::deque<TNamedItem> FItems; // a deque: LdNT's references to an item's Value stay valid
    QHash<QString, int> FItemIndex;
    std::unique_ptr<Variant[]> FStack;
    std::unique_ptr<Variant[]> FLocalStore;
    std::unique_ptr<Variant *[]> FLocalRefs;
    Variant *Sp = nullptr;
    int FLocalTop = 0;
    std::vector<TFrame> FFrames;
    int FHostDepth = 0;
    int FRunDepth = 0;
    std::atomic<int> FRunsShown{0}; // FRunDepth, stored without a locked instruction
    template <class PushArgs> Variant RunCall(TFunction *Fn, TVbsObject *Me, int Argc, PushArgs &&Push);
    std::atomic<bool> FInterrupt{false};
    std::atomic<TVbsDebugger *> FDebugger{nullptr};
    bool FInDebugger = false;
    bool DebugError(EVbsError &E);
    void DebugLine(const TFrame &F);
    bool FClosed = false;
    ComPtr<IDispatch> FErrObject;
    std::vector<TVbsObject *> FPendingTerminate;
    std::vector<Variant> FRetiredLent; // objects lent before at a site that now lends another: kept while the run lasts
    EXCEPINFO FCallInfo;  // the member path's, blank between calls

public:
    int HostDepth() const { return FHostDepth; }
    struct THostDepth {
        explicit THostDepth(TVbsRuntime *R);
        ~THostDepth();
        TVbsRuntime *Runtime;
    };
};

// An object of one of the script's classes.
class TVbsObject final : public IDispatch {
public:
    TVbsObject(std::shared_ptr<TVbsRuntime> Runtime, const TClassInfo *Class);
    HRESULT QueryInterface(const TGUID &Iid, void **Obj) override;
    uint32_t AddRef() override { return ++FRefs; }
    uint32_t Release() override;
    HRESULT GetTypeInfoCount(uint32_t *Count) override { if (Count) *Count = 0; return S_OK; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo **Info) override { if (Info) *Info = nullptr; return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const TGUID &Iid, const QString *Names, uint32_t Count, LCID Lcid, DISPID *Ids) override;
    HRESULT Invoke(DISPID Id, const TGUID &Iid, LCID Lcid, uint16_t Flags, DISPPARAMS *Params, Variant *Result,
                   EXCEPINFO *Info, uint32_t *ArgErr) override;

    const TClassInfo *Class() const { return FClass; }
    TVbsRuntime *Runtime() const { return FRuntime.get(); }
    std::vector<Variant> Fields;
    void Destroy();

private:
    friend class TVbsRuntime;
    ~TVbsObject() override = default;
    std::shared_ptr<TVbsRuntime> FRuntime;
    const TClassInfo *FClass;
    uint32_t FRefs = 0;
    bool FTerminated = false;
};

// The object behind a value when it is one of the runtime's class objects.
TVbsObject *AsVbsObject(const Variant &V, const TVbsRuntime *Runtime);

// ---- built-in routines ----
using TBuiltinFn = Variant (*)(TVbsRuntime &R, Variant *Args, int Argc);
struct TBuiltin {
    const char *Name;
    int8_t MinArgs;
    int8_t MaxArgs;
    TBuiltinFn Fn;
    bool NoValue = false; // a statement only (Randomize): in an expression it is a Type mismatch
};
const TBuiltin &BuiltinAt(int Index);
int FindBuiltin(const QString &Name);
bool FindBuiltinConstant(const QString &Name, Variant &Value);

// Fills an EXCEPINFO from an error of the language.
void ErrorToExcepInfo(const EVbsError &E, EXCEPINFO *Info);
// The language's error for an exception of the class library.
EVbsError ErrorFromException(const std::exception &E);

template <class F>
HRESULT TVbsRuntime::HostEntry(EXCEPINFO *Info, F &&Body)
{
    const bool outermost = FHostDepth == 0 && FFrames.empty();
    try {
        THostDepth depth(this);
        Body();
        return S_OK;
    } catch (EVbsError &e) {
        if (outermost || e.Number == vbeInterrupted) {
            if (e.Number != vbeInterrupted && FHost)
                FHost->ReportError(e);
            ErrorToExcepInfo(e, Info);
            return outermost ? ScriptReported : DISP_E_EXCEPTION;
        }
        ErrorToExcepInfo(e, Info);
        return DISP_E_EXCEPTION;
    } catch (const std::exception &x) {
        EVbsError e = ErrorFromException(x);
        if (outermost && FHost)
            FHost->ReportError(e);
        ErrorToExcepInfo(e, Info);
        return outermost ? ScriptReported : DISP_E_EXCEPTION;
    }
}

} // namespace vel::vbs
