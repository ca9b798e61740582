// Search, replace and printing on the active tab, the dialogs answered through the dialog
// service as a person would fill them.
#include "ide/editor/tests/EditorFixture.h"
#include "ide/editor/SearchDialogs.h"
#include <Qsci/qsciprinter.h>
#include <QFile>
#include <QLineEdit>
#include <QCheckBox>

using namespace vel;
using namespace vel::test;

namespace {

class SearchTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
        Item = NewUnit(QStringLiteral("Unit1"), QStringLiteral("Total := 1;\r\ntotal := Total + 1;\r\nSubTotal := 0;\r\n"));
        Memo = Editor->OpenEditor(Item)->Memo;
        Memo->setCursorPosition(0, 0);
    }
    // Queues the answer of the next search or replace dialog.
    static void Answer(TModalResult Result, const TSearchOptions &O, bool All = false)
    {
        TDialogService::Instance().QueueFormAnswer(All ? mrNone : Result, [O, All](QObject *Form) {
            auto *d = qobject_cast<TSearchDialog *>(Form);
            ASSERT_NE(d, nullptr);
            // By the controls' names, as an answer file fills them.
            d->findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(O.Text);
            if (auto *r = d->findChild<QLineEdit *>(QStringLiteral("ReplaceText")))
                r->setText(O.ReplaceText);
            d->findChild<QCheckBox *>(QStringLiteral("MatchCase"))->setChecked(O.MatchCase);
            d->findChild<QCheckBox *>(QStringLiteral("WholeWord"))->setChecked(O.WholeWord);
            d->findChild<QCheckBox *>(QStringLiteral("Backward"))->setChecked(O.Backward);
            if (All)
                d->ReplaceAll();
        });
    }
    // The selection as (line, index) of its start.
    QPair<int, int> SelStart() const
    {
        int l1, i1, l2, i2;
        Memo->getSelection(&l1, &i1, &l2, &i2);
        return {l1, i1};
    }
    TProjectItem *Item = nullptr;
    TEditorMemo *Memo = nullptr;
};

} // namespace

