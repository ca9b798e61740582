// The code navigator over the memo's text, and the evaluation tooltip while stopped:
// which word it evaluates, its asynchronous answer and its time-out.
#include "engine/activescript/AxScriptRunner.h"
#include "ide/editor/CodeNavigator.h"
#include "ide/editor/SyntaxParser.h"
#include "ide/editor/EvalHint.h"
#include "ide/editor/tests/EditorFixture.h"
#include <QProxyStyle>
#include <QTreeWidget>

using namespace vel;
using namespace vel::test;

namespace {

// A main window stopped in a break of one item, whose evaluations are answered by the test.
class StoppedHost : public EditorHost {
public:
    // The host reports a break and an evaluator whenever it is asked, so whether a hover evaluates
    // depends on the editor's own debug state and on the word hovered.
    bool InBreak() const override { return true; }
    TProjectItem *BreakItem() const override { return Stopped; }
    bool CanEvaluate() const override { return true; }
    void Evaluate(const QString &Expression, std::function<void(const QString &)> Done) override
    {
        // The expression is recorded and the callback kept without being called, so the editor
        // stays in its waiting state until the test calls Pending. A later request overwrites the
        // callback, so only the newest one can be answered.
        Asked << Expression;
        Pending = std::move(Done);
    }
    TProjectItem *Stopped = nullptr;
    QStringList Asked;
    std::function<void(const QString &)> Pending;
};

class NavigatorTest : public EditorFixture {};

// Counts the icons asked of it.
class CountingStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap Icon, const QStyleOption *Option, const QWidget *Widget) const override
    {
        ++Asked;
        return QProxyStyle::standardIcon(Icon, Option, Widget);
    }
    // Mutable because standardIcon is const in the style interface.
    mutable int Asked = 0;
};

QString UnitOfRoutines(int Count)
{
    QString text;
    // Each routine takes three lines and the numbering starts at 0, so a count of 300 gives P0 to
    // P299.
    for (int i = 0; i < Count; ++i)
        text += QStringLiteral("procedure P%1;\r\nbegin\r\nend;\r\n").arg(i);
    return text;
}

class HintTest : public EditorFixture {
protected:
    void SetUp() override
    {
        // Set first, so that the base SetUp already finds the stopped host.
        HostPtr = &Host;
        EditorFixture::SetUp();
    }
    StoppedHost Host;
};

} // namespace

TEST_F(NavigatorTest, ListsTheRoutinesOfTheMemoAndJumpsToOne)
{
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), SampleScript());
    TCodeNavigator navigator(Editor.get());
    // Showing an item is not enough to fill the tree: the routines are read from the memo of an
    // open tab, not from the item's script.
    navigator.ShowItem(item);
    EXPECT_EQ(navigator.Tree()->topLevelItemCount(), 0) << "no editor tab: nothing to show";

    TEditorEntry *e = Editor->OpenEditor(item);
    // The tab change showed the new current item.
    ASSERT_EQ(navigator.Item(), item);
    EXPECT_EQ(navigator.Routines(), QStringList({QStringLiteral("Add"), QStringLiteral("Twice")}));

    // A routine typed in the memo (not committed yet) is listed, the tree sorted by name.
    e->Memo->insertAt(QStringLiteral("procedure Clear;\r\nbegin\r\n  Total := 0;\r\nend;\r\n"), 1, 0);
    navigator.ShowItem(item);
    // Routines() keeps the order of the text, where Clear now comes first, while the tree below
    // sorts the same names as Add, Clear, Twice.
    EXPECT_EQ(navigator.Routines(),
              QStringList({QStringLiteral("Clear"), QStringLiteral("Add"), QStringLiteral("Twice")}));
    QTreeWidgetItem *root = navigator.Tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("Unit1"));
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("Add"));
    EXPECT_EQ(root->child(2)->text(0), QStringLiteral("Twice"));

    e->Memo->setCursorPosition(0, 0);
    navigator.OpenEntry(root->child(2));
    int line = -1, index = -1;
    e->Memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 12) << "the body of Twice";
    EXPECT_EQ(Editor->Current(), e);

    navigator.Clear();
    EXPECT_TRUE(navigator.Routines().isEmpty());
    EXPECT_EQ(navigator.Item(), nullptr);
}

TEST_F(NavigatorTest, ItsIconsAreLookedUpOnceNotPerRoutine)
{
    // Declared before the navigator and so destroyed after it: QWidget::setStyle does not take
    // ownership, and the widget must not outlive its style.
    CountingStyle style;
    TCodeNavigator navigator(Editor.get());
    navigator.setStyle(&style);
    TProjectItem *small = NewUnit(QStringLiteral("Small"), UnitOfRoutines(2));
    TProjectItem *large = NewUnit(QStringLiteral("Large"), UnitOfRoutines(300));
    Editor->OpenEditor(small);
    navigator.ShowItem(small);
    const int forSmall = style.Asked;
    Editor->OpenEditor(large);
    navigator.ShowItem(large);
    ASSERT_EQ(navigator.Routines().size(), 300);
    // The counter runs on, so the large unit's share is the difference. One lookup per routine
    // would add about 300 requests and exceed the count for the small unit.
    EXPECT_LE(style.Asked - forSmall, forSmall) << "a unit of 300 routines asks no more icons than one of 2";

    // Every entry shows the same routine picture, and the unit's entry its own.
    QTreeWidgetItem *root = navigator.Tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 300);
    EXPECT_FALSE(root->child(0)->icon(0).isNull());
    // Copies of one QIcon share a cacheKey, so equal keys on the first and last child mean one
    // icon handed to both, not two that look alike.
    EXPECT_EQ(root->child(0)->icon(0).cacheKey(), root->child(299)->icon(0).cacheKey());
    EXPECT_NE(root->icon(0).cacheKey(), root->child(0)->icon(0).cacheKey());
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("P0"));
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("P1")) << "sorted by name";
    // Names are compared as text, not by number, so P10 comes before P2.
    EXPECT_EQ(root->child(2)->text(0), QStringLiteral("P10"));
}

