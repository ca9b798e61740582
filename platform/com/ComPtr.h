#pragma once
// ComPtr: holds one reference to an interface and releases it when it goes.
#include "platform/com/Unknown.h"
#include <type_traits>
#include <utility>

namespace vel {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to p.
    ComPtr(T *p) : FPtr(p) { AddRefPtr(); }
    ComPtr(const ComPtr &other) : FPtr(other.FPtr) { AddRefPtr(); }
    ComPtr(ComPtr &&other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    ComPtr(const ComPtr<U> &other) : FPtr(other.Get()) { AddRefPtr(); }
    ~ComPtr() { ReleasePtr(); }

    ComPtr &operator=(const ComPtr &other)
    {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr &operator=(ComPtr &&other) noexcept
    {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr &operator=(T *p)
    {
        ComPtr(p).Swap(*this);
        return *this;
    }
    ComPtr &operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    // Adopts a reference the caller already owns (no AddRef).
    static ComPtr Attach(T *p)
    {
        ComPtr r;
        r.FPtr = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T *Detach() { return std::exchange(FPtr, nullptr); }

    T *Get() const { return FPtr; }
    T *operator->() const { return FPtr; }
    T &operator*() const { return *FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

    void Reset() { ReleasePtr(); FPtr = nullptr; }
    void Swap(ComPtr &other) noexcept { std::swap(FPtr, other.FPtr); }

    // For out parameters: releases what is held and returns the address to fill.
    T **Put()
    {
        Reset();
        return &FPtr;
    }
    void **PutVoid() { return reinterpret_cast<void **>(Put()); }

    // QueryInterface for U; empty when the object does not offer it.
    template <class U>
    ComPtr<U> As() const
    {
        ComPtr<U> r;
        if (FPtr)
            FPtr->QueryInterface(U::IID, r.PutVoid());
        return r;
    }

    friend bool operator==(const ComPtr &a, const ComPtr &b) { return a.FPtr == b.FPtr; }
    friend bool operator==(const ComPtr &a, std::nullptr_t) { return a.FPtr == nullptr; }

private:
    void AddRefPtr()
    {
        if (FPtr)
            FPtr->AddRef();
    }
    void ReleasePtr()
    {
        if (FPtr)
            FPtr->Release();
    }

    T *FPtr = nullptr;
};

// The identity of a COM object: its IUnknown as returned by QueryInterface.
// Two interface pointers belong to the same object when their identities are equal.
inline ComPtr<IUnknown> ComIdentity(IUnknown *p)
{
    ComPtr<IUnknown> r;
    if (p)
        p->QueryInterface(IUnknown::IID, r.PutVoid());
    return r;
}

} // namespace vel
