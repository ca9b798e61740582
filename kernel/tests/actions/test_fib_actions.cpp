// The data-set actions on an embedded database made by each test: rows, trees,
// two- and three-level documents, the grid view and its edit dialog, the message boxes.
#include "kernel/FIBActions.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxGridDataController.h"
#include "platform/cx/CxRegistration.h"
#include "platform/db/DBRegistration.h"
#include "platform/db/testing/TestDatabase.h"
#include <gtest/gtest.h>

using namespace vel;
using dbtest::ReadOne;

// GoogleTest finds PrintTo by the namespace of its argument, so it must stand in whatever
// namespace Qt was built with; the macros open that one, or none. A failed comparison then shows
// the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Every test gets its own database with four goods, an open data set standing on the first of them
// and a data source for the actions. What a test makes on T->Owner needs no delete of its own.
class FIBActions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dbtest::PrepareEmbeddedFirebird();
        // The actions choose their texts by the user's language, and the tests compare them word
        // for word in English. The variable holds for the whole process, so a test that changes it
        // must put it back.
        qputenv("LC_ALL", "en_US.UTF-8");
    }

    void SetUp() override
    {
        // The dialog service is one instance for the whole process: answers left queued or boxes
        // recorded by an earlier test would otherwise be taken for this one's.
        Dialogs().ClearAnswers();
        Dialogs().ClearAsked();
        T = std::make_unique<dbtest::TTestDatabase>();
        // Each row has its part: 'Main' is current after opening, the NULL text tests a question
        // without a name, 'Locked' cannot be deleted, and the prices add up to 100. The CHECK
        // refuses 'bad' but lets NULL through, since an unknown condition does not fail a CHECK.
        T->Execute({"CREATE TABLE GOODS (IDKEY INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(40) CHECK (TEXT <> 'bad'),"
                    " PRICE INTEGER)",
                    "CREATE GENERATOR GEN_GOODS", "SET GENERATOR GEN_GOODS TO 100",
                    "INSERT INTO GOODS VALUES (1, 'Main', 10)", "INSERT INTO GOODS VALUES (2, NULL, 20)",
                    "INSERT INTO GOODS VALUES (3, 'Locked', 30)", "INSERT INTO GOODS VALUES (4, 'Spare', 40)"});
        // The trigger gives a delete that the server refuses for one row only. For a NULL text the
        // comparison is not true, so that row can go.
        T->Execute({"CREATE EXCEPTION E_LOCKED 'row is locked'",
                    "CREATE TRIGGER GOODS_BD FOR GOODS BEFORE DELETE AS BEGIN "
                    "IF (OLD.TEXT = 'Locked') THEN EXCEPTION E_LOCKED; END"});
        // The tests count on ORDER BY: they take the first row to be key 1 and address grid rows
        // by their position.
        Goods = T->DataSet(QStringLiteral("SELECT IDKEY, TEXT, PRICE FROM GOODS ORDER BY IDKEY"),
                           QStringLiteral("INSERT INTO GOODS (IDKEY, TEXT, PRICE) VALUES (:IDKEY, :TEXT, :PRICE)"),
                           QStringLiteral("UPDATE GOODS SET TEXT = :TEXT, PRICE = :PRICE WHERE IDKEY = :OLD_IDKEY"),
                           QStringLiteral("DELETE FROM GOODS WHERE IDKEY = :OLD_IDKEY"));
        Goods->SetKeyFields(QStringLiteral("IDKEY"));
        // The generator stands at 100, so the first appended row gets key 101, and the tests look
        // for exactly that number.
        Goods->SetGeneratorName(QStringLiteral("GEN_GOODS"));
        Goods->Open();
        Source = new TDataSource(&T->Owner);
        Source->SetDataSet(Goods);
    }

    void TearDown() override
    {
        Dialogs().ClearAnswers();
        // Goods and Source are plain pointers to objects that live with the test database, so they
        // must not be used after this line; the next SetUp sets them anew.
        T.reset();
    }

    static TDialogService &Dialogs() { return TDialogService::Instance(); }
    // Asks the database rather than Goods, so a test can tell a stored value from one that only
    // the data set holds.
    QString Read(const QString &Sql) const { return ReadOne(T->Database, Sql); }
    // Makes an action of the given class on the shared Source. The database's owner frees it, so a
    // test deletes it only to see what its going does.
    template <class A> A *Action()
    {
        auto *a = new A(&T->Owner);
        a->SetDataSource(Source);
        return a;
    }
    // A banded view of the goods with a column for each field.
    TcxGridDBBandedTableView *View()
    {
        auto *view = new TcxGridDBBandedTableView(&T->Owner);
        view->DataController()->SetDataSource(Source);
        for (const char *name : {"IDKEY", "TEXT", "PRICE"})
            view->CreateColumn()->DataBinding()->SetFieldName(QString::fromLatin1(name));
        return view;
    }
    QStringList AskedTexts() const
    {
        QStringList texts;
        for (const TDialogRecord &r : Dialogs().Asked())
            texts << r.Request.Text;
        return texts;
    }

    std::unique_ptr<dbtest::TTestDatabase> T;
    TpFIBDataSet *Goods = nullptr;
    TDataSource *Source = nullptr;
};

