// Conversions between script values and objects, classes, interfaces, pointers, characters and
// small sets.
#include "engine/registry/VarConv.h"
#include <cstring>

namespace vel {

// Carries native references through Variants by way of IDispatch: an object or class is wrapped in
// a dispatch interface on the way in and looked up from it on the way out. Readers follow
// by-reference values through GetRefVariant before testing the type. A missing object becomes
// Null, and Null or empty reads back as nullptr.
const Variant &GetRefVariant(const Variant &V) { return V.Deref(); }
Variant &GetRefVariant(Variant &V) { return V.Deref(); }

void VarFromInterface(IDispatch *Dispatch, Variant &V) { V = Variant(Dispatch); }

void VarToInterface(const Variant &V, ComPtr<IDispatch> &Dispatch)
{
    const Variant &v = GetRefVariant(V);
    // A value of another type gives a null interface, not an error.
    if (v.VarType() == varDispatch || v.VarType() == (varDispatch | varByRef))
        Dispatch = v.AsDispatch();
    else
        Dispatch.Reset();
}

ComPtr<IDispatch> VarToInterface(const Variant &V)
{
    ComPtr<IDispatch> d;
    VarToInterface(V, d);
    return d;
}

void VarFromObject(TObject *Obj, Variant &V)
{
    if (!Obj) {
        V = Variant::Null();
        return;
    }
    V = Variant(GetObjectDispatch(Obj));
}

Variant VarFromObject(TObject *Obj)
{
    Variant v;
    VarFromObject(Obj, v);
    return v;
}

Variant VarFromClass(TClass Cls)
{
    if (!Cls)
        return Variant::Null();
    return Variant(GetClassDispatch(Cls));
}

TObject *VarToObject(const Variant &V)
{
    const Variant &v = GetRefVariant(V);
    if (v.IsNull() || v.IsEmpty())
        return nullptr;
    return Disp2Object(VarToInterface(v).Get());
}

TClass VarToClass(const Variant &V)
{
    TDCompWrapper *w = Disp2Wrapper(VarToInterface(V).Get());
    return w && w->IsClassRef() ? w->WrappClass() : nullptr;
}

void *VarToPointer(const Variant &V)
{
    const Variant &v = GetRefVariant(V);
    // An object value gives the address of the TObject itself, not of its dispatch interface.
    if (v.VarType() == varDispatch || v.VarType() == (varDispatch | varByRef))
        return VarToObject(v);
    if (v.IsNull() || v.IsEmpty())
        return nullptr;
    return reinterpret_cast<void *>(static_cast<intptr_t>(v.AsInt64()));
}

void PointerToVariant(const void *P, Variant &V)
{
    // The address of a wrapped object comes back as that object; another address becomes a number
    // that VarToPointer can turn back.
    if (TObject *obj = FindWrappedObject(P)) {
        VarFromObject(obj, V);
        return;
    }
    const auto n = static_cast<int64_t>(reinterpret_cast<intptr_t>(P));
    // Addresses within the signed 32-bit range stay plain integers; 2147483648 is the first that
    // needs Int64.
    if (n >= INT32_MIN && n <= INT32_MAX)
        V = Variant(int(n));
    else
        V = Variant::FromInt64(n);
}

Variant PointerToVariant(const void *P)
{
    Variant v;
    PointerToVariant(P, v);
    return v;
}

QChar VarToChar(const Variant &V)
{
    const QString s = GetRefVariant(V).AsString();
    return s.isEmpty() ? QChar(0) : s[0];
}

// Small sets are zero-extended, so a byte of 0xFF gives 255. Sizes other than 1 and 2 read four
// bytes, where bit 31 makes the result negative.
int32_t VarFromSet(const void *SetAddr, int Size)
{
    switch (Size) {
    case 1: return *static_cast<const quint8 *>(SetAddr);
    case 2: {
        quint16 w;
        std::memcpy(&w, SetAddr, 2);
        return w;
    }
    default: {
        int32_t i;
        std::memcpy(&i, SetAddr, 4);
        return i;
    }
    }
}

// Keeps the low bits that fit: 0x1FF into a one-byte set stores 0xFF.
void VarToSet(void *SetAddr, int Size, const Variant &V)
{
    const int64_t n = VarOrdinal(V);
    switch (Size) {
    case 1: *static_cast<quint8 *>(SetAddr) = quint8(n); break;
    case 2: {
        const quint16 w = quint16(n);
        std::memcpy(SetAddr, &w, 2);
        break;
    }
    default: {
        const int32_t i = int32_t(n);
        std::memcpy(SetAddr, &i, 4);
        break;
    }
    }
}

} // namespace vel
