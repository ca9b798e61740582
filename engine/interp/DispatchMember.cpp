// Calls of a dispatch object's member by name or id, its properties and its default member.
#include "engine/interp/DispatchMember.h"
#include "platform/com/ComObject.h"
#include "platform/com/Guid.h"
#include <vector>

namespace vel {

// Resolves the name first, then lets InvokeDispatchId make the call. The outcomes stay apart
// through resultCode: an unknown name leaves the caller's starting code in place with succeeded
// false, while a member that ran and failed brings back what Invoke returned. CallByName starts
// the code at S_OK, so FinishCall reports an unknown name as an undeclared identifier.
void InvokeDispatchMember(IDispatch *dispatch, const QString &name, Variant *args, Variant &value,
                          bool &succeeded, HRESULT &resultCode, EXCEPINFO &excepInfo, uint16_t flags,
                          int argCount)
{
    if (!dispatch) {
        succeeded = false;
        return;
    }
    value.Clear();
    succeeded = false;
    DISPID id = DISPID_UNKNOWN;
    if (Failed(dispatch->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id)))
        return;
    InvokeDispatchId(dispatch, id, args, value, succeeded, resultCode, excepInfo, flags, argCount);
}

void InvokeDispatchId(IDispatch *dispatch, DISPID id, Variant *args, Variant &value, bool &succeeded,
                      HRESULT &resultCode, EXCEPINFO &excepInfo, uint16_t flags, int argCount)
{
    value.Clear();
    DISPPARAMS params;
    if (argCount > 0) {
        params.rgvarg = args;
        params.cArgs = uint32_t(argCount);
    }
    DISPID putId = DISPID_PROPERTYPUT;
    // The test is for equality, so the usual method-or-get flags do not match. Named arguments
    // come first in rgvarg: the one name given here belongs to args[0], which must therefore be
    // the value being put.
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    resultCode = dispatch->Invoke(id, GUID_NULL, 0, flags, &params, &value, &excepInfo, nullptr);
    // Any code but S_OK counts as no success, even S_FALSE.
    succeeded = resultCode == S_OK;
}

bool GetObjectProperty(IDispatch *dispatch, const QString &name, int argCount, Variant *args, Variant &value,
                       QString &errorText)
{
    bool succeeded = false;
    HRESULT code = S_OK;
    EXCEPINFO info;
    InvokeDispatchMember(dispatch, name, args, value, succeeded, code, info,
                         DISPATCH_METHOD | DISPATCH_PROPERTYGET, argCount);
    // An unknown name never reaches Invoke, so nothing has filled the record and the text is empty
    // although the call failed.
    errorText = succeeded ? QString() : info.bstrDescription;
    return succeeded;
}

ComPtr<IDispatch> DispatchOf(const Variant &v) { return v.Deref().AsDispatch(); }

namespace {

// Args in call order become the last-first array Invoke takes; a put adds its value in front.
HRESULT InvokeDefault(IDispatch *dispatch, uint16_t flags, std::span<const Variant> args, const Variant *put,
                      Variant *result, EXCEPINFO &info)
{
    // The array is built from copies, since the caller's span is const and in the other order.
    // Args {1, 2} become {2, 1} for a get; a put of 9 gives {9, 2, 1}, where the single named
    // argument is the 9 in front.
    std::vector<Variant> rev;
    rev.reserve(args.size() + 1);
    if (put)
        rev.push_back(*put);
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        rev.push_back(*it);
    DISPPARAMS params;
    params.rgvarg = rev.empty() ? nullptr : rev.data();
    params.cArgs = uint32_t(rev.size());
    DISPID putId = DISPID_PROPERTYPUT;
    if (put) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    return dispatch->Invoke(DISPID_VALUE, GUID_NULL, 0, flags, &params, result, &info, nullptr);
}

} // namespace

Variant GetDefaultMember(IDispatch *dispatch, std::span<const Variant> args)
{
    Variant result;
    EXCEPINFO info;
    const HRESULT hr = InvokeDefault(dispatch, DISPATCH_PROPERTYGET, args, nullptr, &result, info);
    if (Failed(hr))
        RaiseDispatchError(hr, info);
    return result;
}

void PutDefaultMember(IDispatch *dispatch, std::span<const Variant> args, const Variant &value)
{
    EXCEPINFO info;
    // A put asks for no result, so it hands Invoke a null result pointer.
    const HRESULT hr = InvokeDefault(dispatch, DISPATCH_PROPERTYPUT, args, &value, nullptr, info);
    if (Failed(hr))
        RaiseDispatchError(hr, info);
}

} // namespace vel