TEST_F(SearchTest, FindAndFindNextWalkTheOccurrencesWithTheChosenOptions)
{
    struct Case {
        const char *Name;
        TSearchOptions Options;
        QList<QPair<int, int>> Hits;  // the selections of Find, then of each FindNext
    } cases[] = {
        {"any case", {QStringLiteral("total")}, {{0, 0}, {1, 0}, {1, 9}, {2, 3}}},
        {"match case", {QStringLiteral("Total"), {}, true}, {{0, 0}, {1, 9}, {2, 3}}},
        {"whole word", {QStringLiteral("total"), {}, false, true}, {{0, 0}, {1, 0}, {1, 9}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Memo->setCursorPosition(0, 0);
        Answer(mrOk, c.Options);
        Editor->Find();
        EXPECT_EQ(SelStart(), c.Hits[0]);
        for (int i = 1; i < c.Hits.size(); ++i) {
            Editor->FindNext();
            EXPECT_EQ(SelStart(), c.Hits[i]) << i;
        }
        EXPECT_EQ(Memo->selectedText().compare(c.Options.Text, Qt::CaseInsensitive), 0);
        // Past the last one: said so, the selection stays.
        TDialogService::Instance().ClearAsked();
        Editor->FindNext();
        EXPECT_EQ(SelStart(), c.Hits.last());
        ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
        EXPECT_TRUE(TDialogService::Instance().LastAsked().Request.Text.contains(c.Options.Text));
    }

    // Backward from the end finds the last one first.
    Memo->setCursorPosition(3, 0);
    TSearchOptions back{QStringLiteral("Total"), {}, true, true, true};
    Answer(mrOk, back);
    Editor->Find();
    EXPECT_EQ(SelStart(), qMakePair(1, 9));
    Editor->FindNext();
    EXPECT_EQ(SelStart(), qMakePair(0, 0));

    // A cancelled dialog neither searches nor forgets the last search.
    Memo->setCursorPosition(2, 0);
    Answer(mrCancel, {QStringLiteral("zzz")});
    Editor->Find();
    EXPECT_EQ(Editor->LastSearch().Text, QStringLiteral("Total"));
    EXPECT_FALSE(Memo->hasSelectedText());
}

TEST_F(SearchTest, ReplaceOneAndAllAsOneUndoStepButNeverInADebuggedTab)
{
    // One: the next occurrence from the caret, the caret after it.
    Memo->setCursorPosition(0, 3);
    Answer(mrOk, {QStringLiteral("total"), QStringLiteral("Sum"), false, true});
    Editor->Replace();
    EXPECT_EQ(Memo->text(1), QStringLiteral("Sum := Total + 1;\r\n"));
    EXPECT_EQ(Memo->text(0), QStringLiteral("Total := 1;\r\n"));
    EXPECT_TRUE(Memo->isModified());

    // All: whole words, any case; "SubTotal" stays; one undo brings everything back.
    const QString before = Memo->text();
    Answer(mrNone, {QStringLiteral("TOTAL"), QStringLiteral("total"), false, true}, true);
    Editor->Replace();
    EXPECT_EQ(Memo->text(), QStringLiteral("total := 1;\r\nSum := total + 1;\r\nSubTotal := 0;\r\n"));
    Memo->undo();
    EXPECT_EQ(Memo->text(), before);

    // A replacement holding the search text does not loop.
    Answer(mrNone, {QStringLiteral("Sum"), QStringLiteral("SumSum")}, true);
    Editor->Replace();
    EXPECT_EQ(Memo->text(1), QStringLiteral("SumSum := Total + 1;\r\n"));

    // Read-only while the item is debugged.
    Editor->EnterDebug(Item);
    const QString locked = Memo->text();
    Answer(mrNone, {QStringLiteral("Total"), QStringLiteral("X")}, true);
    Editor->Replace();
    EXPECT_EQ(Memo->text(), locked);
    Editor->LeaveDebug(Item);
}

TEST_F(SearchTest, PrintsTheTabToAPdfAndTheDialogsGoThroughTheService)
{
    const QString pdf = Path(QStringLiteral("unit1.pdf"));
    QsciPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(Editor->PrintTo(Item, printer));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_GT(file.size(), 500);
    EXPECT_FALSE(Editor->PrintTo(nullptr, printer)) << "no tab, nothing printed";

    // Cancelled dialogs print nothing.
    EXPECT_FALSE(Editor->Print(Item));
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Caption, QStringLiteral("Печать"));
    EXPECT_FALSE(Editor->PrintSetup());
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Caption, QStringLiteral("Настройка печати"));
}

// The item's designer asks to show a routine (the form designer made or found a handler):
// the tab opens at that routine even where the memo's lines no longer match the script's.
TEST_F(SearchTest, TheDesignersShowSourceRequestOpensTheRoutine)
{
    TProjectItem *unit = NewUnit(QStringLiteral("Unit2"), SampleScript());
    TEditorEntry *e = Editor->OpenEditor(unit);
    ASSERT_TRUE(unit->Designer()->OnShowSource);
    e->Memo->insertAt(QStringLiteral("// one\r\n// two\r\n"), 0, 0);  // the memo two lines ahead
    Editor->OpenEditor(Item);
    unit->Designer()->OnShowSource(0, 6);  // "function Twice" in the item's script
    EXPECT_EQ(Editor->Current(), e);
    int line = -1, index = -1;
    e->Memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 10) << "the routine's first statement in the memo, two lines below the script's";
    // A line that starts no routine: the line itself.
    unit->Designer()->OnShowSource(2, 3);
    e->Memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(index, 2);
    // After the tab closed nothing answers.
    Editor->CloseEditor(unit);
    unit->Designer()->OnShowSource(0, 6);
    EXPECT_FALSE(Editor->EntryOf(unit));
}