// A handler that clears the Apply flag. Set as OnBeforeExecuteAsk it stops the action before its
// own work.
TMethod Veto() { return TNotifyEventFBAsk::FromFunction([](TObject *, bool &Apply) { Apply = false; }); }

// Takes one post action through a plain post, a veto, a query in place of the post, and a query
// followed by the post. The data set's state and the stored rows tell which of the steps ran.
TEST_F(FIBActions, PostCommitsAVetoStopsItAndTheQueryReplacesIt)
{
    auto *post = Action<TFIBDataSetPost>();
    QStringList events;
    post->OnBeforeExecute = TNotifyEventFB::FromFunction([&](TObject *) { events << "before"; });
    post->OnAfterExecute = TNotifyEventFB::FromFunction([&](TObject *) { events << "after"; });

    Goods->Edit();
    Goods->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Changed"));
    EXPECT_TRUE(post->Execute());
    EXPECT_EQ(Goods->State(), dsBrowse);
    // The post must leave no open transaction behind: the action commits it instead of leaving
    // that to the caller.
    EXPECT_FALSE(T->UpdateTransaction->InTransaction());
    EXPECT_EQ(Read("SELECT TEXT FROM GOODS WHERE IDKEY = 1"), "Changed");
    EXPECT_EQ(events, QStringList({"before", "after"}));

    // A veto: OnBeforeExecute still runs, nothing changes.
    events.clear();
    post->OnBeforeExecuteAsk = Veto();
    Goods->Edit();
    Goods->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Vetoed"));
    post->Execute();
    // The vetoed edit stays open with its text, unlike a vetoed append, which cancels it. Only
    // "before" was noted, so OnAfterExecute did not run either.
    EXPECT_EQ(Goods->State(), dsEdit);
    EXPECT_EQ(events, QStringList({"before"}));
    // The edit is dropped and the veto taken off, so the query part below starts from a browsing
    // data set.
    Goods->Cancel();
    post->OnBeforeExecuteAsk = {};

    // With a query the action runs it in place of the post, and commits the query's transaction.
    auto *query = new TpFIBQuery(&T->Owner);
    query->SetDatabase(T->Database);
    query->SetTransaction(T->UpdateTransaction);
    // The post above ended the transaction, so the query has to start it itself.
    query->SetOptions({qoStartTransaction});
    query->SQL()->SetText(QStringLiteral("UPDATE GOODS SET PRICE = PRICE + 1"));
    post->SetExecuteQuery(query);
    Goods->Edit();
    Goods->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Query only"));
    post->Execute();
    // The query adds 1 to each of four rows: 10 + 20 + 30 + 40 = 100 becomes 104. A post would
    // have put row 1 back to 10 and given 103.
    EXPECT_EQ(Read("SELECT SUM(PRICE) FROM GOODS"), "104");
    // The row was not posted, and this same open edit is what the next Execute posts.
    EXPECT_EQ(Goods->State(), dsEdit);
    // ... unless OnAfterExecuteAsk sets the flag again: then the post follows.
    post->OnAfterExecuteAsk = TNotifyEventFBAsk::FromFunction([](TObject *, bool &Apply) { Apply = true; });
    // The query runs a second time and makes the prices 12, 22, 32 and 42, together 108. The post
    // then writes row 1 with the 10 it still holds, which takes off 2 and leaves 106.
    post->Execute();
    // The row's own values then overwrite what the queries did to it (price 12 back to 10).
    EXPECT_EQ(Read("SELECT SUM(PRICE) FROM GOODS"), "106");
    EXPECT_EQ(Read("SELECT TEXT FROM GOODS WHERE IDKEY = 1"), "Query only");
}

// The text 'bad' breaks the table's CHECK, so the error comes from the server during the post. The
// action turns it into a box instead of letting it out of Execute.
TEST_F(FIBActions, AServerErrorShowsTheBoxAndCancelRollsBack)
{
    auto *post = Action<TFIBDataSetPost>();
    auto *cancel = Action<TFIBDataSetCancel>();
    Goods->Edit();
    Goods->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("bad"));
    post->Execute();
    // A fatal check, because LastAsked below needs a box to have been recorded.
    ASSERT_EQ(Dialogs().Asked().size(), 1);
    const TDialogRequest &box = Dialogs().LastAsked().Request;
    EXPECT_EQ(box.DlgType, mtError);
    // Only the frame of the message is the action's own; what follows comes from the server, so
    // the test looks just for the word that names the broken rule.
    EXPECT_TRUE(box.Text.startsWith("Error! Server message ")) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains("CHECK", Qt::CaseInsensitive)) << box.Text.toStdString();
    EXPECT_EQ(Goods->State(), dsEdit);  // the edit stays for the user to mend or cancel

    cancel->Execute();
    EXPECT_EQ(Goods->State(), dsBrowse);
    // Cancel has to end the transaction as well as the edit, or the failed post would leave it
    // open.
    EXPECT_FALSE(T->UpdateTransaction->InTransaction());
    EXPECT_EQ(Read("SELECT TEXT FROM GOODS WHERE IDKEY = 1"), "Main");
    // Both the table and the data set's own copy of the row must be back at the old text.
    EXPECT_EQ(Goods->FieldByName(QStringLiteral("TEXT"))->AsString(), "Main");
}

