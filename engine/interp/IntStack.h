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

template <class T>
class TStackOf {
public:
    void Push(T value) { FItems.push_back(std::move(value)); }
    T Pop()
    {
        if (FItems.empty())
            RaiseStackEmpty();
        T v = std::move(FItems.back());
        FItems.pop_back();
        return v;
    }
    T &Top()
    {
        if (FItems.empty())
            RaiseStackEmpty();
        return FItems.back();
    }
    bool IsEmpty() const { return FItems.empty(); }
    qint32 Count() const { return qint32(FItems.size()); }
    // Drops the entries above Count (nothing when the stack is already that short).
    void Truncate(qint32 count)
    {
        if (count >= 0 && std::size_t(count) < FItems.size())
            FItems.resize(std::size_t(count));
    }
    void Clear() { FItems.clear(); }
    // Entry I from the bottom.
    const T &operator[](qint32 i) const { return FItems.at(std::size_t(i)); }
    // Moves the whole contents out, leaving the stack empty.
    std::vector<T> TakeAll() { return std::exchange(FItems, {}); }
    void PutAll(std::vector<T> items) { FItems = std::move(items); }

private:
    std::vector<T> FItems;
};

using TIntStack = TStackOf<qint32>;

} // namespace vel
