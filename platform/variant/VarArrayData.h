#pragma once
// The storage of a variant array: bounds, element type and elements, shared between copies
// of a Variant until one of them writes (then it is copied).
#include "platform/variant/Variant.h"
#include "platform/variant/ScriptMemory.h"
#include "platform/variant/VarErrors.h"
#include <atomic>
#include <vector>

namespace vel {

class VarArrayData {
public:
    // Beyond this an array is refused rather than exhausting memory.
    static constexpr int64_t MaxElements = int64_t(1) << 22;

    VarArrayData(TVarType elementType, std::vector<TVarArrayBound> bounds)
        : ElementType(elementType), Bounds(std::move(bounds))
    {
        int64_t total = 1;
        for (const TVarArrayBound &b : Bounds)
            total *= b.ElementCount;
        Grow(size_t(total));
    }
    VarArrayData(const VarArrayData &other) : ElementType(other.ElementType), Bounds(other.Bounds), Items(other.Items) {}

    void AddRef() { FRefs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (FRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    bool IsShared() const { return FRefs.load(std::memory_order_acquire) > 1; }

    // The first index varies fastest.
    size_t Offset(std::span<const int32_t> indices) const
    {
        if (indices.size() != Bounds.size())
            varerr::BadIndex();
        int64_t offset = 0;
        int64_t stride = 1;
        for (size_t d = 0; d < Bounds.size(); ++d) {
            const int64_t i = int64_t(indices[d]) - Bounds[d].LowBound;
            if (i < 0 || i >= Bounds[d].ElementCount)
                varerr::BadIndex();
            offset += i * stride;
            stride *= Bounds[d].ElementCount;
        }
        return size_t(offset);
    }

    void Redim(int32_t highBound)
    {
        TVarArrayBound &last = Bounds.back();
        const int64_t count = int64_t(highBound) - last.LowBound + 1;
        if (count < 0)
            varerr::ArrayCreate();
        int64_t inner = 1;
        for (size_t d = 0; d + 1 < Bounds.size(); ++d)
            inner *= Bounds[d].ElementCount;
        if (inner * count > MaxElements)
            varerr::ArrayCreate();
        CheckScriptAllocation(inner * count * qint64(sizeof(Variant)));
        last.ElementCount = int32_t(count);
        if (size_t(inner * count) <= Items.size())
            Items.resize(size_t(inner * count));
        else
            Grow(size_t(inner * count));
    }

    static bool IsElementType(TVarType t)
    {
        switch (t) {
        case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
        case varOleStr: case varDispatch: case varError: case varBoolean: case varVariant: case varUnknown:
        case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varUInt64:
            return true;
        default:
            return false;
        }
    }

    TVarType ElementType;
    std::vector<TVarArrayBound> Bounds;
    std::vector<Variant> Items;

private:
    // New elements up to count, of the element type's initial value: made empty, then set by
    // the assignment's plain store (a copy of a value that owns nothing), not copied one by one.
    void Grow(size_t count)
    {
        const size_t from = Items.size();
        const Variant initial = InitialElement(ElementType);
        Items.resize(count);
        if (initial.VarType() != varEmpty)
            for (size_t i = from; i < count; ++i)
                Items[i] = initial;
    }
    static Variant InitialElement(TVarType t)
    {
        switch (t) {
        case varVariant: return Variant();
        case varOleStr: return Variant(QString());
        case varDispatch: return Variant(static_cast<IDispatch *>(nullptr));
        case varUnknown: return Variant(static_cast<IUnknown *>(nullptr));
        case varBoolean: return Variant(false);
        case varError: return Variant::FromError(0);
        default: return VarAsType(Variant(0), t);
        }
    }

    std::atomic<int> FRefs{1};
};

} // namespace vel
