#pragma once
// The value stack of one thread: parameters, results, locals and temporaries
// of every frame. Slots live in pages of 1024 and never move while they exist,
// so a slot reference (a by-reference value pointing at a slot) stays valid.
#include "engine/pcode/BinProg.h"
#include "platform/variant/Variant.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace vel {

// The slots of one page around a frame base: address A (relative to the base) with
// Lo <= A < Hi is Base[A]. The run loop reads its operands through it.
struct TSlotWindow {
    Variant *Base = nullptr;
    qint32 Lo = 0;
    qint32 Hi = 0;
    Variant *At(qint32 a) const { return quint32(a - Lo) < quint32(Hi - Lo) ? Base + a : nullptr; }
};

class TVariantStack : public ISlotStack {
public:
    static constexpr qint32 PageSlots = 1024;

    TVariantStack() = default;
    ~TVariantStack() override = default;
    TVariantStack(const TVariantStack &) = delete;
    TVariantStack &operator=(const TVariantStack &) = delete;

    void Push(const Variant &value)
    {
        if (value.VarType() == varInteger)
            NewTop().SetInteger(value.VInteger());
        else
            NewTop() = value;
    }
    void Push(Variant &&value) { NewTop() = std::move(value); }
    void PushInt(qint32 n) { NewTop().SetInteger(n); }
    // Copies the top value into Dest when given, then removes the top slot. Inline: the run
    // loop pops a call's result after every call.
    [[gnu::always_inline]] void PopLast(Variant *dest = nullptr)
    {
        if (FCount <= 0)
            return PopLastAcrossPage(dest);
        const quint32 last = quint32(FCount - 1);
        const quint32 inPage = last % PageSlots;
        if (inPage == 0)
            return PopLastAcrossPage(dest);
        Variant &top = FPages.data()[last / PageSlots][inPage];
        if (dest && top.VarType() == varInteger)
            dest->SetInteger(top.VInteger());
        else if (dest)
            *dest = std::move(top);
        top.Clear();
        --FCount;
    }
    void Pop(Variant &dest) { PopLast(&dest); }
    // PopLast into Dest and a push of an empty slot in one: the top slot stays, emptied.
    [[gnu::always_inline]] void TakeTop(Variant &dest)
    {
        if (FCount <= 0) {
            PopLast(&dest);
            return Expand(1);
        }
        const quint32 last = quint32(FCount - 1);
        Variant &top = FPages.data()[last / PageSlots][last % PageSlots];
        if (top.VarType() == varInteger)
            dest.SetInteger(top.VInteger());
        else
            dest = std::move(top);
        top.Clear();
    }
    // N empty slots on top.
    void Expand(qint32 n)
    {
        // Calls and returns mostly stay inside the top page.
        if (n >= 0 && n <= qint32(FPages.size()) * PageSlots - FCount)
            FCount += n;
        else
            ExpandAcrossPages(n);
    }
    // Removes the top N slots; "Стек пуст" when there are fewer.
    [[gnu::always_inline]] void Collapse(qint32 n)
    {
        if (n <= 0 || n > FCount) {
            if (n != 0)
                CollapseAcrossPages(n);
            return;
        }
        const quint32 last = quint32(FCount - 1);
        const qint32 inPage = qint32(last % PageSlots) + 1;
        if (n > inPage)
            return CollapseAcrossPages(n);
        Variant *page = FPages.data()[last / PageSlots].get();
        EmptySlots(page + (inPage - n), n);
        FCount -= n;
        // Emptied the top page: it stays for the next push, a second empty one above goes.
        if (n == inPage && FPages.size() > std::size_t(FCount / PageSlots) + 1)
            DropTopPage();
    }
    // Removes slots down to Count (nothing when already that low).
    void CutTo(qint32 count)
    {
        if (count >= 0 && count < FCount)
            Collapse(FCount - count);
    }