TEST_F(FIBActions, DeleteAsksByTheRowsTextAndGoesOnOnlyOnYes)
{
    auto *del = Action<TFIBDataSetDelete>();
    // The answer is queued before Execute because the box is asked and answered inside that call.
    Dialogs().QueueAnswer(mrNo);
    del->Execute();
    EXPECT_EQ(Dialogs().LastAsked().Request.Text, "Delete row Main? Are you sure?");
    EXPECT_EQ(Dialogs().LastAsked().Request.DlgType, mtConfirmation);
    EXPECT_EQ(Read("SELECT COUNT(*) FROM GOODS"), "4");

    Dialogs().QueueAnswer(mrYes);
    del->Execute();
    EXPECT_EQ(Read("SELECT COUNT(*) FROM GOODS"), "3");
    // The next row has no text: the question names none.
    Dialogs().QueueAnswer(mrNo);
    del->Execute();
    EXPECT_EQ(Dialogs().LastAsked().Request.Text, "Delete row ? Are you sure?");

    // A row text with format marks is shown as it stands.
    T->Execute({"UPDATE GOODS SET TEXT = '%s%d%1' WHERE IDKEY = 2"});
    // The text was changed behind the data set's back, so the current row must be read again
    // before the question can show it.
    Goods->Refresh();
    Dialogs().QueueAnswer(mrNo);
    del->Execute();
    // The question is itself a pattern with %s in it. If the row's text went through formatting
    // once more, its own %s, %d or %1 would be replaced or lost.
    EXPECT_EQ(Dialogs().LastAsked().Request.Text, "Delete row %s%d%1? Are you sure?");
}

// Covers three deletes through a grid: a selection that succeeds, one that fails after its first
// row is gone, and the single focused row in grid mode.
TEST_F(FIBActions, DeletingASelectionThatFailsHalfwayBringsTheRowsBackAndNamesTheRow)
{
    auto *view = View();
    // Without multiple selection the view could not hold the two rows that the question for
    // selected rows is about.
    view->OptionsSelection()->SetMultiSelect(true);
    auto *del = Action<TFIBDataSetDelete>();
    del->SetGridView(view);
    TcxGridDBDataController *dc = view->DataController();

    // These are positions in the view, not keys: 0 and 1 are keys 1 and 2 here. Once those are
    // deleted, the same positions mean keys 3 and 4.
    dc->SetSelectedRows({0, 1});
    Dialogs().QueueAnswer(mrYes);
    del->Execute();
    EXPECT_EQ(Dialogs().LastAsked().Request.Text, "Delete selected rows? Are you sure?");
    EXPECT_EQ(Read("SELECT COUNT(*) FROM GOODS"), "2");

    // Rows 3 (locked by a trigger) and 4: 4 goes first, then 3 fails.
    dc->SetSelectedRows({0, 1});
    Dialogs().QueueAnswer(mrYes);
    del->Execute();
    const TDialogRequest &box = Dialogs().LastAsked().Request;
    EXPECT_EQ(box.DlgType, mtError);
    EXPECT_TRUE(box.Text.contains("row is locked")) << box.Text.toStdString();
    // The failing row's TEXT stands on the last line of the message, so the user learns which of
    // the selected rows stopped the delete.
    EXPECT_TRUE(box.Text.endsWith("\nLocked")) << box.Text.toStdString();
    // Row 4 had already been deleted when row 3 failed. A count of 2 shows that the rollback
    // brought it back.
    EXPECT_EQ(Read("SELECT COUNT(*) FROM GOODS"), "2");
    EXPECT_FALSE(T->UpdateTransaction->InTransaction());
    // The data set must show both rows again too, not only the table.
    EXPECT_EQ(Goods->RecordCount(), 2);

    // One row in a grid-driven view: the question names no row.
    view->DataController()->DataModeController()->GridMode = true;
    dc->ClearSelection();
    Dialogs().QueueAnswer(mrYes);
    del->Execute();
    // The boxes were not cleared since the start of the test, so they are counted from the end:
    // the last is the error and the one before it the question. The check keeps the index below in
    // range.
    ASSERT_GE(Dialogs().Asked().size(), 2);
    EXPECT_EQ(Dialogs().Asked().at(Dialogs().Asked().size() - 2).Request.Text, "Delete row ? Are you sure?");
    EXPECT_TRUE(Dialogs().LastAsked().Request.Text.contains("row is locked"));  // the focused row is the locked one
    EXPECT_EQ(Read("SELECT COUNT(*) FROM GOODS"), "2");
    // Position 1 is now key 4, 'Spare', which the trigger lets go, so one row is left.
    dc->SetFocusedRecordIndex(1);
    Dialogs().QueueAnswer(mrYes);
    del->Execute();
    EXPECT_EQ(Read("SELECT COUNT(*) FROM GOODS"), "1");
}

