#pragma once
// Values with the language's rules: its operators (type of the result, overflow
// to the next wider kind, Null propagation), comparisons, conversions and the
// texts of values. Raise EVbsError with the language's numbers.
#include "platform/rtl/FormatSettings.h"
#include "platform/variant/Variant.h"

namespace vel::vbs {

// Values stored in variables never are references; arguments may be.
inline const Variant &Val(const Variant &v) { return v.IsByRef() ? v.Deref() : v; }

Variant OpAdd(const Variant &a, const Variant &b);
Variant OpSub(const Variant &a, const Variant &b);
Variant OpMul(const Variant &a, const Variant &b);
Variant OpDiv(const Variant &a, const Variant &b);
Variant OpIntDiv(const Variant &a, const Variant &b);
Variant OpMod(const Variant &a, const Variant &b);
Variant OpPow(const Variant &a, const Variant &b);
Variant OpConcat(const Variant &a, const Variant &b);
Variant OpNeg(const Variant &a);
Variant OpNot(const Variant &a);
Variant OpAnd(const Variant &a, const Variant &b);
Variant OpOr(const Variant &a, const Variant &b);
Variant OpXor(const Variant &a, const Variant &b);
Variant OpEqv(const Variant &a, const Variant &b);
Variant OpImp(const Variant &a, const Variant &b);

// -1, 0, 1; 2 when either side is Null. A number and a string compare as numbers when
// the string side is a numeric literal of the script (literalSide 1: a, 2: b), else the number is less.
int Compare(const Variant &a, const Variant &b, int literalSide = 0, bool textCompare = false);

// Conditions: Null and Empty are False; strings "True"/"False" or numbers.
bool ToBool(const Variant &v);
double ToDouble(const Variant &v);
// Rounded half to even; Overflow (6) beyond 32 bits.
int32_t ToLong(const Variant &v);
int16_t ToInteger(const Variant &v);
// Null raises Invalid use of Null (94).
QString ToStr(const Variant &v);
// The format settings numbers and dates are shown and read with on this thread: the running
// script's locale (SetLocale), else the class library's default.
const TFormatSettings &ScriptFormat();
// Makes F (null: the default) the thread's script format; returns the one it replaces.
const TFormatSettings *SetScriptFormat(const TFormatSettings *F);
// True once any script has set a locale of its own (before that runs need not set theirs).
bool ScriptLocalesChosen();
// The format settings of a locale identifier (LCID), or false when it is none we know.
bool LocaleFormat(uint32_t lcid, TFormatSettings &out);
// A locale identifier from its number or its name ("en-us", "ru"); 0 when unknown.
uint32_t LocaleId(const Variant &V);
// The identifier of the system's locale (1033 when it has none of ours).
uint32_t SystemLocaleId();
// Reads a number from text as the language does ("  12", "1.5e3", "&HFF"); false when it is none.
bool ParseNumber(const QString &text, double &out);
bool IsNumericValue(const Variant &v);
// The default property of an object (DISPID_VALUE); plain values are returned as they are.
Variant DefaultValue(const Variant &v);
// Raises the dispatch failure as the language's error.
[[noreturn]] void RaiseDispatchFailure(HRESULT hr, const EXCEPINFO &info);

// An array not given its dimensions yet (Dim a(), a dynamic array after Erase): its bounds are
// Subscript out of range. Kept as an array of no elements of a kind the language never makes.
Variant UnboundArray();
inline bool IsUnboundArray(const Variant &v)
{
    const Variant &x = Val(v);
    return x.VarType() == (varArray | varError) && x.ArrayElementCount() == 0;
}

// VarType numbers: a number of the language's own kinds for values from the host too.
int VbsVarType(const Variant &v);
// Numbers of other widths from the host as the language's kinds (Long, Double, Byte...).
Variant Normalize(const Variant &v);
// The same for a value no longer needed: the usual kinds are moved, not copied.
Variant Normalize(Variant &&v);

} // namespace vel::vbs
