#pragma once
// Conversions between script values and objects, interfaces, pointers,
// characters and small sets, used by the call bridge, the runners and every binding.
#include "engine/registry/CompWrapper.h"

namespace vel {

// Follows by-reference-to-variant values to the variant they point at.
const Variant &GetRefVariant(const Variant &V);
Variant &GetRefVariant(Variant &V);
void VarFromInterface(IDispatch *Dispatch, Variant &V);
// A dispatch value (also by reference) gives its interface; anything else nullptr.
void VarToInterface(const Variant &V, ComPtr<IDispatch> &Dispatch);
ComPtr<IDispatch> VarToInterface(const Variant &V);
inline void DCVarToInterface(const Variant &V, ComPtr<IDispatch> &Dispatch) { VarToInterface(V, Dispatch); }
// nil gives Null, otherwise the object's wrapper.
void VarFromObject(TObject *Obj, Variant &V);
Variant VarFromObject(TObject *Obj);
Variant VarFromClass(TClass Cls);
// Null (or empty) gives nullptr; else the object of the wrapper the value holds.
TObject *VarToObject(const Variant &V);
// The class a value names (a class wrapper), else nullptr.
TClass VarToClass(const Variant &V);
// A dispatch value gives its object, Null nullptr, anything else its integer value.
void *VarToPointer(const Variant &V);
// An object with a wrapper gives that wrapper; anything else the integer address.
void PointerToVariant(const void *P, Variant &V);
Variant PointerToVariant(const void *P);
// The first character of the value's text, #0 for an empty text.
QChar VarToChar(const Variant &V);
// A set of 1, 2 or (any other size) 4 bytes as an integer, and back.
int32_t VarFromSet(const void *SetAddr, int Size);
void VarToSet(void *SetAddr, int Size, const Variant &V);

} // namespace vel
