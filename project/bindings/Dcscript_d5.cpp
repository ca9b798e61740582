// The script component's unit: the scripter, runners, event items, script actions,
// the registry's queries, standalone and external runs, values and records.
// Nothing here lets a script reach an address: objects travel as object handles, a
// handle the table does not know is an error, and the engine is never torn down.
#include "project/bindings/EngineBindings.h"
#include "engine/activescript/AxDebugState.h"
#include "engine/activescript/AxScriptRunner.h"
#include "engine/registry/TypeConvert.h"
#include "engine/scripter/AppName.h"
#include "engine/scripter/DCScriptAction.h"
#include "engine/scripter/EventItems.h"
#include "engine/scripter/EventLinks.h"
#include "engine/scripter/ExternalRun.h"
#include "engine/scripter/RunnerRegistry.h"
#include "engine/scripter/StandaloneRun.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Streams.h"
#include "engine/registry/ScriptExceptions.h"
#include "project/bindings/ClassLibraryImp.h"
#include <QFileInfo>

namespace vel {

namespace {

// ---- records ----
struct TRtlCriticalSection {
    // The defaults are those of a free Windows critical section: LockCount -1, no recursion, no
    // owner. PDMLockImage fills only the first three fields, so a script reads 0 for LockSemaphore
    // and Reserved.
    qint32 LockCount = -1;
    qint32 RecursionCount = 0;
    qint32 OwningThread = 0;
    qint32 LockSemaphore = 0;
    qint32 Reserved = 0;
};
// Plain data behind the script type that Body registers as TParamRec; TParamRecWrapper is the
// object a script holds to read and change it.
struct TScriptParamRec {
    qint32 PSize = 0;
    bool UseRegister = false;
};

using TParamRecWrapperBase = TRecordWrapperOf<TScriptParamRec>;
// Record() gives access to the wrapped record itself, so a setter changes that record in place and
// the next getter call sees the change. The accessors are ordinary methods; they become script
// properties only through the published table further down.
class TParamRecWrapper : public TParamRecWrapperBase {
    VEL_CLASS(TParamRecWrapper, TParamRecWrapperBase)
public:
    using TParamRecWrapperBase::TParamRecWrapperBase;
    qint32 PSize() const { return Record().PSize; }
    void SetPSize(qint32 v) { Record().PSize = v; }
    bool UseRegister() const { return Record().UseRegister; }
    void SetUseRegister(bool v) { Record().UseRegister = v; }
};
using TGUIDWrapperBase = TRecordWrapperOf<TGUID>;
// The unsigned parts of the identifier are handed out in wider signed types, so no value turns
// negative on reading: a D1 of 0xFFFFFFFF reads as 4294967295. Only D1, D2 and D3 can be reached
// by a script.
class TGUIDWrapper : public TGUIDWrapperBase {
    VEL_CLASS(TGUIDWrapper, TGUIDWrapperBase)
public:
    using TGUIDWrapperBase::TGUIDWrapperBase;
    qint64 D1() const { return Record().D1; }
    // The cast keeps the low 32 bits and raises no error. Writing -1 stores 0xFFFFFFFF, which D1()
    // then returns as 4294967295.
    void SetD1(qint64 v) { Record().D1 = quint32(v); }
    qint32 D2() const { return Record().D2; }
    // The cast keeps the low 16 bits, so an oversized value wraps instead of failing: 70000 is
    // stored as 70000 - 65536 = 4464. SetD3 does the same.
    void SetD2(qint32 v) { Record().D2 = quint16(v); }
    qint32 D3() const { return Record().D3; }
    void SetD3(qint32 v) { Record().D3 = quint16(v); }
};
using TCriticalSectionWrapperBase = TRecordWrapperOf<TRtlCriticalSection>;
// Getters only. The record is a copy of the lock's counters, so a write could change nothing but
// the copy.
class TCriticalSectionWrapper : public TCriticalSectionWrapperBase {
    VEL_CLASS(TCriticalSectionWrapper, TCriticalSectionWrapperBase)
public:
    using TCriticalSectionWrapperBase::TCriticalSectionWrapperBase;
    qint32 LockCount() const { return Record().LockCount; }
    qint32 RecursionCount() const { return Record().RecursionCount; }
    qint32 OwningThread() const { return Record().OwningThread; }
    qint32 LockSemaphore() const { return Record().LockSemaphore; }
    qint32 Reserved() const { return Record().Reserved; }
};

} // namespace

// The strings are the property names scripts use, so renaming one breaks scripts that use it,
// while the C++ accessors may be renamed freely. Passing a getter and a setter makes the property
// writable; passing the getter alone makes it read-only.
VEL_PUBLISHED(TParamRecWrapper)
{
    p.Property("PSize", &TParamRecWrapper::PSize, &TParamRecWrapper::SetPSize);
    p.Property("UseRegister", &TParamRecWrapper::UseRegister, &TParamRecWrapper::SetUseRegister);
}
VEL_PUBLISHED(TGUIDWrapper)
{
    p.Property("D1", &TGUIDWrapper::D1, &TGUIDWrapper::SetD1);
    p.Property("D2", &TGUIDWrapper::D2, &TGUIDWrapper::SetD2);
    p.Property("D3", &TGUIDWrapper::D3, &TGUIDWrapper::SetD3);
}
// No setter is passed for these five, so a script can look at the lock's image but not assign to
// its fields.
VEL_PUBLISHED(TCriticalSectionWrapper)
{
    p.Property("LockCount", &TCriticalSectionWrapper::LockCount);
    p.Property("RecursionCount", &TCriticalSectionWrapper::RecursionCount);
    p.Property("OwningThread", &TCriticalSectionWrapper::OwningThread);
    p.Property("LockSemaphore", &TCriticalSectionWrapper::LockSemaphore);
    p.Property("Reserved", &TCriticalSectionWrapper::Reserved);
}

namespace {
struct TScriptParamInfo {
    qint32 skip = 0;
    qint32 size = 0;
    bool inregister = false;
};
struct TScriptTypeConvertInfo {
    qint32 tSize = 0;
};

using TParamInfoWrapperBase = TRecordWrapperOf<TScriptParamInfo>;
// Wraps the record registered for scripts as TParamInfo. It is a different type from TParamRec,
// although both carry a size and a register flag; the two wrappers are not interchangeable.
class TParamInfoWrapper : public TParamInfoWrapperBase {
    VEL_CLASS(TParamInfoWrapper, TParamInfoWrapperBase)
public:
    using TParamInfoWrapperBase::TParamInfoWrapperBase;
    qint32 Skip() const { return Record().skip; }
    void SetSkip(qint32 v) { Record().skip = v; }
    qint32 Size() const { return Record().size; }
    void SetSize(qint32 v) { Record().size = v; }
    bool InRegister() const { return Record().inregister; }
    void SetInRegister(bool v) { Record().inregister = v; }
};
using TTypeConvertInfoWrapperBase = TRecordWrapperOf<TScriptTypeConvertInfo>;
class TTypeConvertInfoWrapper : public TTypeConvertInfoWrapperBase {
    VEL_CLASS(TTypeConvertInfoWrapper, TTypeConvertInfoWrapperBase)
public:
    using TTypeConvertInfoWrapperBase::TTypeConvertInfoWrapperBase;
    qint32 TSize() const { return Record().tSize; }
    void SetTSize(qint32 v) { Record().tSize = v; }
};
using TExcepInfoWrapperBase = TRecordWrapperOf<EXCEPINFO>;
// The error record that scripts hand to ScriptError. The numeric fields are unsigned in the record
// and are widened on reading, so a wCode of 65535 reads as 65535 and not as -1; the texts are
// passed as they are.
class TExcepInfoWrapper : public TExcepInfoWrapperBase {
    VEL_CLASS(TExcepInfoWrapper, TExcepInfoWrapperBase)
public:
    using TExcepInfoWrapperBase::TExcepInfoWrapperBase;
    qint32 WCode() const { return Record().wCode; }
    // Keeps the low 16 bits: 65536 is stored as 0 and -1 as 65535. The same holds for
    // SetWReserved.
    void SetWCode(qint32 v) { Record().wCode = quint16(v); }
    qint32 WReserved() const { return Record().wReserved; }
    void SetWReserved(qint32 v) { Record().wReserved = quint16(v); }
    QString Source() const { return Record().bstrSource; }
    void SetSource(const QString &v) { Record().bstrSource = v; }
    QString Description() const { return Record().bstrDescription; }
    void SetDescription(const QString &v) { Record().bstrDescription = v; }
    QString HelpFile() const { return Record().bstrHelpFile; }
    void SetHelpFile(const QString &v) { Record().bstrHelpFile = v; }
    qint64 HelpContext() const { return Record().dwHelpContext; }
    // Stores the low 32 bits. The getter returns qint64 so that contexts above 2147483647 stay
    // positive.
    void SetHelpContext(qint64 v) { Record().dwHelpContext = quint32(v); }
};
// The counts of a call's argument block are read-only: the block's arrays are as long as
// the caller made them.
using TDispParamsWrapperBase = TRecordWrapperOf<DISPPARAMS>;
class TDispParamsWrapper : public TDispParamsWrapperBase {
    VEL_CLASS(TDispParamsWrapper, TDispParamsWrapperBase)
public:
    using TDispParamsWrapperBase::TDispParamsWrapperBase;
    qint64 CArgs() const { return Record().cArgs; }
    qint64 CNamedArgs() const { return Record().cNamedArgs; }
};
// A snapshot of a registry class record: what is registered under a class.
struct TClassInfoSnapshot {
    // Stays empty when the registry record has no class reference; see GetRegisteredClassInfoFn,
    // which fills this struct.
    QString ClassName;
    qint32 MethodCount = 0;
    qint32 PropertyCount = 0;
    qint32 DispID = 0;
};
using TClassInfoWrapperBase = TRecordWrapperOf<TClassInfoSnapshot>;
// Serves the numbers taken when GetRegisteredClassInfoFn was called. Classes or members registered
// later do not show up until a script asks again, and with no setters the registry cannot be
// changed through it.
class TRegisteredClassInfoWrapper : public TClassInfoWrapperBase {
    VEL_CLASS(TRegisteredClassInfoWrapper, TClassInfoWrapperBase)
public:
    using TClassInfoWrapperBase::TClassInfoWrapperBase;
    // The trailing underscore keeps this apart from ClassName() of the object itself, which names
    // the wrapper's own class. Scripts see this value as the property Name.
    QString ClassName_() const { return Record().ClassName; }
    qint32 MethodCount() const { return Record().MethodCount; }
    qint32 PropertyCount() const { return Record().PropertyCount; }
    qint32 DispID() const { return Record().DispID; }
};

} // namespace

VEL_PUBLISHED(TParamInfoWrapper)
{
    p.Property("skip", &TParamInfoWrapper::Skip, &TParamInfoWrapper::SetSkip);
    p.Property("size", &TParamInfoWrapper::Size, &TParamInfoWrapper::SetSize);
    p.Property("inregister", &TParamInfoWrapper::InRegister, &TParamInfoWrapper::SetInRegister);
}
VEL_PUBLISHED(TTypeConvertInfoWrapper) { p.Property("tSize", &TTypeConvertInfoWrapper::TSize, &TTypeConvertInfoWrapper::SetTSize); }
VEL_PUBLISHED(TExcepInfoWrapper)
{
    p.Property("wCode", &TExcepInfoWrapper::WCode, &TExcepInfoWrapper::SetWCode);
    p.Property("wReserved", &TExcepInfoWrapper::WReserved, &TExcepInfoWrapper::SetWReserved);
    p.Property("bstrSource", &TExcepInfoWrapper::Source, &TExcepInfoWrapper::SetSource);
    p.Property("bstrDescription", &TExcepInfoWrapper::Description, &TExcepInfoWrapper::SetDescription);
    p.Property("bstrHelpFile", &TExcepInfoWrapper::HelpFile, &TExcepInfoWrapper::SetHelpFile);
    p.Property("dwHelpContext", &TExcepInfoWrapper::HelpContext, &TExcepInfoWrapper::SetHelpContext);
}
// Both counts are published without a setter, in line with the rule that the wrapper cannot resize
// the block.
VEL_PUBLISHED(TDispParamsWrapper)
{
    p.Property("cArgs", &TDispParamsWrapper::CArgs);
    p.Property("cNamedArgs", &TDispParamsWrapper::CNamedArgs);
}
VEL_PUBLISHED(TRegisteredClassInfoWrapper)
{
    p.Property("Name", &TRegisteredClassInfoWrapper::ClassName_);
    p.Property("MethodCount", &TRegisteredClassInfoWrapper::MethodCount);
    p.Property("PropertyCount", &TRegisteredClassInfoWrapper::PropertyCount);
    p.Property("DispID", &TRegisteredClassInfoWrapper::DispID);
}

// These converters are outside the unnamed namespace, so other units can link to them. The
// direction towards a Variant has to name the wrapper class, because that decides which properties
// a script sees; the way back finds the record type from the argument.
void ConvertTGUIDToVariant(TGUID &Rec, Variant &V) { ConvertRecordToVariant<TGUIDWrapper>(Rec, V); }
void ConvertVariantToTGUID(const Variant &V, TGUID &Rec) { ConvertVariantToRecord(V, Rec); }
// The pair for error records. ScriptErrorInfo uses the second one to turn a script's argument into
// the EXCEPINFO that the scripter and the runner take.
void ConvertTExcepInfoToVariant(EXCEPINFO &Rec, Variant &V) { ConvertRecordToVariant<TExcepInfoWrapper>(Rec, V); }
void ConvertVariantToTExcepInfo(const Variant &V, EXCEPINFO &Rec) { ConvertVariantToRecord(V, Rec); }
void ConvertTDispParamsToVariant(DISPPARAMS &Rec, Variant &V) { ConvertRecordToVariant<TDispParamsWrapper>(Rec, V); }

// Event signatures that have to exist before Body can register them with u.Event.
VEL_EVENT(TScriptInitFinalProc, void(TObject *Sender))
VEL_EVENT(TSimpleObjectProc, void())

namespace {

// fPDMLock as a script reads it: a copy of the lock's state at that moment.
// The class of the error "Скрипт не может быть запущен" of an Active Scripting engine.
constexpr char SScriptEngineRunExceptionName[] = "SScriptEngineRunException";
using TScriptEngineRunExceptionClass = TScriptExceptionOf<SScriptEngineRunExceptionName>;

TRtlCriticalSection PDMLockImage()
{
    // State() is read once and the fields are copied from that one value, so the three numbers
    // belong together. Reading them one by one from the lock could mix two moments.
    const TPDMLock::TState state = fPDMLock.State();
    TRtlCriticalSection r;
    r.LockCount = state.LockCount;
    r.RecursionCount = state.RecursionCount;
    r.OwningThread = state.OwningThread;
    return r;
}

// ---- values and handles ----
// VarToPointer: an object's handle; a number only when it is the handle of a live object.
int VarToPointerFn(Variant V)
{
    // A script may pass a variable by reference; the value behind the reference is what gets
    // tested. V is a by-value parameter and lives until the return, so holding a reference here is
    // fine.
    const Variant &v = GetRefVariant(V);
    // The object test comes before the numeric one, since an object has no integer value of use
    // here. An interface that is not one of our objects has no handle, and that is an error rather
    // than 0.
    if (VarToInterface(v)) {
        TObject *obj = VarToObject(v);
        if (!obj)
            throw EInvalidArgument(QStringLiteral("VarToPointer: the value is no object"));
        return ObjectToHandle(obj);
    }
    // Null and empty give 0, the handle PointerToVariantFn turns back into Null, so "no object"
    // survives the trip both ways.
    if (v.IsNull() || v.IsEmpty())
        return 0;
    const int h = v.AsInteger();
    // Zero passes without a lookup because it stands for no object. Any other number must be found
    // in the handle table, so a script cannot make up a pointer by arithmetic.
    if (h != 0 && !HandleToObject(h))
        throw EInvalidArgument(QStringLiteral("VarToPointer: %1 is no object handle").arg(h));
    return h;
}
Variant PointerToVariantFn(int Handle)
{
    // Zero is the one number accepted without a lookup; it gives Null. A handle that is unknown to
    // the table raises an error instead of giving Null, so a stale handle is not mistaken for "no
    // object".
    if (Handle == 0)
        return Variant::Null();
    TObject *obj = HandleToObject(Handle);
    if (!obj)
        throw EInvalidArgument(QStringLiteral("PointerToVariant: %1 is no object handle").arg(Handle));
    return VarFromObject(obj);
}
Variant GetRefVariantFn(Variant V) { return GetRefVariant(V).Value(); }
Variant VarFromObjectFn(TObject *Obj) { return VarFromObject(Obj); }
TObject *VarToObjectFn(Variant V) { return VarToObject(V); }
QString VarToCharFn(Variant V) { return QString(VarToChar(V)); }
// A set reaches a script as an integer with one bit for each member, so there is nothing to
// convert. InSetFn tests such a value.
int VarFromSetFn(int Bits) { return Bits; }
// The range test must come first, as shifting a 32-bit value by a negative count or by 32 and more
// is undefined. The cast to unsigned makes bit 31 behave like the others. Example: Set 5 is binary
// 101, so Bit 2 gives 5 >> 2 = 1 and true, Bit 1 gives 2, whose lowest bit is 0, and false; Bit 40
// is false.
bool InSetFn(int Bit, int Set) { return Bit >= 0 && Bit < 32 && (quint32(Set) >> Bit) & 1u; }
int GetDWordSizeFn(int Bytes) { return GetDWordSize(Bytes); }
// The name stays known to scripts, but a call ends in an error that says why it is refused.
void DCUnitFinalizationFn()
{
    throw EInvalidOperation(QStringLiteral("DCUnitFinalization: the engine ends with the program, not from a script"));
}

// ---- registry ----
// A record a script registered is known to it by its dispatch id.
int RegisterConstFn(const QString &Name, Variant Value)
{
    // The reference is resolved first, so the constant is given the value and not a script
    // variable that may change or go away. The returned id is what UnregisterConstFn later wants;
    // 0 means that no record was made.
    TRegisteredConstInfo *c = RegisterConst(Name, GetRefVariant(Value));
    return c ? c->DispID : 0;
}
// Finds the registry record behind a dispatch id for the Unregister functions. What is the script
// routine's name and is used only in the error text.
template <typename R, TDispKind Kind> R *ScriptRecord(int Id, const char *What)
{
    const TDispEntry e = DispEntry(Id);
    // The kind has to match before the cast below: the entry holds an untyped pointer, and reading
    // a constant's record as a variable's would touch the wrong fields. An id of another kind is
    // therefore refused just like an unknown one.
    if (e.Kind != Kind || !e.Record)
        throw EInvalidArgument(QStringLiteral("%1: %2 is no registered record").arg(QLatin1String(What)).arg(Id));
    // The entry exposes its record as const void, while the Unregister functions take a pointer
    // they may write through. The static_cast is valid only because R and Kind are paired
    // correctly by the callers; keep that pairing when adding one.
    return static_cast<R *>(const_cast<void *>(e.Record));
}
void UnregisterConstFn(const QString &Name, int Id)
{
    UnregisterConst(Name, ScriptRecord<TRegisteredConstInfo, TDispKind::Const>(Id, "UnregisterConst"));
}
void UnregisterVarFn(const QString &Name, int Id)
{
    UnregisterVar(Name, ScriptRecord<TVarInfo, TDispKind::Var>(Id, "UnregisterVar"));
}
void UnregisterProcedureFn(const QString &Name, int Id)
{
    auto *m = ScriptRecord<TMethodInfo, TDispKind::Method>(Id, "UnregisterProcedure");
    // Global routines and class methods share the kind Method, so the kind check alone would let a
    // class's method through. OwnerClass tells the two apart.
    if (m->OwnerClass)
        throw EInvalidArgument(QStringLiteral("UnregisterProcedure: %1 is no global routine").arg(Name));
    UnregisterProcedure(Name, m);
}
// Shared by the registry list queries. The names are collected before this is called, so List
// receives a finished snapshot; its earlier content is dropped, and a null list is an error before
// anything is touched.
void FillList(TStrings *List, const QStringList &Names)
{
    if (!List)
        throw EInvalidArgument(QStringLiteral("a string list is needed"));
    List->Clear();
    List->AddStrings(Names);
}
void GetRegisteredClassesListFn(TStrings *L) { FillList(L, GetRegisteredClassesList()); }
void GetRegisteredConstListFn(TStrings *L) { FillList(L, GetRegisteredConstList()); }
void GetRegisteredVarListFn(TStrings *L) { FillList(L, GetRegisteredVarList()); }
void GetRegisteredPropNamesFn(TStrings *L) { FillList(L, GetRegisteredPropNames()); }
void GetRegisteredProcListFn(TStrings *L) { FillList(L, GetRegisteredProcList()); }
bool GetRegisteredConstFn(const QString &Name, Variant &Value) { return GetRegisteredConst(Name, Value); }
bool IsIdentRegisteredFn(const QString &N) { return IsIdentRegistered(N); }
bool IsConstRegisteredFn(const QString &N) { return IsConstRegistered(N); }
bool IsClassRegisteredFn(const QString &N) { return IsClassRegistered(N); }
bool IsPropRegisteredFn(const QString &N) { return IsPropRegistered(N); }
bool IsMethodRegisteredFn(const QString &N) { return IsMethodRegistered(N); }
bool IsVarRegisteredFn(const QString &N) { return IsVarRegistered(N); }

// ---- runs ----
bool FileCanBeExecutedFn(const QString &F) { return FileCanBeExecuted(F); }
TObject *RunUnitFn(const QString &F) { return RunUnit(F); }
TObject *RunUnitModalFn(const QString &F) { return RunUnitModal(F); }
TObject *UniRunUnitFn(const QString &F, const QString &Language, const QString &FilerID, bool Modal)
{
    return UniRunUnit(F, Language, FilerID, Modal);
}
int ExternalRunProjectFn(const QString &F) { return ExternalRunProject(F); }
bool IsModuleRunningFn(int H) { return IsModuleRunning(H); }
void ResetRunningModuleFn(int H) { ResetRunningModule(H); }
void ExecuteJavaClassFn(const QString &F) { ExecuteJavaClass(F); }
void BreakRunningScriptFn() { BreakRunningScript(); }
// ExecScript(Language, Script, Owner, MethodName, Params)
void ExecScriptProc(int ArgCount, Variant *Args, Variant &Result)
{
    // Result is emptied at once and not set again: ExecScript hands no value back to the calling
    // script.
    Result.Clear();
    // The count must be checked before any Args index is used. The arguments lie in reverse order,
    // the last one at index 0, so Language is Args[4] and Params is Args[0].
    if (ArgCount != 5)
        throw EInvalidArgument(QStringLiteral("ExecScript takes 5 arguments, not %1").arg(ArgCount));
    // The script may be given as a string list object or as plain text. Either way it is copied
    // into the local list, so the text being run does not change if the script edits its own list
    // meanwhile.
    auto *script = dynamic_cast<TStrings *>(VarToObject(Args[3]));
    TStringList text;
    if (script)
        text.Assign(script);
    else
        text.SetText(GetRefVariant(Args[3]).AsString());
    QList<Variant> params;
    const Variant &p = GetRefVariant(Args[0]);
    // Only an array supplies parameters here. A single value without brackets is not passed on,
    // which differs from DispatchMethod, where it counts as one parameter.
    if (p.IsArray())
        for (int i = p.ArrayLowBound(1); i <= p.ArrayHighBound(1); ++i)
            params << p.ArrayGet({i});
    // An owner that is no component becomes null through the dynamic_cast rather than an error.
    // The address of the local list is passed, which is valid for the length of this call.
    ExecScript(GetRefVariant(Args[4]).AsString(), &text, dynamic_cast<TComponent *>(VarToObject(Args[2])),
               GetRefVariant(Args[1]).AsString(), params);
}

// ---- the scripter ----
// DispatchMethod(Name, [Params])
void DispatchMethodMethod(TObject *Instance, int ArgCount, Variant *Args, Variant &Result)
{
    auto *s = thunk::SelfAs<TDCScripter>(Instance);
    if (ArgCount < 1 || ArgCount > 2)
        throw EInvalidArgument(QStringLiteral("DispatchMethod takes 1 or 2 arguments, not %1").arg(ArgCount));
    QList<Variant> params;
    // With two arguments the parameters are Args[0], because the order is reversed. With one
    // argument Args[0] is the method's name, so it must not be read as parameters.
    if (ArgCount == 2) {
        const Variant &p = GetRefVariant(Args[0]);
        // The bounds come from the array, which need not start at 0. An array is spread into its
        // elements, an empty value adds nothing, and any other value is passed as the only
        // parameter.
        if (p.IsArray())
            for (int i = p.ArrayLowBound(1); i <= p.ArrayHighBound(1); ++i)
                params << p.ArrayGet({i});
        else if (!p.IsEmpty())
            params << p;
    }
    // The first script argument is the last in the block, hence ArgCount - 1. For
    // DispatchMethod("Add", [2, 3]) the name is Args[1] and the list holds 2 and 3; for
    // DispatchMethod("Add") the name is Args[0] and the list is empty.
    Result = s->DispatchMethod(GetRefVariant(Args[ArgCount - 1]).AsString(), params);
}
// The error information a script passes to ScriptError: a TExcepInfo record.
EXCEPINFO ScriptErrorInfo(const Variant &ExcepInfo)
{
    EXCEPINFO info;
    // Checked before the conversion so that a script gets an error naming ScriptError and the
    // expected record. Both the scripter's and the runner's ScriptError pass through here.
    if (!RecordWrapperOfVariant(GetRefVariant(ExcepInfo)))
        throw EInvalidArgument(QStringLiteral("ScriptError: the error information is no TExcepInfo record"));
    ConvertVariantToTExcepInfo(GetRefVariant(ExcepInfo), info);
    return info;
}
// ScriptError(Sender, ExcepInfo, CharNo, LineNo, var Handled); an override of the scripter
// class is reached.
void ScriptErrorFn(TDCScripter *S, TObject *Sender, Variant ExcepInfo, qint32 CharNo, qint32 LineNo, bool &Handled)
{
    S->ScriptError(Sender, ScriptErrorInfo(ExcepInfo), CharNo, LineNo, Handled);
}
Variant RunFn(TDCScripter *S) { return S->Run(); }
Variant CallNoParamsMethodFn(TDCScripter *S, const QString &Name) { return S->CallNoParamsMethod(Name); }
void AddObjectToScriptFn(TDCScripter *S, TObject *Obj, const QString &Name, bool IsGlobal)
{
    S->AddObjectToScript(Obj, Name, IsGlobal);
}
Variant EvaluateFn(TDCScripter *S, const QString &Expr) { return S->Evaluate(Expr); }
TObject *GetModuleFn(TDCScripter *S) { return S->GetModule(); }
TObject *UsedModule(TDCScripter *S, const QString &Name) { return S->GetUsedModule(Name); }

// ---- event links, by the object and event a script names ----
TMethod EventOf(TObject *Instance, const QString &EventName, const TPropInfo *&Prop)
{
    // Common entry of the event functions: it checks the object, finds the property and returns
    // the handler now set. Prop is an output that callers may use only after a normal return,
    // since they leave it uninitialised.
    if (!Instance)
        throw EInvalidArgument(QStringLiteral("an object is needed"));
    Prop = GetPropInfo(Instance, EventName);
    // The property must exist and be of a method type. Without the kind test, an ordinary property
    // such as a number would be read as a handler.
    if (!Prop || Prop->PropType->Kind != tkMethod)
        throw EInvalidArgument(QStringLiteral("%1 has no event %2").arg(Instance->ClassName(), EventName));
    return GetMethodProp(Instance, Prop);
}
// IsEventCode(Obj, Event): the event calls a generated script handler.
bool IsEventCodeFn(TObject *Instance, const QString &EventName)
{
    const TPropInfo *prop;
    // The pointer from Code.get() is used within the same statement, while the returned TMethod
    // still exists. Do not keep it in a variable beyond that.
    return IsEventCode(EventOf(Instance, EventName, prop).Code.get());
}
// GetOldEventCode(Obj, Event): whether the script handler keeps a handler it replaced.
bool GetOldEventCodeFn(TObject *Instance, const QString &EventName)
{
    const TPropInfo *prop;
    // The replaced handler itself is not given to the script, only the fact that there is one.
    return GetOldEventCode(EventOf(Instance, EventName, prop).Code.get()) != nullptr;
}
// FreeEventCode(Obj, Event): the generated handler on top of the event goes.
void FreeEventCodeFn(TObject *Instance, const QString &EventName)
{
    const TPropInfo *prop;
    // An event whose handler is not a generated one is left alone, so calling this twice or on a
    // native handler does no harm. EventOf runs first and sets prop, which the restore below
    // needs.
    if (IsEventCode(EventOf(Instance, EventName, prop).Code.get()))
        RestoreOldEventHandler(Instance, prop);
}
void RestoreEventHandlersFn(TObject *Instance) { RestoreEventHandlers(Instance); }
void HookAllEventsFn(TComponent *Component, TDCScripter *Scripter)
{
    if (!Component || !Scripter)
        throw EInvalidArgument(QStringLiteral("HookAllEvents needs a component and a scripter"));
    HookAllEvents(Component, Scripter);
}
void UnhookAllEventsFn(TComponent *Component)
{
    // Unlike hooking, unhooking accepts null and does nothing, so a cleanup script need not test
    // first.
    if (Component)
        UnhookAllEvents(Component);
}
// Scripts can call this name but always get the error: the creator it would need cannot be written
// in a script.
void RegisterRWProcFn(const QString &Name)
{
    throw EInvalidOperation(QStringLiteral("RegisterRWProc: %1: a record creator is native code").arg(Name));
}
// VarToSet(Value, Size): the set as it is stored in Size bytes (1, 2 or 4), read back as an integer.
int VarToSetFn(Variant V, int Size)
{
    // Starts at zero because a size of 1 or 2 fills only part of the variable; the rest must not
    // hold leftovers.
    qint32 bits = 0;
    // Sizes other than 1 and 2 are treated as 4, so VarToSet is never asked to write more than the
    // four bytes of bits.
    VarToSet(&bits, Size == 1 || Size == 2 ? Size : 4, GetRefVariant(V));
    // The unsigned casts keep small sets positive: with Size 1 and all eight bits set the result
    // is 255, not -1. With Size 4 the bits are returned as they are, so a set using bit 31 reads
    // as a negative number.
    return Size == 1 ? int(quint8(bits)) : Size == 2 ? int(quint16(bits)) : bits;
}
QString ChrFn(int Code)
{
    // One UTF-16 code unit is the limit, 0 to 65535. The test stands before the narrowing cast,
    // which would otherwise turn 65536 into 0 without notice.
    if (Code < 0 || Code > 0xFFFF)
        throw ERangeError(QStringLiteral("_Chr: %1 is no character code").arg(Code));
    return QString(QChar(char16_t(Code)));
}
void GetRoutineNamesFn(TDCScripter *Scripter, TStrings *Strings)
{
    if (!Scripter || !Strings)
        throw EInvalidArgument(QStringLiteral("GetRoutineNames needs a scripter and a string list"));
    GetRoutineNames(Scripter, Strings);
}
Variant GetRegisteredClassInfoFn(int Index)
{
    // Valid indexes run from 0 to the count less one. The record is used right below without a
    // null test, so this check is what guards it.
    if (Index < 0 || Index >= GetRegisteredClassCount())
        throw ERangeError(QStringLiteral("GetRegisteredClassInfo: no class record %1").arg(Index));
    const TRegisteredClassInfo *c = GetRegisteredClassInfo(Index);
    TClassInfoSnapshot snap;
    // A record may lack a class reference; it then gets an empty name, while its counts and id are
    // still reported.
    snap.ClassName = c->ClassRef ? c->ClassRef->ClassName() : QString();
    snap.MethodCount = c->Methods.Count();
    snap.PropertyCount = c->Properties.Count();
    snap.DispID = c->DispID;
    // The script receives a copy of the snapshot, so the value stays usable after this function's
    // local is gone.
    return RecordCopyToVariant<TRegisteredClassInfoWrapper>(snap);
}
// A project's file list as a script gives it: one line per file, "ShortName=FileName" or a file name.
TIDEObjectList ObjectListOf(TStrings *Lines)
{
    if (!Lines)
        throw EInvalidArgument(QStringLiteral("a list of files is needed"));
    TIDEObjectList list;
    for (int i = 0; i < Lines->Count(); ++i) {
        const QString line = Lines->Strings(i);
        const int eq = line.indexOf(QLatin1Char('='));
        // Only the first equals sign splits the line, and it must not be the first character.
        // "Main=src/a.pas" gives Main and src/a.pas; "A=b=c" gives A and b=c. A line without the
        // sign, or starting with it, is taken whole as the file name, and the short name is then
        // derived from it: "src/my.unit.pas" gives my.unit. Empty lines are not skipped.
        if (eq > 0)
            list.Add(line.left(eq), line.mid(eq + 1));
        else
            list.Add(QFileInfo(line).completeBaseName(), line);
    }
    return list;
}
// The list is built completely before the run starts, so the script's string list may change
// afterwards without affecting the project. The modal variant below builds it the same way.
TObject *RunObjectListFn(TStrings *Lines) { return RunObjectList(ObjectListOf(Lines)); }
TObject *RunObjectListModalFn(TStrings *Lines) { return RunObjectListModal(ObjectListOf(Lines)); }
// RunRunner(Scripter): the scripter run as a program; nil when the run failed (it is freed then).
TObject *RunRunnerFn(TDCScripter *Scripter)
{
    if (!Scripter)
        throw EInvalidArgument(QStringLiteral("RunRunner needs a scripter"));
    // A failed run frees the scripter: never one that a call is still inside.
    if (Scripter->IsRunning())
        throw EInvalidOperation(QStringLiteral("RunRunner: the scripter is running"));
    // The variable is read again after the call, so the nil of a failed run can only come from
    // RunRunner changing it. Do not return a pointer saved before this line.
    RunRunner(Scripter);
    return Scripter;
}

// ---- the scripter's further members ----
TObject *LoadModuleFn(TDCScripter *S, const QString &FilerID, const QString &FileName)
{
    return S->LoadModule(FilerID, FileName);
}
bool GetUnitFileNameFn(TDCScripter *S, const QString &UnitName, QString &FilerID, QString &FileName)
{
    return S->GetUnitFileName(UnitName, FilerID, FileName);
}
bool CreateScriptRunnerFn(TDCScripter *S) { return S->CreateScriptRunner(); }
void RaiseScriptErrorFn(TDCScripter *S, const QString &Msg) { S->RaiseScriptError(Msg); }
bool CheckSyntaxExFn(TDCScripter *S, qint32 &Line, qint32 &Column, bool Strict)
{
    // The position is worked on in locals and copied back after the call. If the check throws, the
    // caller's Line and Column keep their old values; if it merely reports false, they receive the
    // position it set.
    int l = Line, c = Column;
    const bool ok = S->CheckSyntaxEx(l, c, Strict);
    Line = l;
    Column = c;
    return ok;
}
bool CheckSyntaxEx2Fn(TDCScripter *S, qint32 &Line, qint32 &Column, QString &ErrorText, bool Strict)
{
    // Same copying as in CheckSyntaxExFn, but ErrorText is passed straight through, so whatever
    // the call writes there reaches the script at once.
    int l = Line, c = Column;
    const bool ok = S->CheckSyntaxEx2(l, c, ErrorText, Strict);
    Line = l;
    Column = c;
    return ok;
}
// Writes one ShortName=FileName line for each entry, the format that ObjectListOf reads. A script
// can load this text into a string list and pass it to RunObjectList.
QString ObjectListText(TDCScripter *S)
{
    QStringList lines;
    const TIDEObjectList &list = S->ObjectList();
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Items(i).ShortName + QLatin1Char('=') + list.Items(i).FileName;
    return lines.join(QLatin1Char('\n'));
}

// ---- runners ----
// A runner a script made lives with the scripter it was made for (owned through a holder
// component): it never outlives the scripter it points at.
class TRunnerHolder : public TComponent {
public:
    // Passing Owner to TComponent is what ties the lifetimes: the scripter deletes its components,
    // and the holder deletes the runner. From here on the holder owns Runner, so nobody else may
    // delete it.
    TRunnerHolder(TDCScripter *Owner, TScriptRunner *Runner) : TComponent(Owner), FRunner(Runner) {}
    ~TRunnerHolder() override
    {
        // The notice goes out before the delete, while the pointer still names a live object.
        // Afterwards a script's handle to the runner would point at freed memory.
        NotifyObjectFreed(FRunner);
        delete FRunner;
    }
    TScriptRunner *Runner() const { return FRunner; }

private:
    TScriptRunner *FRunner;
};
// Searches the components of the runner's scripter for the holder of this runner. Null means that
// the runner was not made by CreateRunnerFn, or that it has no scripter; the loop condition covers
// the latter.
TRunnerHolder *HolderOf(TScriptRunner *R)
{
    TDCScripter *s = R->Scripter();
    for (int i = 0; s && i < s->ComponentCount(); ++i)
        if (auto *h = dynamic_cast<TRunnerHolder *>(s->Components(i)); h && h->Runner() == R)
            return h;
    return nullptr;
}
// TMyRunner.Create(Scripter, Name): a runner of a registered runner class for Scripter.
TObject *CreateRunnerFn(TClass Self, TDCScripter *Scripter, const QString &Name)
{
    if (!Scripter)
        throw EInvalidArgument(QStringLiteral("a runner is made for a scripter"));
    // Self is the class the script called Create on. It must be exactly a registered class; one
    // derived from a registered class is not matched and ends in the error below.
    for (TScriptRunClass cls : RegisteredScriptRunners())
        if (cls->Meta == Self) {
            TScriptRunner *r = cls->Create(Scripter, Name);
            // Not a leak: the new holder belongs to the scripter and is found again by HolderOf.
            // Without it nothing would free the runner, and FreeRunnerFn would refuse it.
            new TRunnerHolder(Scripter, r);
            return r;
        }
    throw EInvalidArgument(QStringLiteral("%1 is no registered runner class").arg(Self ? Self->ClassName() : QString()));
}
void RunnerScriptErrorFn(TScriptRunner *R, TObject *Sender, Variant ExcepInfo, qint32 CharNo, qint32 LineNo, bool &Handled)
{
    R->ScriptError(Sender, ScriptErrorInfo(ExcepInfo), CharNo, LineNo, Handled);
}
void StopScriptFn(TScriptRunner *R) { R->StopScript(); }
QString GetModuleAliasFn(TScriptRunner *R) { return R->GetModuleAlias(); }
void DoRemoveItemFn(TScriptRunner *R, const QString &Name) { R->DoRemoveItem(Name); }
// Only a runner a script made ends here; the scripter's own one ends with Stop.
void FreeRunnerFn(TScriptRunner *R)
{
    // The holder is looked up before anything else because it marks a runner as script-made. The
    // scripter's own runner has none, and deleting it here would leave the scripter with a
    // dangling pointer.
    TRunnerHolder *holder = HolderOf(R);
    if (!holder)
        throw EInvalidOperation(QStringLiteral("FreeRunner: the runner ends with its scripter (Stop)"));
    // A runner with a call in progress must not be deleted, as control would return into a freed
    // object. RunCount has to be back at 0 first.
    if (R->RunCount() > 0)
        throw EInvalidOperation(QStringLiteral("FreeRunner: the runner is running"));
    // Deleting the holder, not the runner, runs the notice and the delete in the right order and
    // takes the holder off the scripter's component list. Deleting R directly would make the
    // holder delete it a second time later.
    delete holder;
}
void DoInterruptFn(TScriptRunner *R) { R->DoInterrupt(); }
bool ParseScriptFn(TScriptRunner *R, const QString &Text) { return R->ParseScript(Text); }
void GetVarListFn(TScriptRunner *R, TStrings *List)
{
    if (!List)
        throw EInvalidArgument(QStringLiteral("GetVarList needs a string list"));
    R->GetVarList(*List);
}
Variant EvaluateExpressionFn(TScriptRunner *R, const QString &Expr) { return R->EvaluateExpression(Expr); }
Variant RunnerRunFn(TScriptRunner *R) { return R->Run(); }
void RunnerSaveToStreamFn(TScriptRunner *R, TObject *Stream)
{
    // RequiredDevice turns the script's stream object into the device the runner writes to; the
    // text passed along names the calling method. The other stream functions below follow the same
    // pattern.
    R->SaveToStream(TStream::RequiredDevice(Stream, QStringLiteral("SaveToStream")));
}
void RunnerLoadFromStreamFn(TScriptRunner *R, TObject *Stream)
{
    R->LoadFromStream(TStream::RequiredDevice(Stream, QStringLiteral("LoadFromStream")));
}
void SaveCompiledScriptToStreamFn(TDCScripter *S, TObject *Stream)
{
    S->SaveCompiledScriptToStream(TStream::RequiredDevice(Stream, QStringLiteral("SaveCompiledScriptToStream")));
}
void LoadCompiledScriptFromStreamFn(TDCScripter *S, TObject *Stream)
{
    S->LoadCompiledScriptFromStream(TStream::RequiredDevice(Stream, QStringLiteral("LoadCompiledScriptFromStream")));
}
void RunnerTraceIntoFn(TScriptRunner *R) { R->TraceInto(); }
void RunnerStepOverFn(TScriptRunner *R) { R->StepOver(); }
int RunnerExecutionLineFn(TScriptRunner *R) { return R->CurrentExecutionLine(); }
void GetWatchesPreffixesFn(TScriptRunner *R, QString &HexPrefix, QString &StringQuote)
{
    R->GetWatchesPreffixes(HexPrefix, StringQuote);
}
// The identifier is returned as a copied record, so changing its fields in a script leaves the
// runner's default untouched.
Variant DefaultCatIDFn(TAxScriptRunner *R) { return RecordCopyToVariant<TGUIDWrapper>(R->GetDefaultCatID()); }

// Fills the unit with all that scripts can see: classes first, then records, routines, members,
// variables, events and constants. The strings are the names used in scripts. A function above is
// not reachable from a script until it is listed here.
void Body(TBindingUnit &u)
{
    const TClass scripter = TDCScripter::StaticClass();
    const TClass runner = TScriptRunner::StaticClass();
    const TClass eventItem = TEventItem::StaticClass();
    const TClass eventItems = TEventItems::StaticClass();
    const TClass axRunner = TAxScriptRunner::StaticClass();
    u.Classes({TScriptEngineRunExceptionClass::StaticClass()});
    // Lets a script create the exception object itself, with the constructor shared by script
    // exceptions.
    u.ConstructorFn<&NewScriptExceptionObject<TScriptEngineRunExceptionClass>>(TScriptEngineRunExceptionClass::StaticClass());
    u.Classes({scripter, runner, eventItem, eventItems, TDCScriptAction::StaticClass(), TDCRecordWrapper::StaticClass(),
               axRunner, TVbScriptRunner::StaticClass(), TVbScriptEncodeRunner::StaticClass(),
               TJavaScriptRunner::StaticClass(), TJavaScriptEncodeRunner::StaticClass(),
               TPythonScriptRunner::StaticClass(), TPerlScriptRunner::StaticClass(),
               TEnableScriptRunner::StaticClass()});

    u.Record<TParamRecWrapper>("TParamRec");
    u.Record<TParamInfoWrapper>("TParamInfo");
    u.Record<TTypeConvertInfoWrapper>("TTypeConvertInfo");
    u.Proc<&RestoreEventHandlersFn>("RestoreEventHandlers");
    u.Proc<&HookAllEventsFn>("HookAllEvents");
    u.Proc<&UnhookAllEventsFn>("UnhookAllEvents");
    u.Proc<&FreeEventCodeFn>("FreeEventCode");
    u.Proc<&GetOldEventCodeFn>("GetOldEventCode");
    u.Proc<&IsEventCodeFn>("IsEventCode");
    u.Proc<&RegisterRWProcFn>("RegisterRWProc");
    u.Proc<&VarToSetFn>("VarToSet");
    u.Proc<&ChrFn>("_Chr");
    u.Proc<&GetRoutineNamesFn>("GetRoutineNames");
    u.Proc<&RunObjectListFn>("RunObjectList");
    u.Proc<&RunObjectListModalFn>("RunObjectListModal");
    u.Proc<&GetRegisteredClassInfoFn>("GetRegisteredClassInfo");
    u.Proc<&RunRunnerFn>("RunRunner");
    u.Proc<&RegisterConstFn>("RegisterConst");
    u.Proc<&UnregisterConstFn>("UnregisterConst");
    u.Proc<&UnregisterVarFn>("UnregisterVar");
    u.Proc<&UnregisterProcedureFn>("UnregisterProcedure");
    u.Proc<&VarFromObjectFn>("VarFromObject");
    u.Proc<&VarToObjectFn>("VarToObject");
    u.Proc<&VarFromSetFn>("VarFromSet");
    u.Proc<&VarToCharFn>("VarToChar");
    u.Proc<&VarToPointerFn>("VarToPointer");
    u.Proc<&PointerToVariantFn>("PointerToVariant");
    u.Proc<&GetRefVariantFn>("GetRefVariant");
    u.Proc<&InSetFn>("InSet");
    u.Proc<&GetDWordSizeFn>("GetDWordSize");
    u.Proc<&DCUnitFinalizationFn>("DCUnitFinalization");
    u.Proc<&FileCanBeExecutedFn>("FileCanBeExecuted");
    u.Proc<&ExternalRunProjectFn>("ExternalRunProject");
    u.Proc<&IsModuleRunningFn>("IsModuleRunning");
    u.Proc<&ResetRunningModuleFn>("ResetRunningModule");
    u.Proc<&RunUnitFn>("RunUnit");
    u.Proc<&RunUnitModalFn>("RunUnitModal");
    u.Proc<&UniRunUnitFn>("UniRunUnit");
    // ExecScript takes the raw argument block through ScriptProc because its script argument can
    // be a list or a text. It must therefore check its own argument count, as DispatchMethod below
    // does too.
    u.ScriptProc("ExecScript", &ExecScriptProc);
    u.Proc<&ExecuteJavaClassFn>("ExecuteJavaClass");
    u.Proc<&BreakRunningScriptFn>("BreakRunningScript");
    u.Proc<&GetRegisteredClassesListFn>("GetRegisteredClassesList");
    u.Proc<&GetRegisteredConstListFn>("GetRegisteredConstList");
    u.Proc<&GetRegisteredVarListFn>("GetRegisteredVarList");
    u.Proc<&GetRegisteredPropNamesFn>("GetRegisteredPropNames");
    u.Proc<&GetRegisteredProcListFn>("GetRegisteredProcList");
    u.Proc<&GetRegisteredConstFn>("GetRegisteredConst");
    u.Proc<&IsIdentRegisteredFn>("IsIdentRegistered");
    u.Proc<&IsConstRegisteredFn>("IsConstRegistered");
    u.Proc<&IsClassRegisteredFn>("IsClassRegistered");
    u.Proc<&IsPropRegisteredFn>("IsPropRegistered");
    u.Proc<&IsMethodRegisteredFn>("IsMethodRegistered");
    u.Proc<&IsVarRegisteredFn>("IsVarRegistered");

    u.MethodFn<&ScriptErrorFn>(scripter, "ScriptError");
    u.Method<&TDCScripter::TraceInto>(scripter, "TraceInto");
    u.Method<&TDCScripter::StepOver>(scripter, "StepOver");
    u.Method<&TDCScripter::CurrentExecutionLine>(scripter, "CurrentExecutionLine");
    u.Method<&TDCScripter::StopScripts>(scripter, "StopScripts");
    u.Method<&TDCScripter::Stop>(scripter, "Stop");
    u.Method<&TDCScripter::InterruptScript>(scripter, "InterruptScript");
    u.MethodFn<&AddObjectToScriptFn>(scripter, "AddObjectToScript");
    u.Method<&TDCScripter::RemoveItem>(scripter, "RemoveItem");
    u.MethodFn<&RunFn>(scripter, "Run");
    u.ScriptMethod(scripter, "DispatchMethod", &DispatchMethodMethod);
    u.MethodFn<&CallNoParamsMethodFn>(scripter, "CallNoParamsMethod");
    u.MethodFn<&GetModuleFn>(scripter, "GetModule");
    // CheckSyntax is overloaded, so the cast is needed to choose the form without parameters.
    u.Method<static_cast<bool (TDCScripter::*)()>(&TDCScripter::CheckSyntax)>(scripter, "CheckSyntax");
    u.MethodFn<&EvaluateFn>(scripter, "Evaluate");
    u.Method<&TDCScripter::EvaluateRun>(scripter, "EvaluateRun");
    u.Method<&TDCScripter::SaveCompiledScriptToFile>(scripter, "SaveCompiledScriptToFile");
    u.Method<&TDCScripter::LoadCompiledScriptFromFile>(scripter, "LoadCompiledScriptFromFile");
    u.MethodFn<&SaveCompiledScriptToStreamFn>(scripter, "SaveCompiledScriptToStream");
    u.MethodFn<&LoadCompiledScriptFromStreamFn>(scripter, "LoadCompiledScriptFromStream");
    u.Method<&TDCScripter::GetDisplayScriptName>(scripter, "GetDisplayScriptName");
    u.Method<&TDCScripter::IsRunning>(scripter, "IsRunning");
    u.Method<&TDCScripter::UseUnit>(scripter, "UseUnit");
    u.Method<&TDCScripter::UnloadUnit>(scripter, "UnloadUnit");
    u.MethodFn<&LoadModuleFn>(scripter, "LoadModule");
    u.MethodFn<&GetUnitFileNameFn>(scripter, "GetUnitFileName");
    u.MethodFn<&CreateScriptRunnerFn>(scripter, "CreateScriptRunner");
    u.MethodFn<&RaiseScriptErrorFn>(scripter, "RaiseScriptError");
    u.MethodFn<&CheckSyntaxExFn>(scripter, "CheckSyntaxEx");
    u.MethodFn<&CheckSyntaxEx2Fn>(scripter, "CheckSyntaxEx2");
    // No setter is given, so the text is read-only, and it is built anew from the scripter's list
    // at each reading.
    u.PropertyFn(scripter, "ObjectList", 0, false,
                 [](TObject *o, TArgs) { return Variant(ObjectListText(thunk::SelfAs<TDCScripter>(o))); });
    u.Property<&TDCScripter::FilerID, &TDCScripter::SetFilerID>(scripter, "FilerID");
    u.Property<&TDCScripter::ModuleClassName>(scripter, "ModuleClassName");
    u.Property<&TDCScripter::Project, &TDCScripter::SetProject>(scripter, "Project");
    u.Property<&TDCScripter::RunFailed>(scripter, "RunFailed");
    u.Property<&TDCScripter::ScriptRun>(scripter, "ScriptRun");
    u.Property<&TDCScripter::UnitName>(scripter, "UnitName");
    u.Property<&TDCScripter::HookAllEvents, &TDCScripter::SetHookAllEvents>(scripter, "HookAllEvents");
    u.Property<&TDCScripter::DebugObject, &TDCScripter::SetDebugObject>(scripter, "DebugObject");
    u.IndexedProperty<&TDCScripter::GetScriptVar, &TDCScripter::SetScriptVar>(scripter, "ScriptVars");
    // The 1 is the number of indexes, here the module's name found in a[0]. The lookup goes
    // through the scripter by name and gives the module as an object.
    u.PropertyFn(scripter, "UsedModules", 1, false, [](TObject *o, TArgs a) {
        return VarFromObject(UsedModule(thunk::SelfAs<TDCScripter>(o), GetRefVariant(a[0]).AsString()));
    });

    // A class method: it is called on the runner class, which arrives as Self, since no instance
    // exists yet.
    u.ClassMethod<&CreateRunnerFn>(runner, "Create");
    u.MethodFn<&RunnerScriptErrorFn>(runner, "ScriptError");
    u.MethodFn<&StopScriptFn>(runner, "StopScript");
    u.MethodFn<&GetModuleAliasFn>(runner, "GetModuleAlias");
    u.MethodFn<&DoRemoveItemFn>(runner, "DoRemoveItem");
    u.MethodFn<&FreeRunnerFn>(runner, "FreeRunner");
    u.MethodFn<&DoInterruptFn>(runner, "DoInterrupt");
    u.Method<&TScriptRunner::GetIDByName>(runner, "GetIDByName");
    u.MethodFn<&ParseScriptFn>(runner, "ParseScript");
    u.Method<&TScriptRunner::RemoveItem>(runner, "RemoveItem");
    u.MethodFn<&GetVarListFn>(runner, "GetVarList");
    u.Method<&TScriptRunner::SetVarValue>(runner, "SetVarValue");
    u.Method<&TScriptRunner::GetVarValue>(runner, "GetVarValue");
    u.MethodFn<&EvaluateExpressionFn>(runner, "EvaluateExpression");
    u.MethodFn<&RunnerRunFn>(runner, "Run");
    u.MethodFn<&RunnerSaveToStreamFn>(runner, "SaveToStream");
    u.MethodFn<&RunnerLoadFromStreamFn>(runner, "LoadFromStream");
    u.MethodFn<&RunnerTraceIntoFn>(runner, "TraceInto");
    u.MethodFn<&RunnerStepOverFn>(runner, "StepOver");
    u.MethodFn<&RunnerExecutionLineFn>(runner, "CurrentExecutionLine");
    u.MethodFn<&GetWatchesPreffixesFn>(runner, "GetWatchesPreffixes");
    u.MethodFn<&DefaultCatIDFn>(axRunner, "GetDefaultCatID");
    // CatID: a value that is no TGUID record changes nothing.
    u.PropertyFn(
        axRunner, "CatID", 0, false,
        [](TObject *o, TArgs) { return RecordCopyToVariant<TGUIDWrapper>(thunk::SelfAs<TAxScriptRunner>(o)->GetCatID()); },
        [](TObject *o, TArgs a) {
            // Stays null unless the value is a record, and the test below relies on that.
            TDCRecordWrapper *w = nullptr;
            try {
                // The lookup throws for an object that is no record. The exception is caught here
                // so that the assignment has no effect, instead of stopping the script.
                w = RecordWrapperOfVariant(GetRefVariant(a[0]));
            } catch (const EInvalidCast &) {
                DropError("an object that is no record leaves the identifier as it is");
                return;
            }
            // A null pointer and a record of another type both give null here, so only a TGUID
            // record reaches SetCatID. The getter returns a copy: a script that wants to change
            // one part must read CatID, change the copy and assign it back whole.
            if (auto *guid = dynamic_cast<TGUIDWrapper *>(w))
                thunk::SelfAs<TAxScriptRunner>(o)->SetCatID(guid->Record());
        });
    u.Property<&TScriptRunner::DefaultObject>(runner, "DefaultObject");
    u.Property<&TScriptRunner::GetSilent, &TScriptRunner::SetSilent>(runner, "Silent");
    u.Property<&TScriptRunner::ScriptName>(runner, "ScriptName");
    u.Property<&TScriptRunner::Scripter>(runner, "Scripter");
    u.PropertyFn(runner, "StrictSyntaxCheck", 0, false,
                 [](TObject *o, TArgs) { return Variant(thunk::SelfAs<TScriptRunner>(o)->StrictSyntaxCheck); });

    // An event item does not know its scripter directly; the way leads from the item to its
    // collection and from there to the collection's owner. If the item is in no owned collection,
    // or the owner is no scripter, the result is a null object.
    u.PropertyFn(eventItem, "Scripter", 0, false, [](TObject *o, TArgs) {
        auto *items = dynamic_cast<TOwnedCollection *>(thunk::SelfAs<TEventItem>(o)->Collection());
        return VarFromObject(items ? dynamic_cast<TDCScripter *>(items->GetOwner()) : nullptr);
    });
    u.PropertyFn(eventItems, "Items", 1, true, [](TObject *o, TArgs a) {
        return VarFromObject(thunk::SelfAs<TEventItems>(o)->Items(thunk::FromVariant<int>(a[0])));
    });

    // Bound by address, so scripts work on the program's own variable and not on a copy.
    u.Var("AppName", &AppName);
    // The cookie of this process's debug application (0 until it exists).
    u.VarFn(
        "_AppHandle",
        [](TObject *, TArgs) {
            // The lock covers reading as well as writing, so both sides see a whole value. It is
            // released on every way out, also when a conversion throws.
            std::lock_guard lock(fPDMLock);
            return Variant(qint32(_AppHandle));
        },
        [](TObject *, TArgs a) {
            std::lock_guard lock(fPDMLock);
            // The cookie is unsigned, but scripts handle it as a signed 32-bit integer. A value of
            // 0x80000001 reads as -2147483647, and writing that number back restores the same
            // bits.
            _AppHandle = uint32_t(GetRefVariant(a[0]).AsInteger());
        });
    // Read-only, and reading it takes no lock here: each access returns a new copy of the lock's
    // state, which may be out of date by the time the script looks at it.
    u.VarFn("fPDMLock", [](TObject *, TArgs) { return RecordCopyToVariant<TCriticalSectionWrapper>(PDMLockImage()); });

    u.Event<TGetUserVarIDProc>();
    u.Event<TGetUserVarProc>();
    u.Event<TSetUserVarProc>();
    u.Event<TGetScriptNamePathProc>();
    u.Event<TGetParentScripterProc>();
    u.Event<TGetUnitScripterProc>();
    u.Event<TGetUnitFileNameProc>();
    u.Event<TAutoCreateFormHandler>();
    u.Event<TModuleLoadedProc>();
    u.Event<TScriptInitFinalProc>();
    u.Event<TSimpleObjectProc>();

    // Several type codes are listed under two names with the same value, such as PCharTypeInfo and
    // TypeInfoPChar, so scripts may use either; change both together. tNoTypeInfoTypes is a bit
    // set with one bit for each listed code: a code of 3 would add 1 << 3 = 8. A script can test
    // it with InSet(code, tNoTypeInfoTypes).
    u.Consts({{"SRunnerExtension", SRunnerExtension}, {"SRunnerDescription", SRunnerDescription},
              {"ExternalRunner", ExternalRunner}, {"SCRIPTERROREVENTNAME", SCRIPTERROREVENTNAME},
              {"SCRIPTERRORFILENAME", SCRIPTERRORFILENAME}, {"PCharTypeInfo", TypeInfoPChar},
              {"TypeInfoPChar", TypeInfoPChar}, {"PWideCharTypeInfo", TypeInfoPWideChar},
              {"TypeInfoPWideChar", TypeInfoPWideChar}, {"RealTypeInfo", TypeInfoReal},
              {"TypeInfoReal", TypeInfoReal}, {"UntypedTypeInfo", TypeInfoUntyped},
              {"TypeInfoUntyped", TypeInfoUntyped}, {"ArrayOfConstInfo", TypeInfoArrayOfConst},
              {"TypeInfoArrayOfConst", TypeInfoArrayOfConst}, {"PointerInfo", TypeInfoPointer},
              {"TypeInfoPointer", TypeInfoPointer}, {"PWideCharInfo", 7},
              {"tNoTypeInfoTypes", (1 << TypeInfoPChar) | (1 << TypeInfoPWideChar) | (1 << TypeInfoReal) |
                                       (1 << TypeInfoUntyped) | (1 << TypeInfoArrayOfConst) | (1 << TypeInfoPointer)},
              {"MaxParams", MaxParams}, {"valoffset", 12}, {"DCShowWarnIfNoEventType", DCShowWarnIfNoEventType}});
}

} // namespace

TBindingUnit &Dcscript_d5()
{
    // Created at the first call and kept until the program ends, so each caller gets the same unit
    // and may hold on to the reference. Initialisation of a local static is guarded by the
    // language, so two threads calling at once still create it only once.
    static TBindingUnit unit(QStringLiteral("Dcscript_d5"), Body);
    return unit;
}

} // namespace vel
