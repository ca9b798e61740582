// Number and string routines against golden data made by
// golden/gen_builtins_golden.pas with Free Pascal.
#include "BuiltinsFixture.h"
#include "platform/testing/GoldenData.h"

namespace vel::builtinstest {
namespace {

using test::DoubleFromBits;
using test::GoldenLines;

// A golden line holds the routine's name, its arguments and, last, the expected result. The name
// picks the branch that turns the text fields into Variants, calls the routine and compares.
TEST_F(BuiltinsTest, RoutinesGiveWhatFreePascalGives)
{
    const QList<QStringList> lines = GoldenLines(QStringLiteral("engine/builtins/tests/golden/builtins_golden.tsv"));
    // Without this floor an empty list would skip the loop and still satisfy the closing check, 0
    // against 0.
    ASSERT_GT(lines.size(), 500);
    int checked = 0;
    for (const QStringList &l : lines) {
        const QString routine = l.first();
        const QString expected = l.last();
        // Drops the name and the result: a Copy line has five fields, so mid(1, 3) leaves the
        // string, the index and the count.
        const QStringList args = l.mid(1, l.size() - 2);
        SCOPED_TRACE(l.join(QLatin1Char('|')).toStdString());
        if (routine == "Round" || routine == "Trunc") {
            Variant r;
            // A leading '!' marks input the routine must refuse by raising; a negative result
            // starts with '-', so the two can't be confused.
            if (expected.startsWith('!')) {
                EXPECT_THROW(TryCall(routine, {Variant(DoubleFromBits(args[0]))}, r), EInvalidOp);
            } else {
                ASSERT_EQ(TryCall(routine, {Variant(DoubleFromBits(args[0]))}, r), S_OK);
                EXPECT_EQ(r.AsInt64(), expected.toLongLong());
            }
        } else if (routine == "Int" || routine == "Frac" || routine == "Abs") {
            // Exact comparison is right here, since both sides are doubles and the expected one is
            // rebuilt from its bits, not from rounded decimals.
            EXPECT_EQ(Call(routine, {Variant(DoubleFromBits(args[0]))}).AsDouble(), DoubleFromBits(expected));
        } else if (routine == "Copy") {
            EXPECT_EQ(Call(routine, {Variant(args[0]), Variant(args[1].toInt()), Variant(args[2].toInt())}).AsString(),
                      expected);
        } else if (routine == "Delete") {
            Variant s(args[0]);
            Call(routine, {Ref(s), Variant(args[1].toInt()), Variant(args[2].toInt())});
            EXPECT_EQ(s.AsString(), expected);
        } else if (routine == "Insert") {
            // Insert changes its second argument, so that one goes into a variable passed by
            // reference.
            Variant s(args[1]);
            Call(routine, {Variant(args[0]), Ref(s), Variant(args[2].toInt())});
            EXPECT_EQ(s.AsString(), expected);
        } else if (routine == "Pos") {
            EXPECT_EQ(Call(routine, {Variant(args[0]), Variant(args[1])}).AsInteger(), expected.toInt());
        } else if (routine == "Length" || routine == "Ord") {
            EXPECT_EQ(Call(routine, {Variant(args[0])}).AsInteger(), expected.toInt());
        } else if (routine == "Pred" || routine == "Succ") {
            EXPECT_EQ(Call(routine, {Variant(args[0].toInt())}).AsInteger(), expected.toInt());
        } else {
            // The continue also skips the count, so the closing check fails as well.
            ADD_FAILURE() << "unknown golden routine";
            continue;
        }
        ++checked;
    }
    EXPECT_EQ(checked, lines.size());
}

} // namespace
} // namespace vel::builtinstest
