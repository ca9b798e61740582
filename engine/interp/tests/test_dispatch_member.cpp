// Member calls by name on dispatch objects.
#include "engine/interp/tests/InterpTestUtil.h"

using namespace vel;
using namespace vel::test;

namespace {

TEST(DispatchMember, InvokeByName)
{
    auto obj = NewObject();
    obj->AddProperty(QStringLiteral("Caption"), Variant(QStringLiteral("c")));
    // The formula is not symmetric, so it shows the order of the arguments: 1 then 2 gives 12,
    // swapped they would give 21.
    obj->Add(QStringLiteral("Sum"), [](uint16_t, std::vector<Variant> &a) { return Variant(a[0].AsInteger() * 10 + a[1].AsInteger()); });
    Variant value(QStringLiteral("old"));
    // The starting values are chosen to show who writes what: a failed lookup has to turn ok to
    // false, while the odd code must survive it.
    bool ok = true;
    HRESULT code = 12345;
    EXCEPINFO info;

    // Unknown name: nothing found, the result code is left alone.
    InvokeDispatchMember(obj.Get(), QStringLiteral("Nope"), nullptr, value, ok, code, info, 3, 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(code, 12345);
    // No object: the value stays as it was.
    value = Variant(QStringLiteral("kept"));
    InvokeDispatchMember(nullptr, QStringLiteral("Sum"), nullptr, value, ok, code, info, 3, 0);
    EXPECT_EQ(value.AsString(), QStringLiteral("kept"));

    Variant args[2] = {Variant(2), Variant(1)};  // last argument first
    // The lower-case name must find the member added as Sum, so lookup ignores case. The array
    // holds 2, 1 in reverse order, and the member sees 1, 2.
    InvokeDispatchMember(obj.Get(), QStringLiteral("sum"), args, value, ok, code, info, 3, 2);
    EXPECT_TRUE(ok);
    EXPECT_EQ(code, S_OK);
    EXPECT_EQ(value.AsInteger(), 12);

    Variant put[1] = {Variant(QStringLiteral("new"))};
    // The caller gives only the flag and one value; marking that value as a named argument is left
    // to InvokeDispatchMember, as the count of 1 below shows.
    InvokeDispatchMember(obj.Get(), QStringLiteral("Caption"), put, value, ok, code, info, DISPATCH_PROPERTYPUT, 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(obj->LastNamedArgs, 1);
    QString error;
    EXPECT_TRUE(GetObjectProperty(obj.Get(), QStringLiteral("Caption"), 0, nullptr, value, error));
    EXPECT_EQ(value.AsString(), QStringLiteral("new"));
    EXPECT_TRUE(error.isEmpty());
}

// Both failures return false, and only the text tells them apart: a member that throws leaves its
// message, a missing one leaves none.
TEST(DispatchMember, GetObjectPropertyGivesTheFailureText)
{
    auto obj = NewObject();
    obj->Add(QStringLiteral("Bad"), [](uint16_t, std::vector<Variant> &) -> Variant { throw Exception(QStringLiteral("bad member")); });
    Variant value;
    QString error;
    EXPECT_FALSE(GetObjectProperty(obj.Get(), QStringLiteral("Bad"), 0, nullptr, value, error));
    EXPECT_EQ(error, QStringLiteral("bad member"));
    EXPECT_FALSE(GetObjectProperty(obj.Get(), QStringLiteral("Missing"), 0, nullptr, value, error));
    // The text still held 'bad member' from the call before, so an empty one shows that it is
    // reset on each call.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(value.IsEmpty());
}

} // namespace
