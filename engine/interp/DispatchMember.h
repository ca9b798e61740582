#pragma once
// Calling a member of a dispatch object by name: the interpreter's call by
// name, the runner's procedure call and the watch evaluator use it.
#include "platform/com/Dispatch.h"
#include "platform/com/HResult.h"
#include "platform/variant/Variant.h"
#include <span>

namespace vel {

// Looks Name up with GetIDsOfNames and invokes it with Flags and the arguments
// (last argument first; a property put, Flags 4, names its value with
// DISPID_PROPERTYPUT). Succeeded: the name was known and the call returned 0;
// ResultCode: what Invoke returned (left alone when the name is unknown).
// Without an object it returns at once and leaves Value as it is.
void InvokeDispatchMember(IDispatch *dispatch, const QString &name, Variant *args, Variant &value,
                          bool &succeeded, HRESULT &resultCode, EXCEPINFO &excepInfo, uint16_t flags,
                          int argCount);

// The same with the member's id already known (its GetIDsOfNames answer).
void InvokeDispatchId(IDispatch *dispatch, DISPID id, Variant *args, Variant &value, bool &succeeded,
                      HRESULT &resultCode, EXCEPINFO &excepInfo, uint16_t flags, int argCount);

// A property get or method call by name: true on success (ErrorText empty);
// otherwise false with the exception description, often empty.
bool GetObjectProperty(IDispatch *dispatch, const QString &name, int argCount, Variant *args, Variant &value,
                       QString &errorText);

// The default member (dispatch id 0) of an object: a get with Args, or a put of
// Value at Args. A failure raises the dispatch error.
Variant GetDefaultMember(IDispatch *dispatch, std::span<const Variant> args);
void PutDefaultMember(IDispatch *dispatch, std::span<const Variant> args, const Variant &value);

// The object a value holds (directly or by reference); none for other values.
ComPtr<IDispatch> DispatchOf(const Variant &v);

} // namespace vel
