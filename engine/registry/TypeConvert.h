#pragma once
// The per-type conversion table: how a script value (Variant) becomes the native
// value of a parameter type and back. Native values are the C++ representations
// the bindings use (QString for strings, Variant, IDispatch *, TObject *); the
// libffi layer turns them into C values where a C routine needs another shape.
#include "engine/registry/RegTypes.h"

namespace vel {

// Native shapes: what a native value of the type is in memory.
enum class TNativeShape : quint8 {
    None,
    Bool,          // bool
    Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64,
    Single, Double, Extended, Comp, Currency,  // float, double, long double, int64, int64 x 10000
    ShortString,   // 256 bytes: length byte and windows-1251 characters
    LString,       // QString
    WString,       // QString
    Variant,       // Variant
    Interface,     // IDispatch *
    Class,         // TObject *
    Method,        // TMethod (no conversion)
    PChar,         // char * (owned copy, windows-1251)
    PWideChar,     // char16_t * (owned copy)
    Real,          // double
    Untyped,       // no value
    ArrayOfConst,  // TOpenArrayOfConst
    OpenArray,     // TOpenArray
    DynArray,      // TDynArray
    Pointer,       // void *
    Record,        // a record type registered with RegisterRecordConvertInfo (events only)
};

// Conversions of one type. ToNative writes a native value into Dest (zeroed
// storage of tSize bytes); FromNative reads one into a Variant (Flags bit
// KeepNative: the native value stays owned by its holder); VarToNative stores a
// script value into an existing native variable.
inline constexpr int KeepNative = 2;
struct TTypeConvertInfo {
    TNativeShape Shape = TNativeShape::None;
    int tSize = 0;
    void (*ToNative)(const Variant &V, void *Dest, TTypeDesc ElemType) = nullptr;
    void (*FromNative)(const void *Src, Variant &V, int Flags) = nullptr;
    void (*VarToNative)(void *Dest, const Variant &V) = nullptr;
    void (*Finalizer)(void *Native) = nullptr;  // after a call: frees what ToNative made
    TTypeDesc ElemType{};                       // array types only
};

// Open array of tagged values: the elements and the high index (count - 1).
struct TOpenArrayOfConst {
    TVarRec *Data = nullptr;
    intptr_t High = -1;
};
// Open array of a registered element type: a block of native elements.
struct TOpenArray {
    void *Data = nullptr;
    intptr_t High = -1;
    const TTypeConvertInfo *Element = nullptr;
};
// Dynamic array: the element count is stored in the word before the elements.
struct TDynArray {
    void *Data = nullptr;
    intptr_t Length() const { return Data ? static_cast<const intptr_t *>(Data)[-1] : 0; }
};

// One parameter of a registered routine, filled once at registration.
struct TParamRec {
    int PSize = 0;
    bool UseRegister = false;
    void (*ToNative)(const Variant &, void *, TTypeDesc) = nullptr;
    void (*FromNative)(const void *, Variant &, int) = nullptr;
    void (*VarToNative)(void *, const Variant &) = nullptr;
    void (*Finalizer)(void *) = nullptr;
    quint8 ParamFlags = 0;
    TTypeDesc ElemType;
    TTypeDesc Type;
    TNativeShape Shape = TNativeShape::None;

    bool IsByRef() const { return (ParamFlags & (pfByRef | pfOut)) != 0; }
};

// The table entry of a type, or nullptr when the type has none (records, Int64
// given by its own type information, dynamic arrays by type information).
// Array numbers give an entry of their own per element type.
const TTypeConvertInfo *GetConvertInfo(TTypeDesc Type);
// Record types that reach scripts (an event's record parameter): FromNative reads the
// record at its address into a script value, VarToNative writes one back (nullptr:
// the script cannot change it). A type registered again takes the new routines.
void RegisterRecordConvertInfo(const TTypeInfo *RecordType, int Size,
                               void (*FromNative)(const void *Src, Variant &V, int Flags),
                               void (*VarToNative)(void *Dest, const Variant &V) = nullptr);
void UnregisterRecordConvertInfo(const TTypeInfo *RecordType);
// Fills Param from Info; returns the bytes the parameter adds to StackSize.
int TypeConvertToParamRec(const TTypeConvertInfo &Info, TParamRec &Param, quint8 Flags, int &StackSize, TTypeDesc Type);
// Native values that are C++ objects (strings, variants, method pointers) are
// constructed in and destroyed from raw storage with these.
void ConstructNative(TNativeShape Shape, void *P);
void DestroyNative(TNativeShape Shape, void *P);
// The entry of an ArrayInfo (or, dynamic, DynArrayInfo) type of an element type.
TTypeConvertInfo MakeArrayConvertInfo(bool Dynamic, TTypeDesc ElemType);

// Bytes in whole 32-bit words.
constexpr int GetDWordSize(int Bytes) { return Bytes / 4 + (Bytes % 4 ? 1 : 0); }

// Integer value of a script value, Boolean true counting as 1 (signed bytes: -1).
int64_t VarOrdinal(const Variant &V, bool TrueIsMinusOne = false);
// Raises the parameter-type-mismatch error ("Несоответствие типа параметра").
[[noreturn]] void RaiseParamTypeMismatch();

} // namespace vel