    // Slot I from the bottom, or null outside 0 .. Count - 1.
    Variant *Items(qint64 i)
    {
        if (quint64(i) >= quint64(FCount))
            return nullptr;
        return &FPages[std::size_t(quint64(i) / PageSlots)][std::size_t(quint64(i) % PageSlots)];
    }
    Variant *StackItem(qint64 index) override { return Items(index); }
    // The existing slots of FrameBase's page, seen from FrameBase; empty when FrameBase is not a slot.
    TSlotWindow Window(qint32 frameBase) const
    {
        TSlotWindow w;
        if (frameBase < 0 || frameBase >= FCount)
            return w;
        // Both are counts from here on: the page arithmetic is shifts and masks.
        const quint32 base = quint32(frameBase);
        const qint32 off = qint32(base % PageSlots);
        w.Base = FPages.data()[base / PageSlots].get() + off;
        w.Lo = -off;
        w.Hi = std::min(FCount - frameBase, PageSlots - off);
        return w;
    }
    qint32 Count() const { return FCount; }
    // N empty slots on top inside one existing page: the first of them; null (nothing done)
    // when they would need another page.
    Variant *ReserveInPage(qint32 n)
    {
        const quint32 c = quint32(FCount), page = c / PageSlots, in = c % PageSlots;
        if (n < 0 || page >= FPages.size() || in + quint32(n) > quint32(PageSlots))
            return nullptr;
        FCount += n;
        return FPages.data()[page].get() + in;
    }
    // N empty slots on top for a new frame that begins at them, and the frame's window: in one
    // step while they fit in the top page (the window then reaches down to the page's start).
    TSlotWindow OpenFrameWindow(qint32 n)
    {
        const quint32 c = quint32(FCount), page = c / PageSlots, in = c % PageSlots;
        if (n < 0 || page >= FPages.size() || in + quint32(n) > quint32(PageSlots)) {
            Expand(n);
            return Window(qint32(c));
        }
        FCount += n;
        return {FPages.data()[page].get() + in, -qint32(in), n};
    }
    // Removes the top N slots that ReserveInPage gave from First: a small frame, cleared inline.
    void DropReserved(Variant *first, qint32 n)
    {
        EmptySlots(first, n);
        FCount -= n;
    }
    bool IsEmpty() const { return FCount == 0; }
    // Removes the top N slots, each of them already empty (its value moved out or cleared).
    void DropEmpty(qint32 n) { FCount -= n; }
    // Gives back the pages above the top one in use (the spare page kept for the next push).
    void ReleaseSpare();
    // The addresses of N consecutive slots from Start; false when they are not all there.
    bool FillWithItems(Variant **dest, qint32 start, qint32 n);

private:
    // Out of line: inside the run loop the loop's registers are taken, and it spills.
    [[gnu::noinline]] static void ClearSlots(Variant *first, Variant *end);
    [[gnu::noinline]] static void ReleaseSlot(Variant &v);
    // A frame's slots mostly hold numbers or nothing: emptied by plain stores, one slot after
    // another (from the first, as ClearSlots does) without a loop for the usual few, the owning
    // ones released out of line.
    [[gnu::always_inline]] static void EmptySlots(Variant *first, qint32 n)
    {
        Variant *end = first + n;
        auto empty = [end](qint32 k) __attribute__((always_inline))
        {
            Variant &v = end[-k];
            if (v.VarType() >= varOleStr) [[unlikely]]
                ReleaseSlot(v);
            new (&v) Variant();
        };
        switch (n) {
        case 8: empty(8); [[fallthrough]];
        case 7: empty(7); [[fallthrough]];
        case 6: empty(6); [[fallthrough]];
        case 5: empty(5); [[fallthrough]];
        case 4: empty(4); [[fallthrough]];
        case 3: empty(3); [[fallthrough]];
        case 2: empty(2); [[fallthrough]];
        case 1: empty(1); [[fallthrough]];
        case 0: return;
        default: ClearSlots(first, end);
        }
    }
    // Removed slots are cleared and new pages are made of empty variants, so a new top is empty.
    Variant &NewTop()
    {
        if (FCount == qint32(FPages.size()) * PageSlots)
            AddPage();
        const quint32 top = quint32(FCount++);
        return FPages.data()[top / PageSlots][top % PageSlots];
    }
    void AddPage();
    void DropTopPage();
    void PopLastAcrossPage(Variant *dest);
    void ExpandAcrossPages(qint32 n);
    void CollapseAcrossPages(qint32 n);

    std::vector<std::unique_ptr<Variant[]>> FPages;
    // Above the pages in use there may be one empty page, kept for the next push.
    qint32 FCount = 0;
};

} // namespace vel
