#pragma once
// TMethodInfo: the registration record of one script-callable routine, method or
// event signature.
#include "engine/registry/TypeConvert.h"
#include <QList>
#include <mutex>

namespace vel {

struct TFfiCallData;  // prepared libffi call description (CallBridge.cpp)

class TMethodInfo {
public:
    TMethodInfo() = default;
    ~TMethodInfo();
    TMethodInfo(const TMethodInfo &) = delete;
    TMethodInfo &operator=(const TMethodInfo &) = delete;

    int ParamCount = 0;
    // Native entry point, or a selector: |Address| < 65535 and above -200 is a
    // virtual slot offset (served by the per-class slot table); a dynamic method's
    // index is stored as -199 - Address.
    intptr_t Address = 0;
    // Typed C++ entry of our own bindings; when set it is called instead of Address.
    TMethodThunk Thunk = nullptr;
    // Thunk's form with the arguments in place (typed instance methods; see TMethodSlotThunk).
    TMethodSlotThunk SlotThunk = nullptr;
    // The integer form of SlotThunk, where the signature has one (see TMethodIntThunk).
    TMethodIntEntry IntThunk;
    TTypeDesc ResultType;
    int StackSize = 0;
    QList<TParamRec> Params;
    TMethodTypeData TypeData;
    TMethodType MethodType = mtProc;
    TCallType CallType = cRegister;
    bool HasSelf = false;
    bool IsVirtual = false;
    bool IsDynamic = false;

    // Where the record is filed, and its dispatch id (0 before it is filed).
    QString Name;
    TClass OwnerClass = nullptr;
    int32_t DispID = 0;
    // Bindings may keep data for their thunk here (a member pointer, a functor).
    const void *ThunkData = nullptr;

    // Fills the record from a registration (type data, the type descriptions of the
    // parameters and, for a function, the result as the last element).
    void Fill(TMethodType Kind, const TMethodTypeData &Data, const QList<TTypeDesc> &Types,
              intptr_t Addr, TCallType Call, bool WithSelf);
    // Appends one parameter (external declarations build their record this way).
    void AddParam(TTypeDesc Type, quint8 Flags, const QString &ParamName = {});

    // libffi description, made on the first native call.
    TFfiCallData *FfiData() const;

private:
    mutable std::once_flag FFfiOnce;
    mutable TFfiCallData *FFfi = nullptr;
};

} // namespace vel
