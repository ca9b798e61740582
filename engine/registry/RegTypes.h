#pragma once
// Vocabulary of the registration interface: routine kinds, calling conventions,
// type descriptions, parameter flags and the callback types bindings supply.
#include "platform/variant/Variant.h"
#include "platform/vcl/TypInfo.h"
#include <QList>
#include <QString>
#include <cstdint>

namespace vel {

// Kind of a registered routine (bindings pass these as numbers; keep the values).
enum TMethodType : int {
    mtProc = 0,         // plain routine, no instance
    mtMethod = 1,       // instance method
    mtClassMethod = 2,  // Self is the class
    mtConstructor = 3,  // Self is the class; returns the new object
    mtDestructor = 4,   // Self is the object
    mtScriptProc = 5,   // generic signature: (argument count, arguments, result)
    mtScriptMethod = 6, // as mtScriptProc with the instance first
};

// Calling convention of a registered routine. On x86-64 every one of them is the
// platform's single C convention; cSafeCall returns an HRESULT and the result
// through a hidden last pointer.
enum TCallType : int { cRegister = 0, cPascal = 1, cCdecl = 2, cStdCall = 3, cSafeCall = 4 };

// Small type numbers used in place of run-time type information.
inline constexpr int TypeInfoPChar = 1;         // zero-terminated 8-bit string (windows-1251)
inline constexpr int TypeInfoPWideChar = 2;     // zero-terminated UTF-16 string
inline constexpr int TypeInfoReal = 3;          // double
inline constexpr int TypeInfoUntyped = 4;       // untyped by-reference parameter
inline constexpr int TypeInfoArrayOfConst = 5;  // open array of tagged values
inline constexpr int TypeInfoPointer = 6;       // raw pointer or object reference
// ArrayInfo numbers: 1000..32999; DynArrayInfo numbers: 33001..65000.
inline constexpr int ArrayInfoBase = 1000;
inline constexpr int ArrayInfoLast = 32999;
inline constexpr int DynArrayInfoBase = 33001;
inline constexpr int DynArrayInfoLast = 65000;
// The set of the six small numbers, as registered for scripts (constant tNoTypeInfoTypes).
inline constexpr int NoTypeInfoTypesMask = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 6);

// Most parameters a registered routine may have.
inline constexpr int MaxParams = 32;

// A parameter or result type: a type description or one of the small numbers above.
class TTypeDesc {
public:
    constexpr TTypeDesc() = default;
    TTypeDesc(const TTypeInfo *info) : FInfo(info) {}
    static constexpr TTypeDesc Number(int n)
    {
        TTypeDesc d;
        d.FNumber = n;
        return d;
    }

    bool IsNone() const { return !FInfo && FNumber == 0; }
    bool IsNumber() const { return FNumber != 0; }
    int AsNumber() const { return FNumber; }
    const TTypeInfo *Info() const { return FInfo; }
    bool operator==(const TTypeDesc &) const = default;

private:
    const TTypeInfo *FInfo = nullptr;
    int FNumber = 0;
};

// Parameter flags (the flags byte of a method type's parameter).
inline constexpr quint8 pfByRef = 0x01;     // var
inline constexpr quint8 pfConstant = 0x02;  // const
inline constexpr quint8 pfOpenArray = 0x04;
inline constexpr quint8 pfAddress = 0x08;
inline constexpr quint8 pfReference = 0x10;
inline constexpr quint8 pfOut = 0x20;

// A method type's type data: what a binding declares of a routine's signature.
struct TParamTypeData {
    quint8 Flags = 0;
    QString Name;
    QString TypeName;
};
struct TMethodTypeData {
    bool IsFunction = false;
    QList<TParamTypeData> Params;
    QString ResultTypeName;

    // From an event type of the component model (VEL_EVENT).
    static TMethodTypeData FromEvent(const TEventTypeInfo &event);
};

// An instance a routine is called on: an object, a class, or neither.
struct TInstance {
    TObject *Object = nullptr;
    TClass Class = nullptr;  // the class itself when a class is the instance; else the object's class

    TInstance() = default;
    TInstance(TObject *); // the object and its class
    TInstance(TClass cls) : Class(cls) {}
    bool IsClassRef() const { return !Object && Class; }
    bool IsNil() const { return !Object && !Class; }
};

// Argument arrays handed to callbacks are in IDispatch order: the last script
// argument first; for a writer Args[0] is the new value, the indexes follow.
struct TArgs {
    Variant *Data = nullptr;
    int Count = 0;
    Variant &operator[](int i) const { return Data[i]; }
};

using TPropReadProc = Variant (*)(TObject *Instance, TArgs Args);
using TPropWriteProc = void (*)(TObject *Instance, TArgs Args);
// mtScriptProc / mtScriptMethod entry points.
using TScriptProc = void (*)(int ArgCount, Variant *Args, Variant &Result);
using TScriptMethod = void (*)(TObject *Instance, int ArgCount, Variant *Args, Variant &Result);
// Named children: object and name to a number (negative when absent); object and number to the child.
using TChildIndexProc = int (*)(TObject *Instance, const QString &Name);
using TChildGetProc = TObject *(*)(TObject *Instance, int Index);

class TMethodInfo;
// A typed C++ entry of our own bindings: converts the arguments itself (with the
// conversion table) and calls the routine directly, with no machine-level frame.
using TMethodThunk = void (*)(const TMethodInfo &Info, TInstance Self, int ArgCount, Variant *Args, Variant &Result);
// The same for an instance method of exactly Info.ParamCount arguments, taken where they lie
// (Args[0] the first argument; a slot holding a reference passes it, so the callee writes
// through it): the interpreter's member calls need no argument array.
using TMethodSlotThunk = void (*)(const TMethodInfo &Info, TObject *Self, Variant *const *Args, Variant &Result);
// An instance method whose parameters are all Integers by value, with an Integer result or
// none (then it answers 0): called with the arguments as integers, on an object its caller has
// found of the method's class once (TMethodSelfFits) and holds to be the same object since.
using TMethodIntThunk = qint32 (*)(TObject *Self, const qint32 *Args);
using TMethodSelfFits = bool (*)(TObject *Self);
struct TMethodIntEntry {
    TMethodIntThunk Call = nullptr;
    TMethodSelfFits Fits = nullptr;
    bool Result = false; // the method's result is Call's; else the method gives none

    // The arguments as integers: Integers and VBScript's Integers, a reference followed once;
    // false for any other value, which takes the slot thunk with its conversions.
    static bool TakeArguments(Variant *const *args, int count, qint32 *ints)
    {
        for (int k = 0; k < count; ++k) {
            const Variant *a = args[k];
            if (const Variant *target = a->RefTarget())
                a = target;
            if (a->VarType() == varInteger)
                ints[k] = a->VInteger();
            else if (a->VarType() == varSmallint)
                ints[k] = a->VSmallint();
            else
                return false;
        }
        return true;
    }
    // What Call answered, as the slot thunk leaves it in the result.
    void Answer(qint32 r, Variant &result) const
    {
        if (Result)
            result.SetInteger(r);
        else
            result.Clear();
    }
};

} // namespace vel
