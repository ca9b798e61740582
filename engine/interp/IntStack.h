#pragma once
// The small stacks of the machine state: return addresses, frames, protected
// blocks, with-objects and call receivers. Popping past the bottom only
// happens with malformed p-code and raises "Стек пуст".
#include "platform/rtl/SysUtils.h"
#include <QtGlobal>
#include <utility>
#include <vector>

namespace vel {

// "Стек пуст"
[[noreturn]] void RaiseStackEmpty();

// A nested run works above a floor: the entries below it belong to the outer run,
// which gets them back as they were (the floor is a mark, nothing is moved).
template <class T>
class TStackOf {
public:
    void Push(T value) { FItems.push_back(std::move(value)); }
    T Pop()
    {
        if (IsEmpty())
            RaiseStackEmpty();
        T v = std::move(FItems.back());
        FItems.pop_back();
        return v;
    }
    T &Top()
    {
        if (IsEmpty())
            RaiseStackEmpty();
        return FItems.back();
    }
    bool IsEmpty() const { return FItems.size() <= FFloor; }
    // Nothing at all, below a floor either (a thread's state between runs).
    bool HoldsNothing() const { return FItems.empty(); }
    // Entries above the floor.
    qint32 Count() const { return qint32(FItems.size() - FFloor); }
    // Drops the entries above Count (nothing when the stack is already that short).
    void Truncate(qint32 count)
    {
        if (count >= 0 && FFloor + std::size_t(count) < FItems.size())
            FItems.resize(FFloor + std::size_t(count));
    }
    void Clear() { FItems.resize(FFloor); }
    // Entry I above the floor.
    const T &operator[](qint32 i) const { return FItems.at(FFloor + std::size_t(i)); }
    // A new floor at the top; the old one, to give back to RestoreFloor.
    std::size_t RaiseFloor() { return std::exchange(FFloor, FItems.size()); }
    // Drops what was pushed above the current floor and puts the old floor back.
    void RestoreFloor(std::size_t floor)
    {
        // Mostly nothing is left above the floor: no resize then (it is not cheap for every element type).
        if (FItems.size() > FFloor)
            FItems.resize(FFloor);
        FFloor = floor;
    }

private:
    std::vector<T> FItems;
    std::size_t FFloor = 0;
};

using TIntStack = TStackOf<qint32>;

} // namespace vel
