// TVariantStack: a thread's value stack in pages that never move, so slot references stay valid.
#include "engine/interp/VariantStack.h"
#include "engine/interp/IntStack.h"
#include "engine/interp/ScriptLimits.h"
#include <algorithm>

namespace vel {

void RaiseStackEmpty() { throw Exception(QStringLiteral("Стек пуст")); }

void TVariantStack::ClearSlots(Variant *first, Variant *end)
{
    for (Variant *v = first; v != end; ++v)
        v->Clear();
}

void TVariantStack::ReleaseSlot(Variant &v)
{
    v.Clear();
}

void TVariantStack::AddPage()
{
    const qint64 pageBytes = qint64(PageSlots) * qint64(sizeof(Variant));
    // Counts the page about to be added, before it is allocated, so an overflow leaves the stack
    // as it was.
    if (qint64(FPages.size() + 1) * pageBytes > ScriptLimits().MaxStackBytes)
        RaiseStackOverflow();
    FPages.push_back(std::make_unique<Variant[]>(std::size_t(PageSlots)));
}

// The page that just emptied stays, so that runs and calls swinging across a page
// boundary do not allocate; a second empty page above it goes.
void TVariantStack::DropTopPage()
{
    // Pages in use, rounded up: none for a count of 0, two for PageSlots + 1.
    const std::size_t used = std::size_t((qint64(FCount) + PageSlots - 1) / PageSlots);
    while (FPages.size() > used + 1)
        FPages.pop_back();
}

void TVariantStack::ReleaseSpare()
{
    const std::size_t used = std::size_t((qint64(FCount) + PageSlots - 1) / PageSlots);
    FPages.resize(std::min(FPages.size(), used));
    FPages.shrink_to_fit();
}

void TVariantStack::PopLastAcrossPage(Variant *dest)
{
    if (FCount == 0)
        RaiseStackEmpty();
    // The slot is emptied before the count drops, since an integer is copied out of it and a null
    // dest takes nothing.
    Variant &top = *Items(FCount - 1);
    if (dest && top.VarType() == varInteger)
        dest->SetInteger(top.VInteger());
    else if (dest)
        *dest = std::move(top);
    top.Clear();
    --FCount;
    if (FCount % PageSlots == 0)
        DropTopPage();
}

// Only the count moves: new pages come with empty variants and pops clear what they leave, so the
// slots gained are already empty.
void TVariantStack::ExpandAcrossPages(qint32 n)
{
    while (n > 0) {
        if (FCount == qint32(FPages.size()) * PageSlots)
            AddPage();
        const qint32 room = qint32(FPages.size()) * PageSlots - FCount;
        const qint32 k = std::min(room, n);
        FCount += k;
        n -= k;
    }
}

void TVariantStack::CollapseAcrossPages(qint32 n)
{
    // Checked before anything is removed, so a bad count leaves the stack whole.
    if (n < 0 || n > FCount)
        RaiseStackEmpty();
    while (n > 0) {
        Variant *page = FPages[std::size_t((FCount - 1) / PageSlots)].get();
        // Used slots of the top page, from 1 to PageSlots; a full page gives PageSlots, not 0. If
        // PageSlots were 100, dropping 30 from a count of 210 would clear 10 slots of the third
        // page, then 20 of the second.
        const qint32 inPage = (FCount - 1) % PageSlots + 1;
        const qint32 k = std::min(inPage, n);
        for (qint32 i = inPage - k; i < inPage; ++i)
            page[i].Clear();
        FCount -= k;
        n -= k;
        if (FCount % PageSlots == 0)
            DropTopPage();
    }
}

bool TVariantStack::FillWithItems(Variant **dest, qint32 start, qint32 n)
{
    // The sum is taken in 64 bits so that a large start and n cannot wrap past the test; on false,
    // dest is untouched.
    if (start < 0 || n < 0 || qint64(start) + n > FCount)
        return false;
    for (qint32 i = 0; i < n; ++i)
        dest[i] = Items(start + i);
    return true;
}

} // namespace vel
