// The value stack's pages and the small stacks' empty errors.
#include "engine/interp/IntStack.h"
#include "engine/interp/VariantStack.h"
#include "engine/interp/tests/InterpTestUtil.h"

using namespace vel;
using namespace vel::test;

namespace {

// Code may hold pointers to slots while the stack grows, so growth has to add pages and never move
// the existing cells.
TEST(VariantStack, SlotsKeepTheirAddressAcrossPages)
{
    TVariantStack s;
    s.PushInt(7);
    Variant *first = s.Items(0);
    // Slot i gets the text of i, so any slot can be checked by its own index. Slot 0 keeps the 7
    // pushed before.
    for (int i = 1; i < 3 * TVariantStack::PageSlots + 5; ++i)
        s.Push(Variant(QString::number(i)));
    EXPECT_EQ(s.Items(0), first);
    EXPECT_EQ(first->VInteger(), 7);
    EXPECT_EQ(s.Items(2048)->VString(), QStringLiteral("2048"));
    // Count is one past the last slot. Positions outside the stack on either side give null and
    // raise nothing.
    EXPECT_EQ(s.Items(s.Count()), nullptr);
    EXPECT_EQ(s.Items(-1), nullptr);
    // Down across page boundaries and up again: the new cells are empty.
    s.Collapse(s.Count() - 1000);
    EXPECT_EQ(s.Count(), 1000);
    // This brings the count to 3000. Slots 1000 to 2999 held texts before the collapse, and none
    // of them may show through.
    s.Expand(2000);
    EXPECT_TRUE(s.Items(1000)->IsEmpty());
    EXPECT_TRUE(s.Items(2999)->IsEmpty());
    Variant top;
    s.Push(Variant(QStringLiteral("top")));
    s.Pop(top);
    EXPECT_EQ(top.VString(), QStringLiteral("top"));
    Variant *cells[3];
    // A run of three starting at 1023 succeeds; the one below starts at the last slot and asks for
    // two, so it is refused.
    EXPECT_TRUE(s.FillWithItems(cells, 1023, 3));
    EXPECT_EQ(cells[1], s.Items(1024));
    EXPECT_FALSE(s.FillWithItems(cells, s.Count() - 1, 2));
}

TEST(VariantStack, PoppedSlotsLetGoOfTheirValues)
{
    auto obj = NewObject();
    TVariantStack s;
    s.Push(Variant(obj.Get()));
    s.Push(Variant(obj.Get()));
    // One reference is the test's own and two are the stack's. Dropping the slots by either route
    // must release them at once.
    EXPECT_EQ(obj->RefCount(), 3u);
    s.PopLast();
    s.Collapse(1);
    EXPECT_EQ(obj->RefCount(), 1u);
}

// Frames come and go in small steps; near a page's edge each step must still
// release what it drops and hand out empty cells.
TEST(VariantStack, SmallStepsAroundAPageEdgeReleaseAndStayEmpty)
{
    auto obj = NewObject();
    const qint32 edge = TVariantStack::PageSlots;
    // These starts and steps make the pushes end before the edge, end exactly on it, cross it, or
    // begin just past it.
    for (const qint32 start : {edge - 2, edge - 1, edge, edge + 1})
        for (const qint32 n : {1, 2, 3}) {
            TVariantStack s;
            s.Expand(start);
            for (qint32 k = 0; k < n; ++k)
                s.Push(Variant(obj.Get()));
            s.Collapse(n);
            EXPECT_EQ(obj->RefCount(), 1u) << start << " " << n;
            s.Expand(n);
            // These are the very cells that held the object a moment ago.
            for (qint32 k = start; k < start + n; ++k)
                EXPECT_TRUE(s.Items(k)->IsEmpty()) << start << " " << n << " " << k;
            s.Push(Variant(obj.Get()));
            Variant top;
            s.PopLast(&top);
            EXPECT_EQ(top.VDispatch(), obj.Get());
            EXPECT_EQ(s.Count(), start + n);
            // PopLast hands the value to top, which then holds a reference of its own; without
            // this Clear the count below would be 2.
            top.Clear();
            EXPECT_EQ(obj->RefCount(), 1u);
        }
}

TEST(Stacks, PoppingPastTheBottomRaises)
{
    TVariantStack v;
    v.Expand(2);
    // A collapse that asks for too much must drop nothing: the count is still 2 afterwards.
    EXPECT_EQ(RaisedMessage([&] { v.Collapse(3); }), QStringLiteral("Стек пуст"));
    EXPECT_EQ(v.Count(), 2);
    v.Collapse(2);
    EXPECT_EQ(RaisedMessage([&] { v.PopLast(); }), QStringLiteral("Стек пуст"));
    TIntStack i;
    i.Push(1);
    EXPECT_EQ(i.Pop(), 1);
    EXPECT_EQ(RaisedMessage([&] { i.Pop(); }), QStringLiteral("Стек пуст"));
    EXPECT_EQ(RaisedMessage([&] { i.Top(); }), QStringLiteral("Стек пуст"));
}

} // namespace
