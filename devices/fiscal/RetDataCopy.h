#pragma once
// The component's own copy of a command's result block. The library reuses its block and
// buffers for the next command (a nested status read included), so every text is copied
// here and the copy's pointers designate the copy's own storage.
#include "devices/cashreg/CashReg.h"
#include <QString>
#include <array>
#include <string>

namespace vel {

class TRetDataCopy {
public:
    TRetDataCopy() { Clear(); }
    TRetDataCopy(const TRetDataCopy &other) { Assign(other.FData); }
    TRetDataCopy &operator=(const TRetDataCopy &other)
    {
        if (this != &other)
            Assign(other.FData);
        return *this;
    }

    // Copies the block and every text it designates; slots at or above Count become empty.
    void Assign(const TRetData &source);
    void Clear();

    const TRetData &Data() const { return FData; }
    int Count() const { return FData.Count; }
    uint32_t Status() const { return FData.Status; }
    // Item k of the reply as text (empty outside 0..Count-1); the block's texts are 1251.
    QString Item(int k) const;
    QString CmdName() const;
    QString SendStr() const;
    QString Whole() const;

private:
    void Point();

    TRetData FData{};
    std::string FCmdName, FSendStr, FWhole;
    std::array<std::string, CASHREG_MAX_ITEMS> FItems;
};

} // namespace vel
