#pragma once
// The class library's variant error messages, raised from one place.
#include "platform/rtl/SysUtils.h"
#include "platform/variant/Variant.h"

namespace vel::varerr {

// "Could not convert variant of type (%s) into type (%s)"
[[noreturn]] void CastError(TVarType from, TVarType to);
// "Invalid variant operation"
[[noreturn]] void InvalidOp();
// "Variant overflow"
[[noreturn]] void Overflow();
// "Invalid variant type"
[[noreturn]] void BadVarType();
// "Variant or safe array index out of bounds"
[[noreturn]] void BadIndex();
// "Variant is not an array"
[[noreturn]] void NotAnArray();
// "Error creating variant or safe array"
[[noreturn]] void ArrayCreate();
// "Division by zero"
[[noreturn]] void DivByZero();

} // namespace vel::varerr
