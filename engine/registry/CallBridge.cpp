// CallMethod: a registered routine called with script arguments, through its typed thunk or
// through libffi with the frame laid out from its signature.
#include "engine/registry/CallBridge.h"
#include "platform/rtl/TextAppend.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "engine/registry/VarConv.h"
#include "platform/com/HResult.h"
#include "platform/rtl/CodePage.h"
#include <ffi.h>
#include <cstring>
#include <vector>

namespace vel {

using S = TNativeShape;

// A libffi description of a native routine, prepared once per record.
struct TFfiCallData {
    // ffi_prep_cif keeps a pointer to the elements of ArgTypes in here, so that vector must not
    // grow or be replaced once Prepare has described the call.
    ffi_cif Cif{};
    std::vector<ffi_type *> ArgTypes;
    ffi_type *ReturnType = &ffi_type_void;
    QString Error;  // why the routine cannot be called natively; empty when it can
};

void DestroyFfiData(TFfiCallData *data) { delete data; }

namespace {

bool IsPointerShape(S s)
{
    switch (s) {
    case S::LString: case S::WString: case S::Interface: case S::Class: case S::PChar: case S::PWideChar:
    case S::Pointer: case S::DynArray: case S::Method: case S::Untyped: case S::Variant: case S::ShortString:
        return true;
    default:
        return false;
    }
}

// The libffi type of a value passed as one argument, or null when the shape has no such form. Comp
// and Currency travel as 64-bit integers. Prepare turns a null into an Error.
ffi_type *ValueType(S s)
{
    switch (s) {
    case S::Bool: case S::UInt8: return &ffi_type_uint8;
    case S::Int8: return &ffi_type_sint8;
    case S::Int16: return &ffi_type_sint16;
    case S::UInt16: return &ffi_type_uint16;
    case S::Int32: return &ffi_type_sint32;
    case S::UInt32: return &ffi_type_uint32;
    case S::Int64: case S::Comp: case S::Currency: return &ffi_type_sint64;
    case S::Single: return &ffi_type_float;
    case S::Double: case S::Real: return &ffi_type_double;
    case S::Extended: return &ffi_type_longdouble;
    default: return IsPointerShape(s) ? &ffi_type_pointer : nullptr;
    }
}

bool IsOpenArray(S s) { return s == S::OpenArray || s == S::ArrayOfConst; }

// Lists the argument types in the order FfiCall pushes its values: Self, the parameters, the
// safecall result place. A method with Self, an Int32 and an open array gets four types: pointer,
// sint32, pointer, sint64. A failure is stored in Error instead of thrown, so the record keeps it
// and FfiCall raises it on each attempt.
TFfiCallData *Prepare(const TMethodInfo &info)
{
    auto *d = new TFfiCallData;
    if (info.MethodType == mtConstructor || info.MethodType == mtDestructor) {
        d->Error = QStringLiteral("%1: native constructors and destructors are called through typed bindings only").arg(info.Name);
        return d;
    }
    if (info.HasSelf)
        d->ArgTypes.push_back(&ffi_type_pointer);
    for (const TParamRec &p : info.Params) {
        if (IsOpenArray(p.Shape)) {
            d->ArgTypes.push_back(&ffi_type_pointer);
            d->ArgTypes.push_back(&ffi_type_sint64);  // the high index
        } else if (p.IsByRef()) {
            d->ArgTypes.push_back(&ffi_type_pointer);
        } else if (ffi_type *t = ValueType(p.Shape)) {
            d->ArgTypes.push_back(t);
        } else {
            d->Error = QStringLiteral("%1: a parameter type that a native routine cannot take").arg(info.Name);
            return d;
        }
    }
    // The C result of a safecall routine is its HRESULT; the declared result travels through one
    // more pointer at the end. FfiCall appends the matching value under the same condition, so the
    // two must change together.
    if (info.CallType == cSafeCall) {
        d->ArgTypes.push_back(&ffi_type_pointer);
        d->ReturnType = &ffi_type_sint32;
    } else if (!info.ResultType.IsNone()) {
        const TTypeConvertInfo *r = GetConvertInfo(info.ResultType);
        ffi_type *t = r ? ValueType(r->Shape) : nullptr;
        // ValueType gives these four shapes a pointer type, which is meant for arguments; its
        // answer alone would let them through as results.
        if (!t || r->Shape == S::Variant || r->Shape == S::ShortString || r->Shape == S::Method || r->Shape == S::Untyped) {
            d->Error = QStringLiteral("%1: a result type that a native routine cannot return").arg(info.Name);
            return d;
        }
        d->ReturnType = t;
    }
    if (ffi_prep_cif(&d->Cif, FFI_DEFAULT_ABI, unsigned(d->ArgTypes.size()), d->ReturnType, d->ArgTypes.data()) != FFI_OK)
        d->Error = QStringLiteral("%1: libffi cannot describe this call").arg(info.Name);
    return d;
}

// One parameter's storage during a call: the native value made by the table and
// the C value handed to the routine when the two differ (strings).
struct TSlot {
    // ConstructNative builds the value in place, so the native form of a shape has to fit these
    // 256 bytes and this alignment.
    alignas(16) unsigned char Native[256];
    void *C = nullptr;
    void *Ref = nullptr;
    // Owns the ANSI text that C points to, so it has to outlive the native call.
    QByteArray Bytes;
    const TParamRec *Rec = nullptr;
    bool Constructed = false;
};

// Runs every finalizer and destroys every native value, on every path.
struct TSlotsGuard {
    std::vector<TSlot> &Frame;
    ~TSlotsGuard()
    {
        for (TSlot &s : Frame) {
            if (!s.Constructed)
                continue;
            // The finalizer works on the native value and therefore runs before DestroyNative ends
            // it.
            if (s.Rec->Finalizer)
                s.Rec->Finalizer(s.Native);
            DestroyNative(s.Rec->Shape, s.Native);
        }
    }
};

// Returns the address of the argument's value, which is what libffi expects. Strings need a
// separate C pointer, kept in the slot, because Native holds a QString.
void *CValueOf(TSlot &s)
{
    switch (s.Rec->Shape) {
    case S::LString:
        s.Bytes = StringToAnsi(*reinterpret_cast<QString *>(s.Native));
        s.C = s.Bytes.data();
        return &s.C;
    case S::WString: s.C = const_cast<char16_t *>(TerminatedText(*reinterpret_cast<QString *>(s.Native))); return &s.C;
    case S::Method:
        s.C = nullptr;
        return &s.C;
    default:
        return s.Native;
    }
}

// After the call: a string the routine handed back through a var parameter.
void ReadBackC(TSlot &s)
{
    // Only strings need this step: their C pointer lives apart from the QString in Native, while
    // the shapes CValueOf passes straight from Native were changed there by the routine itself.
    // The text ends at the first zero character.
    if (s.Rec->Shape == S::LString) {
        const char *p = static_cast<const char *>(s.C);
        *reinterpret_cast<QString *>(s.Native) = p ? DecodeCodePage(p, qsizetype(std::strlen(p)), AnsiCodePage) : QString();
    } else if (s.Rec->Shape == S::WString) {
        const char16_t *p = static_cast<const char16_t *>(s.C);
        *reinterpret_cast<QString *>(s.Native) = p ? QString::fromUtf16(p) : QString();
    }
}

// The result of a native routine (its C value) as a script value.
void ConvertResult(const TMethodInfo &info, void *place, Variant &result)
{
    const TTypeConvertInfo *r = GetConvertInfo(info.ResultType);
    if (r->Shape == S::LString || r->Shape == S::WString) {
        QString text;
        if (r->Shape == S::LString) {
            const char *p = *static_cast<const char *const *>(place);
            text = p ? DecodeCodePage(p, qsizetype(std::strlen(p)), AnsiCodePage) : QString();
        } else {
            const char16_t *p = *static_cast<const char16_t *const *>(place);
            text = p ? QString::fromUtf16(p) : QString();
        }
        result = Variant(text);
        return;
    }
    r->FromNative(place, result, 0);
}

void FfiCall(TInstance self, const TMethodInfo &info, void *code, int n, Variant *args, Variant &result)
{
    TFfiCallData *ffi = info.FfiData();
    if (!ffi->Error.isEmpty())
        throw EInvalidOperation(ffi->Error);
    // Sized once and never grown: values collects addresses inside these slots, and a reallocation
    // would leave them dangling.
    std::vector<TSlot> frame(size_t(info.ParamCount));
    TSlotsGuard guard{frame};
    std::vector<void *> values;
    values.reserve(ffi->ArgTypes.size());
    void *selfValue = self.Object ? static_cast<void *>(self.Object) : const_cast<TMetaClass *>(self.Class);
    // A class method gets the class as Self even when the script called it on an object.
    if (info.MethodType == mtClassMethod)
        selfValue = const_cast<TMetaClass *>(self.Class);
    if (info.HasSelf)
        values.push_back(&selfValue);
    // Script arguments arrive last first, hence the mirrored index: with n = 3, parameter 0 reads
    // args[2] and parameter 2 reads args[0].
    for (int k = 0; k < n; ++k) {
        TSlot &s = frame[size_t(k)];
        s.Rec = &info.Params[k];
        std::memset(s.Native, 0, sizeof s.Native);
        ConstructNative(s.Rec->Shape, s.Native);
        s.Constructed = true;
        if (s.Rec->ToNative)
            s.Rec->ToNative(GetRefVariant(args[n - 1 - k]), s.Native, s.Rec->ElemType);
        if (IsOpenArray(s.Rec->Shape)) {
            auto *arr = reinterpret_cast<TOpenArray *>(s.Native);  // Data and High lead both layouts
            values.push_back(&arr->Data);
            values.push_back(&arr->High);
            continue;
        }
        void *c = CValueOf(s);
        // libffi takes the address of each argument, and a by-reference argument is itself an
        // address. Ref gives that address a place to stay until the call is over.
        if (s.Rec->IsByRef()) {
            s.Ref = c;
            values.push_back(&s.Ref);
        } else {
            values.push_back(c);
        }
    }
    alignas(16) unsigned char resultPlace[32] = {};
    void *resultPtr = resultPlace;
    if (info.CallType == cSafeCall)
        values.push_back(&resultPtr);
    // libffi widens small integer results to a full register word, so the buffer must be larger
    // than the declared type may suggest; 32 bytes also hold a long double.
    alignas(16) unsigned char ret[32] = {};
    ffi_call(&ffi->Cif, reinterpret_cast<void (*)()>(code), ret, values.data());

    if (info.CallType == cSafeCall) {
        HRESULT hr;
        std::memcpy(&hr, ret, sizeof hr);
        // A failed HRESULT raises here, before the result or a var argument is written, and the
        // guard still cleans the frame.
        OleCheck(hr);
    }
    if (!info.ResultType.IsNone())
        ConvertResult(info, info.CallType == cSafeCall ? resultPlace : ret, result);
    else
        result.Clear();
    for (int k = 0; k < n; ++k) {
        TSlot &s = frame[size_t(k)];
        if (!s.Rec->IsByRef() || !s.Rec->FromNative)
            continue;
        // Only an argument the script passed by reference has a target to update. ReadBackC goes
        // first because FromNative reads the value from Native.
        if (Variant *target = args[n - 1 - k].RefTarget()) {
            ReadBackC(s);
            s.Rec->FromNative(s.Native, *target, KeepNative);
        }
    }
}

} // namespace

TFfiCallData *TMethodInfo::FfiData() const
{
    // Threads that make the first call together wait for a single Prepare. Its answer, errors
    // included, then serves every later call.
    std::call_once(FFfiOnce, [this] { FFfi = Prepare(*this); });
    return FFfi;
}

void CallMethod(TInstance instance, const TMethodInfo &info, int argCount, Variant *args, Variant &result)
{
    if (info.MethodType == mtScriptProc) {
        reinterpret_cast<TScriptProc>(info.Address)(argCount, args, result);
        return;
    }
    if (info.MethodType == mtScriptMethod) {
        reinterpret_cast<TScriptMethod>(info.Address)(instance.Object, argCount, args, result);
        return;
    }
    // The script forms above receive the count and skip this check; from here on the count must
    // match exactly, since the frame is indexed by parameter.
    if (argCount != info.ParamCount)
        throw EInvalidArgument(QStringLiteral("%1 takes %2 arguments, not %3").arg(info.Name).arg(info.ParamCount).arg(argCount));
    TMethodThunk thunk = info.Thunk;
    intptr_t address = info.Address;
    if (info.IsVirtual || info.IsDynamic) {
        if (!FindSlotCode(instance.Class, info, thunk, address))
            throw EInvalidOperation(QStringLiteral("%1: class %2 has no code for this virtual method")
                                        .arg(info.Name, instance.Class ? instance.Class->ClassName() : QStringLiteral("nil")));
    }
    // A typed thunk wins over the raw address, so libffi is used only for routines without one.
    if (thunk) {
        thunk(info, instance, argCount, args, result);
        return;
    }
    if (!address)
        throw EInvalidOperation(QStringLiteral("%1 has no entry point").arg(info.Name));
    FfiCall(instance, info, reinterpret_cast<void *>(address), argCount, args, result);
}

QList<TFrameEntry> BuildFrameLayout(const TMethodInfo &info)
{
    QList<TFrameEntry> entries;
    const int pointerWords = GetDWordSize(int(sizeof(void *)));
    if (info.HasSelf)
        entries.append(TFrameEntry{TEntryRole::Self, TEntryKind::Register, -1, pointerWords});
    for (int k = 0; k < info.ParamCount; ++k) {
        const TParamRec &p = info.Params[k];
        TFrameEntry e{TEntryRole::Param, TEntryKind::Value, k, GetDWordSize(p.PSize)};
        // Being by reference outranks UseRegister. An open array gets a single entry here,
        // although Prepare gives it two libffi types.
        if (p.IsByRef())
            e.Kind = TEntryKind::ByAddress;
        else if (p.UseRegister)
            e.Kind = TEntryKind::Register;
        entries.append(e);
    }
    if (info.CallType == cSafeCall)
        entries.append(TFrameEntry{TEntryRole::SafeCallResult, TEntryKind::ByAddress, -1, pointerWords});
    return entries;
}

} // namespace vel
