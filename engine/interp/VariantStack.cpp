#include "engine/interp/VariantStack.h"
#include "engine/interp/IntStack.h"

namespace vel {

void RaiseStackEmpty() { throw Exception(QStringLiteral("Стек пуст")); }

Variant &TVariantStack::NewTop()
{
    if (FCount == qint32(FPages.size()) * PageSlots) {
        // New slots are empty: a page is made of empty variants, and removed slots are cleared.
        FPages.push_back(FSpare ? std::move(FSpare) : std::make_unique<Variant[]>(std::size_t(PageSlots)));
    }
    ++FCount;
    return *Items(FCount - 1);
}

void TVariantStack::Push(const Variant &value) { NewTop() = value; }

void TVariantStack::PushInt(qint32 n) { NewTop().SetInteger(n); }

void TVariantStack::DropTopPage()
{
    FSpare = std::move(FPages.back());
    FPages.pop_back();
}

void TVariantStack::PopLast(Variant *dest)
{
    if (FCount == 0)
        RaiseStackEmpty();
    Variant &top = *Items(FCount - 1);
    if (dest)
        *dest = std::move(top);
    top.Clear();
    --FCount;
    if (FCount % PageSlots == 0)
        DropTopPage();
}

void TVariantStack::Expand(qint32 n)
{
    for (qint32 i = 0; i < n; ++i)
        NewTop();
}

void TVariantStack::Collapse(qint32 n)
{
    if (n < 0 || n > FCount)
        RaiseStackEmpty();
    for (; n > 0; --n) {
        Items(FCount - 1)->Clear();
        --FCount;
        if (FCount % PageSlots == 0)
            DropTopPage();
    }
}

bool TVariantStack::FillWithItems(Variant **dest, qint32 start, qint32 n)
{
    if (start < 0 || n < 0 || qint64(start) + n > FCount)
        return false;
    for (qint32 i = 0; i < n; ++i)
        dest[i] = Items(start + i);
    return true;
}

} // namespace vel
