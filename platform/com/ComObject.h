#pragma once
// ComObject: the implementation base of COM objects of this system, with atomic reference
// counting and QueryInterface over the listed interfaces (and the interfaces they derive from).
#include "platform/com/Dispatch.h"
#include "platform/rtl/SysUtils.h"
#include <atomic>
#include <new>
#include <type_traits>

namespace vel {

namespace detail {
template <class I>
constexpr bool InterfaceMatches(const TGUID &iid)
{
    if (I::IID == iid)
        return true;
    if constexpr (std::is_same_v<I, IUnknown>)
        return false;
    else
        return InterfaceMatches<typename I::Base>(iid);
}
} // namespace detail

// class TMyObject : public ComObject<IDispatch, IMyInterface> { ... };
// Each listed interface declares `static constexpr TGUID IID` and `using Base = <parent>`.
// Objects are made with new and start with a reference count of 0: hand the new
// object to a ComPtr (which takes the first reference) right away.
template <class First, class... Rest>
class ComObject : public First, public Rest... {
public:
    ComObject() = default;
    ComObject(const ComObject &) = delete;
    ComObject &operator=(const ComObject &) = delete;

    HRESULT QueryInterface(const TGUID &iid, void **obj) override
    {
        if (!obj)
            return E_POINTER;
        *obj = nullptr;
        if (iid == IUnknown::IID)
            *obj = static_cast<IUnknown *>(static_cast<First *>(this));
        else
            FindInterface<First, Rest...>(iid, obj);
        if (!*obj)
            return QueryOtherInterface(iid, obj);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override
    {
        const uint32_t left = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            LastReleased();
        return left;
    }
    uint32_t RefCount() const { return FRefCount.load(std::memory_order_relaxed); }

protected:
    ~ComObject() override = default;

    // The last reference is gone. An object with a call of its own still running may defer
    // this until the call returns (it deletes itself then, unless taken again meanwhile).
    virtual void LastReleased() { delete this; }

    // Hook for interfaces not in the list (aggregation, tear-offs): set *obj with a reference
    // taken and return S_OK, or leave it null and return E_NOINTERFACE.
    virtual HRESULT QueryOtherInterface(const TGUID &iid, void **obj)
    {
        (void)iid;
        (void)obj;
        return E_NOINTERFACE;
    }

private:
    template <class I, class... More>
    void FindInterface(const TGUID &iid, void **obj)
    {
        if (detail::InterfaceMatches<I>(iid)) {
            *obj = static_cast<I *>(this);
            return;
        }
        if constexpr (sizeof...(More) > 0)
            FindInterface<More...>(iid, obj);
    }

    std::atomic<uint32_t> FRefCount{0};
};

// The base of dispatch objects: Primary is IDispatch or an interface derived from it (a dual
// interface); type information is not offered.
template <class Primary = IDispatch, class... More>
class DispatchObject : public ComObject<Primary, More...> {
public:
    HRESULT GetTypeInfoCount(uint32_t *count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo **info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
};

// Fills an EXCEPINFO from an exception of the system's family: wCode 9999 (scode
// E_OUTOFMEMORY for EOutOfMemory), the class name as source, the message as description and
// the help context.
void ExceptionToExcepInfo(const Exception &e, EXCEPINFO *info);

// Runs body inside a dispatch method so that no C++ exception leaves it: an exception of the
// system's family becomes DISP_E_EXCEPTION with its EXCEPINFO, running out of memory
// E_OUTOFMEMORY, any other std::exception DISP_E_EXCEPTION with its text. body returns HRESULT.
template <class Body>
HRESULT DispatchGuard(EXCEPINFO *excepInfo, Body &&body) noexcept
{
    try {
        return body();
    } catch (const Exception &e) {
        ExceptionToExcepInfo(e, excepInfo);
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (const std::exception &e) {
        if (excepInfo) {
            excepInfo->Clear();
            excepInfo->wCode = 9999;
            excepInfo->bstrDescription = QString::fromUtf8(e.what());
        }
        return DISP_E_EXCEPTION;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// As DispatchGuard, but only exceptions of the system's family are turned into
// DISP_E_EXCEPTION; any other exception passes through to the caller (for the dispatch
// objects whose callers are specified to see them).
template <class Body>
HRESULT NativeDispatchGuard(EXCEPINFO *excepInfo, Body &&body)
{
    try {
        return body();
    } catch (const Exception &e) {
        ExceptionToExcepInfo(e, excepInfo);
        return DISP_E_EXCEPTION;
    }
}

// The exception a caller raises for a failed Invoke: EOleException with the EXCEPINFO's
// description and source when the code is DISP_E_EXCEPTION (its error code the scode, else
// the wCode), EOleSysError otherwise.
[[noreturn]] void RaiseDispatchError(HRESULT hr, const EXCEPINFO &info);

} // namespace vel