// The action looks for the required fields in the master, the data set behind Goods' own data
// source, and adds a row only if each listed field found there has a value.
TEST_F(FIBActions, AppendChecksTheMastersRequiredFieldsAndAVetoCancels)
{
    T->Execute({"CREATE TABLE DOCS (DOCID INTEGER NOT NULL PRIMARY KEY, NUM VARCHAR(10))",
                "INSERT INTO DOCS VALUES (1, NULL)", "INSERT INTO DOCS VALUES (2, 'A-2')"});
    TpFIBDataSet *docs = T->DataSet(QStringLiteral("SELECT DOCID, NUM FROM DOCS ORDER BY DOCID"));
    docs->Open();
    auto *docsSource = new TDataSource(&T->Owner);
    docsSource->SetDataSet(docs);
    Goods->Close();
    // The goods query has no parameter, so the master does not filter its rows; the link only
    // gives the action a master to check. Goods is closed while the link changes.
    Goods->SetDataSource(docsSource);
    Goods->Open();

    auto *append = Action<TFIBDataSetAppend>();
    // A listed field that the master lacks is passed over without a message. Exactly one box
    // below, the one for NUM, proves it.
    TFieldItem *missing = append->FieldsList()->Add();
    missing->SetFieldName(QStringLiteral("NOSUCHFIELD"));
    missing->SetMessageText(QStringLiteral("never shown"));
    TFieldItem *num = append->FieldsList()->Add();
    num->SetFieldName(QStringLiteral("NUM"));
    num->SetMessageText(QStringLiteral("Enter the document's number first"));

    append->Execute();
    ASSERT_EQ(Dialogs().Asked().size(), 1);
    EXPECT_EQ(Dialogs().LastAsked().Request.Text, "Enter the document's number first");
    EXPECT_EQ(Dialogs().LastAsked().Request.DlgType, mtWarning);
    EXPECT_EQ(Goods->State(), dsBrowse);

    // The second document has the number 'A-2', so the same check now passes.
    docs->Next();
    append->Execute();
    EXPECT_EQ(Goods->State(), dsInsert);
    EXPECT_EQ(Goods->FieldByName(QStringLiteral("IDKEY"))->AsInteger(), 101);
    Goods->Cancel();

    // A veto: the data set's pending edit is cancelled.
    append->OnBeforeExecuteAsk = Veto();
    Goods->Edit();
    append->Execute();
    // A veto here takes back an edit that was open before the action was called, whereas the post
    // action leaves such an edit as it was.
    EXPECT_EQ(Goods->State(), dsBrowse);
}

// A dialog manager that answers for the tests and notes the kinds asked.
class TRecordingDlgMng : public TActionsDlgMng {
public:
    using TActionsDlgMng::TActionsDlgMng;
    // Plays both the form and the user: it writes into the row that the action has already opened
    // and returns at once. In the tests, 1 makes the action post the row and 2 makes it cancel.
    int ShowGridDialog(TcxCustomGridView *View, TDialogActionType Kind) override
    {
        Kinds << Kind;
        View->DataSet()->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("From manager"));
        return Answer;
    }
    QList<int> Kinds;
    int Answer = 1;
};

// Takes the same view through the built-in dialog with OK and with Cancel, then through a manager
// that answers by itself, and last through a post that the server refuses.
TEST_F(FIBActions, EditAndAppendThroughTheGridDialog)
{
    auto *view = View();
    auto *edit = Action<TFIBDataSetEdit>();
    edit->SetGridView(view);
    edit->SetShowGridDialogForm(true);

    // The built-in dialog: one edit per column, captions from the actions' texts; OK posts.
    Dialogs().QueueFormAnswer(mrNone, [](QObject *Form) {
        // This runs while the dialog is up, before the action reads the edits. ASSERT_NE leaves
        // only this lambda, not the test, when it fails.
        auto *dlg = dynamic_cast<TfrmGridEditDlg *>(Form);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Caption(), "Edit");
        EXPECT_EQ(dlg->btnOK()->Caption(), "Save");
        EXPECT_EQ(dlg->btnCancel()->Caption(), "Cancel");
        EXPECT_EQ(dlg->EditCount(), 3);
        EXPECT_EQ(dlg->EditOf("TEXT")->Text(), "Main");
        dlg->EditOf("TEXT")->SetText(QStringLiteral("Edited"));
        dlg->EditOf("PRICE")->SetText(QStringLiteral("99"));
        // The queued answer was mrNone, so the result set here is what closes the dialog as saved.
        dlg->SetModalResult(mrOk);
    });
    edit->Execute();
    EXPECT_EQ(Goods->State(), dsBrowse);
    // TEXT and PRICE are read joined: 'Edited' and 99 make "Edited99", so one comparison covers
    // both edits.
    EXPECT_EQ(Read("SELECT TEXT || PRICE FROM GOODS WHERE IDKEY = 1"), "Edited99");

    // Cancelled: the edit is cancelled and nothing is written.
    Dialogs().QueueFormAnswer(mrCancel);
    edit->Execute();
    EXPECT_EQ(Goods->State(), dsBrowse);
    EXPECT_EQ(Read("SELECT TEXT FROM GOODS WHERE IDKEY = 1"), "Edited");

    // A manager answers in place of the dialog, with the kind of the action.
    auto *mng = new TRecordingDlgMng(&T->Owner);
    auto *append = Action<TFIBDataSetAppend>();
    append->SetGridView(view);
    append->SetShowGridDialogForm(true);
    append->SetActionsDlgMng(mng);
    edit->SetActionsDlgMng(mng);
    append->Execute();
    // Key 101 is the generator's first number, and the text came from the manager, so the row was
    // posted without a form being shown.
    EXPECT_EQ(Read("SELECT TEXT FROM GOODS WHERE IDKEY = 101"), "From manager");
    mng->Answer = 2;
    edit->Execute();
    EXPECT_EQ(mng->Kinds, QList<int>({datAppend, datEdit}));
    EXPECT_EQ(Goods->State(), dsBrowse);
    EXPECT_EQ(Read("SELECT COUNT(*) FROM GOODS WHERE TEXT = 'From manager'"), "1");

    // A post the server refuses: the error box, the row cancelled, nothing written.
    mng->Answer = 1;
    Dialogs().ClearAsked();
    // The handler has to run while the new row is still open: it puts in the text that the CHECK
    // refuses, and the post that follows fails.
    append->OnAfterExecute = TNotifyEventFB::FromFunction([this](TObject *) {
        Goods->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("bad"));
    });
    mng->Kinds.clear();
    auto *refusing = new TActionsDlgMng(&T->Owner);
    append->SetActionsDlgMng(refusing);
    // The base manager, unlike the recording one, shows a form, so an answer for the form must be
    // waiting.
    Dialogs().QueueFormAnswer(mrOk);
    append->Execute();
    EXPECT_EQ(Dialogs().LastAsked().Request.DlgType, mtError);
    EXPECT_EQ(Goods->State(), dsBrowse);
    // Four goods from SetUp and row 101 make five; the refused row is not among them. Unlike the
    // plain post action, this path also cancels the row after the error.
    EXPECT_EQ(Read("SELECT COUNT(*) FROM GOODS"), "5");
}

