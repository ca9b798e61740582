#pragma once
// The constant table and the named compile-time constants of a module.
#include "engine/parsers/SortedStrings.h"
#include "platform/variant/Variant.h"
#include <vector>

namespace vel {

struct TConstItem {
    Variant Value;
};

// Constants by position; every addition appends, equal values are not merged.
class TConstList {
public:
    int Count() const { return int(FItems.size()); }
    const TConstItem &operator[](int index) const { return FItems.at(std::size_t(index)); }
    int AddConst(const Variant &value)
    {
        FItems.push_back({value});
        return int(FItems.size() - 1);
    }
    void Clear() { FItems.clear(); }
    std::vector<Variant> Values() const
    {
        std::vector<Variant> values;
        values.reserve(FItems.size());
        for (const TConstItem &item : FItems)
            values.push_back(item.Value);
        return values;
    }

private:
    std::vector<TConstItem> FItems;
};

struct TVariantHolder {
    Variant Value;
};

// Named constants, without regard to case; the first value of a name stays.
// A new list holds "pi".
class TDeclConstList {
public:
    TDeclConstList();

    int Count() const { return FItems.Count(); }
    const QString &Names(int index) const { return FItems[index]; }
    const Variant &Values(int index) const { return FItems.Data(index).Value; }
    void AddConst(const QString &name, const Variant &value) { FItems.Add(name, TVariantHolder{value}); }
    bool Exists(QStringView name) const { return FItems.Contains(name); }
    // The value, or an empty one when the name is absent.
    bool GetValue(QStringView name, Variant &value) const;

private:
    TSortedStrings<TVariantHolder> FItems;
};

} // namespace vel
