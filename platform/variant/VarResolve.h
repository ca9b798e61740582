#pragma once
// Reading a value for an operation: references followed, dispatch values replaced by their
// default property (EVariantTypeCastError towards `target` when there is none).
#include "platform/variant/Variant.h"

namespace vel::detail {

Variant ResolveValue(const Variant &v, TVarType target);
inline bool NeedsResolve(const Variant &v) { return v.IsByRef() || v.VarType() == varDispatch; }

} // namespace vel::detail
