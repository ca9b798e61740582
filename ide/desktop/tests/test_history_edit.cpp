// The history of a typed-in box: newest first, each entry once, blanks not kept, at most
// twenty, and there again in a box of the same name after a restart.
#include "ide/desktop/HistoryEdit.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vel {
namespace {

// Types entries into a history box and reads its list back as strings, top entry first. One test
// runs the whole path: setText() and Remember() fill the box, and a second box of the same name
// must then show the same list. Both read a settings store in a temporary home, so the variable is
// set before the first box exists.
QStringList Items(const THistoryEdit &Edit)
{
    QStringList out;
    for (int i = 0; i < Edit.count(); ++i)
        out << Edit.itemText(i);
    return out;
}

TEST(HistoryEdit, NewestFirstOnceWithoutBlanksAndKeptUnderItsName)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    {
        THistoryEdit edit(QStringLiteral("EvalForm"));
        EXPECT_EQ(edit.text(), QString());
        // The second Count moves to the front instead of being added, and the blank is skipped.
        // The last entry holds a comma and quotes, which must survive storing.
        for (const char *typed : {"Count", "Edit1.Text", "  ", "Count", "a, \"b\""}) {
            edit.setText(QString::fromUtf8(typed));
            edit.Remember();
        }
        EXPECT_EQ(Items(edit),
                  (QStringList{QStringLiteral("a, \"b\""), QStringLiteral("Count"), QStringLiteral("Edit1.Text")}));
        EXPECT_EQ(edit.text(), QStringLiteral("a, \"b\"")) << "what was typed stays in the box";
    }
    {
        THistoryEdit again(QStringLiteral("EvalForm"));
        EXPECT_EQ(Items(again),
                  (QStringList{QStringLiteral("a, \"b\""), QStringLiteral("Count"), QStringLiteral("Edit1.Text")}));
        EXPECT_EQ(again.text(), QString()) << "a new box starts empty";
        EXPECT_TRUE(Items(THistoryEdit(QStringLiteral("ExprItems"))).isEmpty()) << "each name has its own history";
        // Five more than fit: with MaxItems 20, x0 to x24 are entered, x24 ends on top and the
        // three older entries drop out.
        for (int i = 0; i < THistoryEdit::MaxItems + 5; ++i) {
            again.setText(QStringLiteral("x%1").arg(i));
            again.Remember();
        }
        ASSERT_EQ(again.count(), THistoryEdit::MaxItems);
        EXPECT_EQ(again.itemText(0), QStringLiteral("x%1").arg(THistoryEdit::MaxItems + 4));
    }
    // The limit holds for the stored list too.
    EXPECT_EQ(THistoryEdit(QStringLiteral("EvalForm")).count(), THistoryEdit::MaxItems);
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace vel