TEST_F(FIBActions, EnabledFollowsTheDataSetsState)
{
    auto *post = Action<TFIBDataSetPost>();
    auto *del = Action<TFIBDataSetDelete>();
    auto *append = Action<TFIBDataSetAppend>();
    // Gives one digit per action in the order post, delete, append; "011" means that only the post
    // is disabled.
    auto update = [&] {
        QString s;
        for (TFIBDataSetAction *a : std::initializer_list<TFIBDataSetAction *>{post, del, append}) {
            a->Update();
            s += a->Enabled() ? '1' : '0';
        }
        return s;
    };
    // While browsing there is nothing to post, but a row can be deleted and a new one added.
    EXPECT_EQ(update(), "011");
    Goods->Edit();
    EXPECT_EQ(update(), "111");
    Goods->Cancel();
    // IS DISTINCT FROM treats NULL as a value, so the row without a text goes too; with <> it
    // would stay. The locked row is left out, as its trigger would make the statement fail.
    T->Execute({"DELETE FROM GOODS WHERE TEXT IS DISTINCT FROM 'Locked'"});
    Goods->FullRefresh();
    Goods->Close();
    // The locked row is still in the table, so the data set is emptied by a condition that no key
    // meets.
    Goods->SelectSQL()->SetText(QStringLiteral("SELECT IDKEY, TEXT, PRICE FROM GOODS WHERE IDKEY < 0"));
    Goods->Open();
    EXPECT_EQ(update(), "001");  // empty: nothing to delete
    Goods->Close();
    EXPECT_EQ(update(), "000");
    // A data set without a key field: Delete keeps its state.
    Goods->SelectSQL()->SetText(QStringLiteral("SELECT IDKEY, TEXT, PRICE FROM GOODS"));
    Goods->SetKeyFields(QString());
    Goods->Open();
    // Delete is tried with both values: the middle digit must repeat what was set here, while the
    // digits around it still follow the data set.
    del->SetEnabled(true);
    EXPECT_EQ(update(), "011");
    del->SetEnabled(false);
    EXPECT_EQ(update(), "001");
}

TEST_F(FIBActions, TreeActionsAddRootsAndChildren)
{
    T->Execute({"CREATE TABLE GROUPS (IDKEY INTEGER NOT NULL PRIMARY KEY, IDPARENT INTEGER, TEXT VARCHAR(40))",
                "CREATE GENERATOR GEN_GROUPS"});
    TpFIBDataSet *groups = T->DataSet(QStringLiteral("SELECT IDKEY, IDPARENT, TEXT FROM GROUPS ORDER BY IDKEY"),
                                      QStringLiteral("INSERT INTO GROUPS VALUES (:IDKEY, :IDPARENT, :TEXT)"));
    groups->SetKeyFields(QStringLiteral("IDKEY"));
    groups->SetGeneratorName(QStringLiteral("GEN_GROUPS"));
    // These actions only open the new row and fill its keys. The test posts it, and the data set
    // itself commits it.
    groups->SetAutoCommit(true);
    groups->Open();
    Source->SetDataSet(groups);
    auto *root = new TFIBDataSetAddRoot(&T->Owner);
    auto *child = new TFIBDataSetAddSubRoot(&T->Owner);
    for (TFIBTreeDataSetAction *a : std::initializer_list<TFIBTreeDataSetAction *>{root, child}) {
        a->SetDataSource(Source);
        a->SetKeyFieldName(QStringLiteral("IDKEY"));
        a->SetParentFieldName(QStringLiteral("IDPARENT"));
    }
    child->Update();
    // In an empty tree there is no row that could be the parent.
    EXPECT_FALSE(child->Enabled());
    root->Execute();
    groups->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Root"));
    groups->Post();
    child->Update();
    EXPECT_TRUE(child->Enabled());
    child->Execute();
    groups->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Child"));
    groups->Post();
    // A root carries its own key as its parent, 1:1. The child gets the next key, 2, and as its
    // parent the key of the row that was current before it was added, 1.
    EXPECT_EQ(Read("SELECT LIST(IDKEY || ':' || IDPARENT || ':' || TEXT, ' ') FROM GROUPS"), "1:1:Root 2:1:Child");

    // Fields the data set lacks: nothing happens.
    root->SetParentFieldName(QStringLiteral("NOPARENT"));
    root->Execute();
    EXPECT_EQ(groups->State(), dsBrowse);
}

