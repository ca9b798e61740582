#pragma once
// Labels of the compiler: jump targets by index, placed when their position is known.
#include <QtGlobal>
#include <vector>

namespace vel {

struct TIDLabelItem {
    qint32 Position = 0;  // instruction index
    bool Referenced = false;
    bool Defined = false;
};

class TIDLabelList {
public:
    // Labels of the innermost enclosing loop; -1 when there is none.
    qint32 BreakLabel = -1;
    qint32 ContinueLabel = -1;

    int Count() const { return int(FItems.size()); }
    const TIDLabelItem &operator[](int index) const { return FItems.at(std::size_t(index)); }
    TIDLabelItem &operator[](int index) { return FItems.at(std::size_t(index)); }

    // A label of the compiler's own control flow: referenced from the start.
    qint32 NewLabel() { return Append(true); }
    // A routine entry or a user label: referenced once a goto names it.
    qint32 NewPlainLabel() { return Append(false); }
    void MarkReferenced(qint32 index) { (*this)[index].Referenced = true; }
    void SetLabel(qint32 index, qint32 position)
    {
        TIDLabelItem &l = (*this)[index];
        l.Position = position;
        l.Defined = true;
    }
    void Clear() { FItems.clear(); }

private:
    qint32 Append(bool referenced)
    {
        FItems.push_back({0, referenced, false});
        return qint32(FItems.size() - 1);
    }
    std::vector<TIDLabelItem> FItems;
};

} // namespace vel
