// Calls by name bound once at their call site: the binding follows the items the
// runner holds, never an object it no longer has.
#include "engine/pascal/tests/PascalFixture.h"

namespace vel::test {

TEST_F(PascalTest, ACallSiteFollowsTheGlobalItemsItIsBoundTo)
{
    Host->Add(QStringLiteral("Ping"), [](std::vector<Variant> &) { return Variant(1); });
    AddHost(QStringLiteral("First"), true);
    SetText(QStringLiteral("function F; var i, s; begin s := 0; for i := 1 to 3 do s := s + Ping; result := s; end;"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(3));
    // Another global item answering the same name, added later, is searched first.
    ComPtr<THostObject> second(new THostObject);
    second->Add(QStringLiteral("Ping"), [](std::vector<Variant> &) { return Variant(10); });
    Runner()->AddItem(QStringLiteral("Second"), true, second.Get());
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(30));
    // Removed again: back to the first; removed both: the name is unknown once more.
    Runner()->RemoveItem(QStringLiteral("Second"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(3));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    Runner()->RemoveItem(QStringLiteral("First"));
    Call(QStringLiteral("F"));
    ASSERT_FALSE(Errors.isEmpty());
    EXPECT_TRUE(Errors[0].Description.contains(QStringLiteral("Undeclared identifier: Ping")));
}

TEST_F(PascalTest, AWithObjectStillComesBeforeABoundGlobal)
{
    Host->Add(QStringLiteral("Ping"), [](std::vector<Variant> &) { return Variant(1); });
    AddHost(QStringLiteral("First"), true);
    ComPtr<THostObject> other(new THostObject);
    other->Add(QStringLiteral("Ping"), [](std::vector<Variant> &) { return Variant(100); });
    SetText(QStringLiteral("function F; var i, s; begin s := 0;\n"
                           "  for i := 1 to 2 do begin s := s + Ping; with Other do s := s + Ping; end;\n"
                           "  result := s; end;"));
    S->AddItem(QStringLiteral("Other"), false, other.Get());
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(202));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

} // namespace vel::test