// A document of three levels: heads, lines and notes of lines, all with cached updates.
class FIBDocument : public FIBActions {
protected:
    // The base SetUp comes first because it makes the database that the tables below go into.
    void SetUp() override
    {
        FIBActions::SetUp();
        T->Execute({"CREATE TABLE DOCS (DOCID INTEGER NOT NULL PRIMARY KEY, NUM VARCHAR(10))",
                    "CREATE TABLE LINES (LINEID INTEGER NOT NULL PRIMARY KEY, DOCID INTEGER, QTY INTEGER CHECK (QTY > 0))",
                    "CREATE TABLE NOTES (NOTEID INTEGER NOT NULL PRIMARY KEY, LINEID INTEGER, NOTE VARCHAR(20))",
                    "CREATE GENERATOR GEN_ID", "INSERT INTO DOCS VALUES (1, 'A-1')",
                    "INSERT INTO LINES VALUES (10, 1, 5)"});
        // The levels are opened from the top down: the lines are chosen by the current document's
        // DOCID and the notes by the current line's LINEID, so the master must already stand on a
        // row.
        Docs = Level(QStringLiteral("SELECT DOCID, NUM FROM DOCS ORDER BY DOCID"),
                     QStringLiteral("INSERT INTO DOCS VALUES (:DOCID, :NUM)"),
                     QStringLiteral("UPDATE DOCS SET NUM = :NUM WHERE DOCID = :OLD_DOCID"), QStringLiteral("DOCID"), nullptr);
        Lines = Level(QStringLiteral("SELECT LINEID, DOCID, QTY FROM LINES WHERE DOCID = :DOCID ORDER BY LINEID"),
                      QStringLiteral("INSERT INTO LINES VALUES (:LINEID, :DOCID, :QTY)"),
                      QStringLiteral("UPDATE LINES SET QTY = :QTY WHERE LINEID = :OLD_LINEID"), QStringLiteral("LINEID"),
                      Docs);
        Notes = Level(QStringLiteral("SELECT NOTEID, LINEID, NOTE FROM NOTES WHERE LINEID = :LINEID ORDER BY NOTEID"),
                      QStringLiteral("INSERT INTO NOTES VALUES (:NOTEID, :LINEID, :NOTE)"), QString(),
                      QStringLiteral("NOTEID"), Lines);
    }

    // Makes and opens one level of the document. Cached updates keep its posts in memory until an
    // action applies them, and the master is linked before Open so that the query's parameter has
    // a value.
    TpFIBDataSet *Level(const QString &Select, const QString &Insert, const QString &Update, const QString &Key,
                        TpFIBDataSet *Master)
    {
        TpFIBDataSet *ds = T->DataSet(Select, Insert, Update);
        ds->SetKeyFields(Key);
        ds->SetGeneratorName(QStringLiteral("GEN_ID"));
        ds->SetCachedUpdates(true);
        if (Master)
            ds->SetDataSource(SourceOf(Master));
        ds->Open();
        return ds;
    }
    // Gives one data source per data set, made on first use. The links between the levels and the
    // actions thus share it, and deleting it reaches the action that holds it.
    TDataSource *SourceOf(TDataSet *DataSet)
    {
        if (TDataSource *known = Sources.value(DataSet))
            return known;
        auto *s = new TDataSource(&T->Owner);
        s->SetDataSet(DataSet);
        Sources[DataSet] = s;
        return s;
    }
    // ThreeLevels counts only for classes derived from TFIBMasterDetailDetailAction. For others if
    // constexpr leaves the call out, so the class need not have SetSubSlaveDataSource.
    template <class A> A *DocumentAction(bool ThreeLevels)
    {
        auto *a = new A(&T->Owner);
        a->SetMasterDataSource(SourceOf(Docs));
        a->SetSlaveDataSource(SourceOf(Lines));
        if constexpr (std::is_base_of_v<TFIBMasterDetailDetailAction, A>)
            if (ThreeLevels)
                a->SetSubSlaveDataSource(SourceOf(Notes));
        return a;
    }

    TpFIBDataSet *Docs = nullptr, *Lines = nullptr, *Notes = nullptr;
    QHash<TDataSet *, TDataSource *> Sources;
};

