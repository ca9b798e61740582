#pragma once
// The small stacks of the machine state: return addresses, frames, protected
// blocks, with-objects and call receivers. Popping past the bottom only
// happens with malformed p-code and raises "Стек пуст".
#include "platform/rtl/SysUtils.h"
#include <QtGlobal>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace vel {

// "Стек пуст"
[[noreturn]] void RaiseStackEmpty();

// A nested run works above a floor: the entries below it belong to the outer run,
// which gets them back as they were (the floor is a mark, nothing is moved).
// Its own buffer with the count kept as a number: every call and return asks whether a
// stack is empty, which on a vector of entries of odd size is a division.
template <class T>
class TStackOf {
public:
    TStackOf() = default;
    TStackOf(const TStackOf &) = delete;
    TStackOf &operator=(const TStackOf &) = delete;
    TStackOf(TStackOf &&other) noexcept
        : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
          FCapacity(std::exchange(other.FCapacity, 0)), FFloor(std::exchange(other.FFloor, 0))
    {
    }
    TStackOf &operator=(TStackOf &&other) noexcept
    {
        if (this != &other) {
            Release();
            FData = std::exchange(other.FData, nullptr);
            FSize = std::exchange(other.FSize, 0);
            FCapacity = std::exchange(other.FCapacity, 0);
            FFloor = std::exchange(other.FFloor, 0);
        }
        return *this;
    }
    ~TStackOf() { Release(); }

    void Push(T value)
    {
        if (FSize == FCapacity) [[unlikely]]
            Grow();
        new (FData + FSize) T(std::move(value));
        ++FSize;
    }
    T Pop()
    {
        if (IsEmpty())
            RaiseStackEmpty();
        T &last = FData[--FSize];
        T v = std::move(last);
        last.~T();
        return v;
    }
    T &Top()
    {
        if (IsEmpty())
            RaiseStackEmpty();
        return FData[FSize - 1];
    }
    // The top entry and its removal where the caller has seen that there is one above the floor.
    T &Last() { return FData[FSize - 1]; }
    void DropLast() { FData[--FSize].~T(); }
    bool IsEmpty() const { return FSize <= FFloor; }
    // Nothing at all, below a floor either (a thread's state between runs).
    bool HoldsNothing() const { return FSize == 0; }
    // Entries above the floor.
    qint32 Count() const { return qint32(FSize - FFloor); }
    // Drops the entries above Count (nothing when the stack is already that short).
    void Truncate(qint32 count)
    {
        if (count >= 0 && FFloor + std::size_t(count) < FSize)
            ShrinkTo(FFloor + std::size_t(count));
    }
    void Clear() { ShrinkTo(FFloor); }
    std::size_t Capacity() const { return FCapacity; }
    // Gives the buffer back when nothing is on the stack (after a deep recursion).
    void ReleaseWhenEmpty()
    {
        if (FSize == 0)
            Release();
    }
    // Entry I above the floor.
    const T &operator[](qint32 i) const
    {
        if (i < 0 || FFloor + std::size_t(i) >= FSize)
            throw std::out_of_range("stack entry");
        return FData[FFloor + std::size_t(i)];
    }
    // Whether any entry, below the floor too (an outer run's), satisfies Pred.
    template <class P> bool AnyOf(P pred) const
    {
        for (std::size_t i = 0; i < FSize; ++i)
            if (pred(FData[i]))
                return true;
        return false;
    }
    // A new floor at the top; the old one, to give back to RestoreFloor.
    std::size_t RaiseFloor() { return std::exchange(FFloor, FSize); }
    // Drops what was pushed above the current floor and puts the old floor back.
    void RestoreFloor(std::size_t floor)
    {
        ShrinkTo(FFloor);
        FFloor = floor;
    }

private:
    void ShrinkTo(std::size_t n)
    {
        while (FSize > n)
            FData[--FSize].~T();
    }
    void Grow()
    {
        const std::size_t capacity = FCapacity ? FCapacity * 2 : 16;
        T *data = std::allocator<T>().allocate(capacity);
        for (std::size_t i = 0; i < FSize; ++i) {
            new (data + i) T(std::move(FData[i]));
            FData[i].~T();
        }
        if (FData)
            std::allocator<T>().deallocate(FData, FCapacity);
        FData = data;
        FCapacity = capacity;
    }
    void Release()
    {
        ShrinkTo(0);
        if (FData)
            std::allocator<T>().deallocate(FData, FCapacity);
        FData = nullptr;
        FCapacity = 0;
        FFloor = 0;
    }

    T *FData = nullptr;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
    std::size_t FFloor = 0;
};

using TIntStack = TStackOf<qint32>;

} // namespace vel
