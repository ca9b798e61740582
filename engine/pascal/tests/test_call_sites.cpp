// Calls by name bound once at their call site: the binding follows the items the
// runner holds, never an object it no longer has.
#include "engine/pascal/tests/PascalFixture.h"
#include "platform/forms/DataModule.h"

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

namespace vel::test {

namespace {

// A component of owner, named and tagged as a module's components are.
template <class T = TComponent> T *Child(TComponent *owner, const QString &name, int tag = 0)
{
    auto *c = new T(owner);
    c->SetName(name);
    c->SetTag(tag);
    return c;
}

} // namespace

// The components of the module, reached by name from a call site that remembers
// the one it read last: freed, renamed or moved, the name finds the right one.
TEST_F(PascalTest, AComponentReachedByNameFollowsRenamesFreesAndMoves)
{
    auto *module = new TDataModule(nullptr);
    auto *first = Child(module, QStringLiteral("First"));
    auto *a = Child(module, QStringLiteral("Target"), 1);
    auto *b = Child(module, QStringLiteral("Spare"), 2);
    S->SetModule(module);
    SetText(QStringLiteral("function F; begin result := Target.Tag; end;\n"
                           "function G; begin result := Self.Target.Tag; end;"));
    const auto both = [&] { return QList<Variant>{Call(QStringLiteral("F")), Call(QStringLiteral("G"))}; };
    EXPECT_EQ(both(), (QList<Variant>{Variant(1), Variant(1)}));
    // The component before it goes: the remembered index is off by one now.
    first->Free();
    EXPECT_EQ(both(), (QList<Variant>{Variant(1), Variant(1)}));
    // Renamed away, and another takes the name.
    a->SetName(QStringLiteral("Old"));
    b->SetName(QStringLiteral("Target"));
    EXPECT_EQ(both(), (QList<Variant>{Variant(2), Variant(2)}));
    // Moved to the front of the list.
    b->SetComponentIndex(0);
    EXPECT_EQ(both(), (QList<Variant>{Variant(2), Variant(2)}));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    // Freed: the name is unknown.
    b->Free();
    Call(QStringLiteral("F"));
    ASSERT_FALSE(Errors.isEmpty());
    EXPECT_TRUE(Errors[0].Description.contains(QStringLiteral("Target"))) << FirstError().toStdString();
    S->Free();
    S = nullptr;
    module->Free();
}

// A member remembered for one class is not taken for another class's member of that
// name, nor for a child component that comes to have the name.
TEST_F(PascalTest, AMemberRememberedAtACallSiteIsCheckedAgainstTheReceiver)
{
    auto *module = new TDataModule(nullptr);
    Child(module, QStringLiteral("Plain"), 7);
    auto *owner = Child<TDataModule>(module, QStringLiteral("Owner"), 8);
    S->SetModule(module);
    SetText(QStringLiteral("function F(o); begin result := o.Tag; end;\n"
                           "function P; begin result := F(Plain); end;\n"
                           "function O; begin result := F(Owner); end;"));
    EXPECT_EQ(Call(QStringLiteral("P")), Variant(7));
    EXPECT_EQ(Call(QStringLiteral("O")), Variant(8));
    // A child named as the member comes first.
    auto *child = Child(owner, QStringLiteral("Tag"));
    const Variant got = Call(QStringLiteral("O"));
    EXPECT_EQ(got.VarType(), varDispatch);
    child->Free();
    EXPECT_EQ(Call(QStringLiteral("O")), Variant(8));
    EXPECT_EQ(Call(QStringLiteral("P")), Variant(7));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    S->Free();
    S = nullptr;
    module->Free();
}

} // namespace vel::test