TEST_F(NavigatorTest, AVBScriptItemListsItsSubsAndFunctionsInItsOwnColours)
{
    RegisterVbScriptRunner();
    // The language decides both how routines are recognised and which scheme colours the memo, so
    // it is set before the tab opens.
    Root->Language = QStringLiteral("VBScript");
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), QStringLiteral("Dim Total\r\n"
                                                                          "Sub Hello()\r\n"
                                                                          "  Total = 0 ' zero\r\n"
                                                                          "End Sub\r\n"
                                                                          "Function Twice(N)\r\n"
                                                                          "  Twice = N * 2\r\n"
                                                                          "End Function"));
    TCodeNavigator navigator(Editor.get());
    TEditorEntry *e = Editor->OpenEditor(item);
    EXPECT_EQ(navigator.Routines(), QStringList({QStringLiteral("Hello"), QStringLiteral("Twice")}));
    EXPECT_EQ(e->SyntaxParser->Scheme().Name, QStringLiteral("VBScript"));
    EXPECT_TRUE(Editor->ShowMethod(item, QStringLiteral("Twice")));
    int line = -1, index = -1;
    e->Memo->getCursorPosition(&line, &index);
    EXPECT_GE(line, 4);
    EXPECT_LE(line, 5);
    EXPECT_FALSE(Editor->ShowMethod(item, QStringLiteral("Missing")));
}

TEST(EvalHintText, TheWordUnderTheMouseAndWhatItIsAMemberOf)
{
    // Columns count from 0. The expression runs from the start of the member chain to the end of
    // the word under the column: column 9 of the Form1.Edit1.Text line lies in Edit1 and gives
    // Form1.Edit1, without the Text after it. A bracket ends the chain, as before A.B. Column 5 of
    // the last line is on the equals sign, which gives an empty string.
    struct Case {
        const char *Line;
        int Column;
        const char *Expression;
    } cases[] = {
        {"  Total := Total + N;", 4, "Total"},
        {"  Edit1.Text := 'x';", 9, "Edit1.Text"},
        {"  Form1.Edit1.Text := 'x';", 9, "Form1.Edit1"},
        {"  Form1.Edit1.Text := 'x';", 3, "Form1"},
        {"  X := (A.B+C);", 10, "A.B"},
        {"  X := 1;", 5, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HintExpressionAt(QString::fromLatin1(c.Line), c.Column), QString::fromLatin1(c.Expression))
            << c.Line << " @" << c.Column;
}

TEST_F(HintTest, AHoverWhileStoppedEvaluatesWithoutWaitingAndTimesOut)
{
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), SampleScript());
    Editor->OpenEditor(item);
    Host.Stopped = item;

    Editor->HoverAt(item, 3, 4, {});
    EXPECT_TRUE(Host.Asked.isEmpty()) << "the item is not being debugged";
    Editor->EnterDebug(item);

    Editor->HoverAt(item, 8, 11, {});
    EXPECT_TRUE(Host.Asked.isEmpty()) << "N is no routine but the hover is on a blank";
    Editor->HoverAt(item, 6, 11, {});
    EXPECT_TRUE(Host.Asked.isEmpty()) << "Twice is a routine of the script";

    Editor->HoverAt(item, 3, 4, {});
    ASSERT_EQ(Host.Asked, QStringList({QStringLiteral("Total")}));
    EXPECT_EQ(Editor->HintText(), QStringLiteral("Вычисление...")) << "the editor does not wait for the value";
    // Column 5 is still inside Total, so the request already pending serves this hover too.
    Editor->HoverAt(item, 3, 5, {});
    EXPECT_EQ(Host.Asked.size(), 1) << "the same expression is not asked again";
    Host.Pending(QStringLiteral("42"));
    EXPECT_EQ(Editor->HintText(), QStringLiteral("Total: 42"));

    // No answer: the time-out shows, and the late answer changes nothing.
    Editor->SetEvalTimeout(50);
    Editor->HoverAt(item, 8, 4, {});
    ASSERT_EQ(Host.Asked.last(), QStringLiteral("Result"));
    // The time-out fires from the event loop, so the test waits until the waiting text is gone and
    // only then checks what replaced it.
    ASSERT_TRUE(WaitFor([&] { return Editor->HintText() != QStringLiteral("Вычисление..."); }));
    EXPECT_EQ(Editor->HintText(), QStringLiteral("Result: Истекло время вычисления"));
    // Pending still holds the callback of the Result request, which has timed out by now.
    Host.Pending(QStringLiteral("7"));
    EXPECT_EQ(Editor->HintText(), QStringLiteral("Result: Истекло время вычисления"));

    // Leaving the debugged state forgets the hint.
    Editor->LeaveDebug(item);
    EXPECT_TRUE(Editor->LastHint().isEmpty());
    EXPECT_TRUE(Editor->HintText().isEmpty());
}