// Follows one set of cached changes through a refused apply and, after the bad line is mended, a
// successful one. Apply is enabled only with changes waiting, and print only without them.
TEST_F(FIBDocument, ApplyWritesEveryLevelAndAServerErrorRollsAllBack)
{
    auto *apply = DocumentAction<TFIBMasterDetailApply>(false);
    auto *print = DocumentAction<TFIBMasterDetailPrint>(false);
    int printed = 0;
    print->OnAfterExecute = TNotifyEvent::FromFunction([&](TObject *) { ++printed; });
    apply->Update();
    print->Update();
    EXPECT_FALSE(apply->Enabled());
    EXPECT_TRUE(print->Enabled());
    EXPECT_TRUE(print->Execute());
    EXPECT_EQ(printed, 1);

    Docs->Edit();
    Docs->FieldByName(QStringLiteral("NUM"))->SetAsString(QStringLiteral("A-1b"));
    Docs->Post();
    Lines->Append();
    // The line is left unposted on purpose: the action must post it to the cache by itself before
    // it applies.
    Lines->FieldByName(QStringLiteral("QTY"))->SetAsInteger(0);  // the server refuses it
    apply->Update();
    print->Update();
    EXPECT_TRUE(apply->Enabled());
    EXPECT_FALSE(print->Enabled());
    apply->Execute();
    EXPECT_EQ(Dialogs().LastAsked().Request.DlgType, mtError);
    EXPECT_EQ(Lines->State(), dsBrowse);  // the unposted line... was posted to the cache, then failed
    // The document's new number is good and goes in the same transaction as the bad line, so it
    // must be undone with it.
    EXPECT_EQ(Read("SELECT NUM FROM DOCS"), "A-1");
    EXPECT_EQ(Read("SELECT COUNT(*) FROM LINES"), "1");
    EXPECT_FALSE(T->UpdateTransaction->InTransaction());
    // The failure does not use up the cached changes; without this the user would have to type the
    // document again.
    EXPECT_TRUE(Docs->UpdatesPending());

    // Mended, the same cached changes apply.
    Lines->Edit();
    Lines->FieldByName(QStringLiteral("QTY"))->SetAsInteger(3);
    apply->Execute();
    EXPECT_EQ(Read("SELECT NUM FROM DOCS"), "A-1b");
    // The old line's 5 and the mended line's 3 make 8. The line was again left in edit, so the
    // action posted it first.
    EXPECT_EQ(Read("SELECT SUM(QTY) FROM LINES"), "8");
    EXPECT_FALSE(Docs->UpdatesPending());
    EXPECT_FALSE(Lines->UpdatesPending());
}

// Cancel has to undo a line already posted to the cache and a note still being typed. Then the
// same note is added again and applied, first under a veto and then without it.
TEST_F(FIBDocument, CancelDropsEveryLevelsChangesAndThreeLevelsApplyInOrder)
{
    auto *cancel = DocumentAction<TFIBMasterDetailSubDetailCancel>(true);
    auto *apply = DocumentAction<TFIBMasterDetailSubDetailApply>(true);
    auto *print = DocumentAction<TFIBMasterDetailSubDetailPrint>(true);
    Lines->Edit();
    Lines->FieldByName(QStringLiteral("QTY"))->SetAsInteger(7);
    Lines->Post();
    Notes->Append();
    Notes->FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("fragile"));
    cancel->Update();
    ASSERT_TRUE(cancel->Enabled());
    cancel->Execute();
    EXPECT_TRUE(Dialogs().Asked().isEmpty());
    EXPECT_EQ(Notes->State(), dsBrowse);
    EXPECT_FALSE(Lines->UpdatesPending());
    // The change from 5 to 7 was only in the cache, so dropping it brings the stored 5 back.
    EXPECT_EQ(Lines->FieldByName(QStringLiteral("QTY"))->AsInteger(), 5);
    print->Update();
    EXPECT_TRUE(print->Enabled());

    Notes->Append();
    Notes->FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("fragile"));
    apply->OnBeforeExecuteAsk = Veto();
    apply->Execute();
    // The veto stops the write but keeps the note, so the next Execute can store it without typing
    // it again.
    EXPECT_EQ(Read("SELECT COUNT(*) FROM NOTES"), "0");
    apply->OnBeforeExecuteAsk = {};
    apply->Execute();
    // The test never sets LINEID: the 10 comes from the current line, the note's master.
    EXPECT_EQ(Read("SELECT LINEID || ':' || NOTE FROM NOTES"), "10:fragile");
    EXPECT_FALSE(Notes->UpdatesPending());

    // A data source that goes clears the property; the action then handles no target.
    delete Sources.value(Notes);
    EXPECT_EQ(apply->SubSlaveDataSource(), nullptr);
    EXPECT_FALSE(apply->HandlesTarget(nullptr));
}

// The action holds these objects without owning them, so each property must turn null when its
// object is deleted first; a stale pointer would be followed at the next Execute or Update.
TEST_F(FIBActions, ReferencesAreClearedWhenTheirObjectGoes)
{
    auto *post = Action<TFIBDataSetPost>();
    auto *view = View();
    auto *query = new TpFIBQuery(&T->Owner);
    auto *mng = new TActionsDlgMng(&T->Owner);
    post->SetGridView(view);
    post->SetExecuteQuery(query);
    post->SetActionsDlgMng(mng);
    delete view;
    delete query;
    delete mng;
    delete Source;
    EXPECT_EQ(post->GridView(), nullptr);
    EXPECT_EQ(post->ExecuteQuery(), nullptr);
    EXPECT_EQ(post->ActionsDlgMng(), nullptr);
    EXPECT_EQ(post->DataSource(), nullptr);
}

