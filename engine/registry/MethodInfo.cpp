// TMethodInfo: the registration record of a script-callable routine or event signature.
#include "engine/registry/MethodInfo.h"
#include "platform/vcl/Component.h"

namespace vel {

// Builds the record that describes a routine to the call code: its address or selector, its result
// type and a conversion record per parameter. Fill sets everything from a complete registration,
// while AddParam extends a record one parameter at a time; both run each typed parameter through
// the conversion table and pass StackSize along from one to the next. FromEvent produces the type
// data Fill takes, from an event's description.
void DestroyFfiData(TFfiCallData *Data);  // CallBridge.cpp

TInstance::TInstance(TObject *AObject) : Object(AObject), Class(AObject ? ClassOf(AObject) : nullptr) {}

TMethodTypeData TMethodTypeData::FromEvent(const TEventTypeInfo &Event)
{
    TMethodTypeData d;
    d.IsFunction = Event.ResultType != nullptr;
    for (const TEventParamInfo &p : Event.Params)
        d.Params.append(TParamTypeData{p.Flags, p.Name, p.Type ? p.Type->Name : QString()});
    if (Event.ResultType)
        d.ResultTypeName = Event.ResultType->Name;
    return d;
}

TMethodInfo::~TMethodInfo()
{
    DestroyFfiData(FFfi);
}

void TMethodInfo::Fill(TMethodType Kind, const TMethodTypeData &Data, const QList<TTypeDesc> &Types, intptr_t Addr,
                       TCallType Call, bool WithSelf)
{
    if (Data.Params.size() > MaxParams)
        throw EInvalidArgument(QStringLiteral("Routine %1 has %2 parameters; at most %3 are supported")
                                   .arg(Name).arg(Data.Params.size()).arg(MaxParams));
    TypeData = Data;
    Address = Addr;
    CallType = Call;
    MethodType = Kind;
    HasSelf = WithSelf;
    StackSize = 0;
    IsVirtual = IsDynamic = false;
    // A small Addr is a selector, not code, unless a thunk is set or the kind is a script routine;
    // Thunk must therefore be assigned before Fill. From -199 up it is a virtual slot. Below that
    // it is dynamic, and -200 is stored as index 1, -201 as 2.
    if (Addr > -65535 && Addr < 65535 && !Thunk && Kind != mtScriptProc && Kind != mtScriptMethod) {
        if (Addr > -200) {
            IsVirtual = true;
        } else {
            IsDynamic = true;
            Address = -199 - Addr;
        }
    }
    ParamCount = int(Data.Params.size());
    Params.resize(ParamCount);
    for (TParamRec &p : Params)
        p = TParamRec();
    const int high = int(Types.size()) - 1;
    ResultType = TTypeDesc();
    // A function's result type is the last element of Types. Two parameters and a result make high
    // 2, and the loop below stops at index 1, so the result is never taken for a parameter.
    if (Data.IsFunction && high >= 0)
        ResultType = Types[high];
    else if (Kind == mtConstructor)
        ResultType = TTypeDesc(PersistentClass()->ClassInfo());
    // If Types is shorter than the parameter list, the remaining records keep their defaults.
    for (int i = 0; i <= std::min(high, ParamCount - 1); ++i) {
        const TTypeConvertInfo *info = GetConvertInfo(Types[i]);
        if (!info)
            throw EInvalidArgument(QStringLiteral("Parameter %1 of %2 has a type without conversions (%3)")
                                       .arg(Data.Params[i].Name, Name, Data.Params[i].TypeName));
        TypeConvertToParamRec(*info, Params[i], Data.Params[i].Flags, StackSize, Types[i]);
    }
}

void TMethodInfo::AddParam(TTypeDesc Type, quint8 Flags, const QString &ParamName)
{
    if (ParamCount >= MaxParams)
        throw EInvalidArgument(QStringLiteral("Routine %1 has more than %2 parameters").arg(Name).arg(MaxParams));
    TParamRec rec;
    if (Type.IsNone()) {
        // An untyped parameter: a raw pointer-sized value without conversions.
        rec.PSize = int(sizeof(void *));
        rec.UseRegister = true;
        rec.ParamFlags = Flags;
        rec.Shape = TNativeShape::Pointer;
        // Typed parameters have StackSize handed to the conversion call; this branch makes no such
        // call and adds the size itself.
        StackSize += rec.PSize;
    } else {
        const TTypeConvertInfo *info = GetConvertInfo(Type);
        if (!info)
            throw EInvalidArgument(QStringLiteral("Parameter %1 of %2 has a type without conversions").arg(ParamName, Name));
        TypeConvertToParamRec(*info, rec, Flags, StackSize, Type);
    }
    Params.append(rec);
    // TypeData must grow together with Params, as both are indexed by the same parameter number.
    TypeData.Params.append(TParamTypeData{Flags, ParamName, Type.Info() ? Type.Info()->Name : QString()});
    ParamCount = int(Params.size());
}

} // namespace vel