// A data set of another kind than Firebird's.
class TOtherDataSet : public TDataSet {
public:
    using TDataSet::TDataSet;

protected:
    // This class has just enough to be created: no columns, no rows and edits that do nothing. The
    // test only links it to a source.
    std::vector<TColumnDef> InternalOpen() override { return {}; }
    bool InternalFetch(std::vector<Variant> &) override { return false; }
    void InternalClose() override {}
    void InternalInsert(TRecordData &) override {}
    void InternalUpdate(TRecordData &, const std::vector<Variant> &) override {}
    void InternalDelete(const TRecordData &) override {}
};

// Asked directly, the action throws on a foreign data set, while Update must neither throw nor
// touch Enabled. Both values are tried, since an Update that forced one of them would pass with
// that one alone.
TEST_F(FIBActions, ADataSetOfAnotherKindIsAnInvalidCastAndLeavesEnabledAlone)
{
    auto *post = Action<TFIBDataSetPost>();
    Source->SetDataSet(new TOtherDataSet(&T->Owner));
    EXPECT_THROW(post->GetDataSet(Source), EInvalidCast);
    post->SetEnabled(true);
    post->Update();
    EXPECT_TRUE(post->Enabled());
    post->SetEnabled(false);
    post->Update();
    EXPECT_FALSE(post->Enabled());
}

// With cached updates on, the action's post goes only as far as the cache: the change is pending
// and the table keeps its old text.
TEST_F(FIBActions, CachedRowsAreNeverCommittedByTheRowActions)
{
    Goods->SetCachedUpdates(true);
    auto *post = Action<TFIBDataSetPost>();
    Goods->Edit();
    Goods->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Cached"));
    post->Execute();
    EXPECT_TRUE(Goods->UpdatesPending());
    EXPECT_EQ(Read("SELECT TEXT FROM GOODS WHERE IDKEY = 1"), "Main");
}

TEST(FIBActionTexts, TextsFollowTheUserLanguageAndUnknownKeysAreEmpty)
{
    const QByteArray saved = qgetenv("LC_ALL");
    // Puts the language back however the test ends, because later tests in the process expect
    // English texts.
    auto restore = qScopeGuard([&] { qputenv("LC_ALL", saved); });
    // The German locale has no texts of its own and gets the English ones. An unknown key gives an
    // empty text, and keys are matched by exact case, so "sok" does not find "SOK".
    struct Case {
        const char *Locale, *Key, *Text;
    } cases[] = {
        {"ru_RU.UTF-8", "SDeleteAsk", "Удалить строку %s? Вы уверены?"},
        {"uk_UA.UTF-8", "SOK", "Зберегти"},
        {"de_DE.UTF-8", "SError", "Error! Server message %s"},
        {"ru_RU.UTF-8", "SNoSuchKey", ""},
        {"en_GB.UTF-8", "sok", ""},
    };
    for (const Case &c : cases) {
        // The language is changed between calls, so GetLangRes must look at it each time and not
        // remember the first answer.
        qputenv("LC_ALL", c.Locale);
        EXPECT_EQ(GetLangRes(QString::fromLatin1(c.Key)), QString::fromUtf8(c.Text)) << c.Locale << " " << c.Key;
    }
}

// The names are joined in their published order, so a property that moves fails the test just as
// one that is added or dropped.
TEST(FIBActionClasses, PublishTheirPropertiesInOrder)
{
    auto names = [](TClass cls) {
        QStringList list;
        // The list also holds properties published by ancestors; the owner check keeps only those
        // that the class publishes itself.
        for (const TPropInfo *p : GetPropList(cls))
            if (p->Owner == cls)
                list << p->Name;
        return list.join(' ');
    };
    EXPECT_EQ(names(TFIBDataSetAppend::StaticClass()),
              "DataSource OnAfterExecuteAsk OnBeforeExecuteAsk OnAfterExecute OnBeforeExecute ActionsDlgMng GridView "
              "ExecuteQuery FieldsList ShowGridDialogForm");
    EXPECT_EQ(names(TFIBDataSetDelete::StaticClass()),
              "DataSource OnAfterExecuteAsk OnBeforeExecuteAsk OnAfterExecute OnBeforeExecute GridView ExecuteQuery");
    EXPECT_EQ(names(TFIBDataSetAddSubRoot::StaticClass()),
              "DataSource OnAfterExecute OnBeforeExecuteAsk OnBeforeExecute KeyFieldName ParentFieldName");
    EXPECT_EQ(names(TFIBMasterDetailSubDetailPrint::StaticClass()),
              "MasterDataSource SlaveDataSource SubSlaveDataSource OnAfterExecute OnBeforeExecuteAsk OnBeforeExecute");
    EXPECT_EQ(TFIBDataSetAction::StaticClass()->ClassParent(), TAction::StaticClass());
    EXPECT_EQ(TFIBMasterDetailSubDetailApply::StaticClass()->ClassParent(), TFIBMasterDetailDetailAction::StaticClass());
}

} // namespace
