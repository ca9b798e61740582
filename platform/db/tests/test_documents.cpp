// Trees, documents with lines, cached updates, stored procedures, failures and attachments.
#include "DbFixture.h"
#include "platform/db/DataSource.h"

using namespace vel;
using namespace vel::dbtest;

namespace {

// Builds the tree data set on GROUPS. :OLD_IDKEY in the update and delete is the key as it was
// read, so the statement still finds its row if IDKEY itself was edited.
TpFIBDataSet *Groups(TTestDatabase &t)
{
    auto *ds = t.DataSet("SELECT IDKEY, IDPARENT, TEXT FROM GROUPS ORDER BY IDKEY",
                         "INSERT INTO GROUPS (IDKEY, IDPARENT, TEXT) VALUES (:IDKEY, :IDPARENT, :TEXT)",
                         "UPDATE GROUPS SET IDPARENT = :IDPARENT, TEXT = :TEXT WHERE IDKEY = :OLD_IDKEY",
                         "DELETE FROM GROUPS WHERE IDKEY = :OLD_IDKEY");
    ds->SetKeyFields(QStringLiteral("IDKEY"));
    // With the key field and the generator both named, a new row has its IDKEY as soon as it is
    // appended, before Post. The tree test depends on that to point a root at itself.
    ds->SetGeneratorName(QStringLiteral("GEN_GROUPS"));
    ds->SetAutoCommit(true);
    return ds;
}

} // namespace

// Enters a root and one child through the same data set. The field pointers are taken once and
// follow the current row, so key and parent mean the new row after the second Append.
TEST_F(DbTest, TreeRowsTakeTheirKeyFromTheGeneratorAndPointAtTheirParent)
{
    TpFIBDataSet *ds = Groups(T);
    ds->Open();
    // a root: its parent is itself, as the root action makes it
    ds->DisableControls();
    ds->Append();
    ds->EnableControls();
    TField *key = ds->FieldByName(QStringLiteral("idkey"));
    TField *parent = ds->FieldByName(QStringLiteral("IDPARENT"));
    ASSERT_FALSE(key->IsNull());
    // A root is stored with IDPARENT equal to its own IDKEY, not with a null parent, so code that
    // walks up the tree has to stop where the two are equal.
    parent->SetValue(key->Value());
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Корень"));
    ds->Post();
    const int root = key->AsInteger();
    // a child of the current row
    const Variant current = key->Value();
    // The parent's key was copied before this call because Append moves to a new row, and key then
    // holds the newly generated value.
    ds->Append();
    parent->SetValue(current);
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Ветка"));
    ds->Post();
    EXPECT_NE(key->AsInteger(), root);
    EXPECT_EQ(parent->AsInteger(), root);
    // Two rows have this parent: the child, and the root that points at itself.
    EXPECT_EQ(Seen(QStringLiteral("SELECT COUNT(*) FROM GROUPS WHERE IDPARENT = %1").arg(root)), QStringLiteral("2"));
    EXPECT_EQ(ds->KeyField(), key);
}

// Shows a detail data set that is read again whenever its master moves. The :IDKEY parameter of
// the lines query is filled from the title's current row through the data source, so no code here
// sets it by hand.
TEST_F(DbTest, DetailFollowsItsMasterAndNewLinesBelongToIt)
{
    T.Execute({"INSERT INTO DOC VALUES (1, DATE '2024-01-03', 'Накладная 1')",
               "INSERT INTO DOC VALUES (2, DATE '2024-01-04', 'Накладная 2')",
               "INSERT INTO DOCLINE VALUES (10, 1, 1.5)", "INSERT INTO DOCLINE VALUES (11, 1, 2)",
               "INSERT INTO DOCLINE VALUES (20, 2, 7)"});
    TpFIBDataSet *title = T.DataSet("SELECT IDKEY, DOCDATE, TEXT FROM DOC ORDER BY IDKEY");
    auto *dsTitle = new TDataSource(&T.Owner);
    dsTitle->SetDataSet(title);
    TpFIBDataSet *lines = T.DataSet("SELECT IDKEY, IDDOC, QTY FROM DOCLINE WHERE IDDOC = :IDKEY ORDER BY IDKEY",
                                    "INSERT INTO DOCLINE (IDKEY, IDDOC, QTY) VALUES (:IDKEY, :IDDOC, :QTY)");
    lines->SetDataSource(dsTitle);
    title->Open();
    lines->Open();
    EXPECT_EQ(title->FieldByName(QStringLiteral("DOCDATE"))->ClassName(), QStringLiteral("TDateField"));
    // A date counts days from 1899-12-30, so 2024-01-01 is 45292 and 2024-01-03 is 45294.
    EXPECT_DOUBLE_EQ(title->FieldByName(QStringLiteral("DOCDATE"))->AsDateTime(), 45294.0); // 2024-01-03
    EXPECT_EQ(lines->RecordCount(), 2);
    title->Next();
    EXPECT_EQ(lines->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("QTY"))->AsFloat(), 7.0);

    // the parameter IDKEY names no line field, so the key goes in by hand; IDDOC is the master's
    lines->Append();
    lines->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(21);
    lines->FieldByName(QStringLiteral("IDDOC"))->SetValue(title->FieldByName(QStringLiteral("IDKEY"))->Value());
    lines->FieldByName(QStringLiteral("QTY"))->SetAsFloat(0.25);
    lines->Post();
    // The lines have no AutoCommit, so the new row waits in the update transaction. It must be
    // committed before the master moves, or the next read of the lines would not find it.
    T.UpdateTransaction->Commit();
    title->First();
    EXPECT_EQ(lines->RecordCount(), 2);
    title->Next();
    EXPECT_EQ(lines->RecordCount(), 2);
    EXPECT_EQ(Seen("SELECT SUM(QTY) FROM DOCLINE WHERE IDDOC = 2"), QStringLiteral("7.25"));
    title->Close();
    EXPECT_FALSE(lines->Active());
}

// Takes a document and its lines through the whole cycle of cached updates: posted rows stay in
// the data sets until they are cancelled or applied, and the database is checked after each stage
// through Seen.
TEST_F(DbTest, CachedUpdatesAreAppliedTogetherOrCancelled)
{
    TpFIBDataSet *title = T.DataSet("SELECT IDKEY, DOCDATE, TEXT FROM DOC ORDER BY IDKEY",
                                    "INSERT INTO DOC (IDKEY, DOCDATE, TEXT) VALUES (:IDKEY, :DOCDATE, :TEXT)",
                                    "UPDATE DOC SET TEXT = :TEXT WHERE IDKEY = :OLD_IDKEY",
                                    "DELETE FROM DOC WHERE IDKEY = :OLD_IDKEY");
    auto *src = new TDataSource(&T.Owner);
    src->SetDataSet(title);
    // The MAS_ prefix asks for the master's field, so :MAS_IDKEY is the title's IDKEY and cannot
    // be mixed up with the IDKEY of the line.
    TpFIBDataSet *lines = T.DataSet("SELECT IDKEY, IDDOC, QTY FROM DOCLINE WHERE IDDOC = :MAS_IDKEY ORDER BY IDKEY",
                                    "INSERT INTO DOCLINE (IDKEY, IDDOC, QTY) VALUES (:IDKEY, :IDDOC, :QTY)",
                                    "UPDATE DOCLINE SET QTY = :QTY WHERE IDKEY = :OLD_IDKEY",
                                    "DELETE FROM DOCLINE WHERE IDKEY = :OLD_IDKEY");
    lines->SetDataSource(src);
    title->SetCachedUpdates(true);
    lines->SetCachedUpdates(true);
    title->Open();
    lines->Open();

    auto enterDocument = [&](int id) {
        title->Append();
        title->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(id);
        title->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Приход"));
        for (int i = 1; i <= 2; ++i) {
            lines->Append();
            lines->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(id * 10 + i);
            lines->FieldByName(QStringLiteral("IDDOC"))->SetAsInteger(id);
            lines->FieldByName(QStringLiteral("QTY"))->SetAsFloat(i);
            lines->Post();
        }
        title->Post();
    };

    // cancelled: nothing reaches the database and the rows are gone
    enterDocument(1);
    EXPECT_TRUE(title->UpdatesPending() && lines->UpdatesPending());
    EXPECT_EQ(lines->UpdateStatus(), usInserted);
    // The lines are cancelled first, while the title row they hang on is still there.
    lines->CancelUpdates();
    title->CancelUpdates();
    EXPECT_FALSE(title->UpdatesPending() || lines->UpdatesPending());
    EXPECT_TRUE(title->IsEmpty());
    EXPECT_EQ(Seen("SELECT COUNT(*) FROM DOCLINE"), QStringLiteral("0"));

    // applied: master first, then the lines, in one transaction
    enterDocument(2);
    EXPECT_EQ(Seen("SELECT COUNT(*) FROM DOC"), QStringLiteral("0")); // cached, not written
    // Applying runs the cached statements in the update transaction but does not commit them. The
    // title goes first so that the document row exists before lines refer to it.
    title->ApplyUpdToBase();
    lines->ApplyUpdToBase();
    T.UpdateTransaction->Commit();
    // The caches are told of the success after the commit. If Commit throws, these calls are not
    // reached and the changes are not marked as done.
    title->CommitUpdToCach();
    lines->CommitUpdToCach();
    EXPECT_FALSE(title->UpdatesPending() || lines->UpdatesPending());
    EXPECT_EQ(Seen("SELECT COUNT(*) FROM DOCLINE WHERE IDDOC = 2"), QStringLiteral("2"));

    // a cached change and a cached delete, cancelled, come back as they were
    lines->First();
    lines->Edit();
    lines->FieldByName(QStringLiteral("QTY"))->SetAsFloat(99);
    lines->Post();
    lines->Next();
    lines->Delete();
    // A cached delete hides the row from the data set at once, although the database still has it.
    EXPECT_EQ(lines->RecordCount(), 1);
    lines->CancelUpdates();
    EXPECT_EQ(lines->RecordCount(), 2);
    lines->First();
    // The edited 99 is gone and the applied quantity 1 is back. The database sum is 1 + 2 = 3, as
    // neither the change nor the delete was written.
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("QTY"))->AsFloat(), 1.0);
    EXPECT_EQ(Seen("SELECT SUM(QTY) FROM DOCLINE"), QStringLiteral("3"));
}

// Runs a procedure that both writes a log row and returns a result row. The values are read by
// position and by name, and the same query is then run a second time with some of its parameters
// changed.
TEST_F(DbTest, StoredProcedureTakesParametersAndGivesItsRow)
{
    T.Execute({"CREATE TABLE PASSLOG (DEPOTID VARCHAR(20), RFID VARCHAR(100), COMMANDID CHAR(1))",
               "CREATE PROCEDURE SP_GATES_NEW (DEPOTID VARCHAR(20), RFID VARCHAR(100), COMMANDID CHAR(1), IDLANG INTEGER)\n"
               "RETURNS (RESULT INTEGER, IDORDER INTEGER, MESS VARCHAR(100))\nAS\nBEGIN\n"
               "  INSERT INTO PASSLOG VALUES (:DEPOTID, :RFID, :COMMANDID);\n"
               "  RESULT = IIF(RFID = '007BB26E', 1, -1);\n  IDORDER = NULL;\n"
               "  MESS = IIF(IDLANG = 0, '|Проход|разрешен|||', '|Pass|allowed|||');\n  SUSPEND;\nEND",
               "CREATE VIEW QV_PASSES (RFID, N) AS SELECT RFID, COUNT(*) FROM PASSLOG GROUP BY RFID"});
    auto *q = new TpFIBQuery(&T.Owner);
    q->SetDatabase(T.Database);
    q->SetTransaction(T.UpdateTransaction);
    q->SetOptions({qoStartTransaction});
    // Parameters may be written with a question mark before the name as well as with a colon, and
    // they are found without regard to case: "IDLang" below matches ?idlang.
    q->SQL()->SetText(QStringLiteral("execute PROCEDURE SP_GATES_NEW (?depotid,?rfid,?commandid,?idlang)"));
    ASSERT_NE(q->FindParam(QStringLiteral("IDLang")), nullptr);
    // FindParam answers an unknown name with null, so a caller can test for an optional parameter.
    EXPECT_EQ(q->FindParam(QStringLiteral("nothing")), nullptr);
    q->FindParam(QStringLiteral("IDLang"))->SetAsInteger(0);
    q->ParamByName(QStringLiteral("depotid"))->SetAsString(QStringLiteral("12"));
    q->ParamByName(QStringLiteral("rfid"))->SetAsString(QStringLiteral("007BB26E"));
    q->ParamByName(QStringLiteral("commandid"))->SetAsString(QStringLiteral("R"));
    // The returned row is ready to read straight after ExecQuery, with no fetching step in
    // between.
    q->ExecQuery();
    EXPECT_EQ(q->Fields()->Vars(0)->AsInteger(), 1);
    EXPECT_TRUE(q->Fields()->Vars(1)->IsNull());
    EXPECT_EQ(q->Fields()->Vars(2)->AsString(), QStringLiteral("|Проход|разрешен|||"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("mess"))->AsString(), QStringLiteral("|Проход|разрешен|||"));
    // The query has no qoAutoCommit, so the log row stays uncommitted until the Commit below. The
    // next ExecQuery starts a new transaction because of qoStartTransaction.
    ASSERT_TRUE(T.UpdateTransaction->InTransaction());
    T.UpdateTransaction->Commit();

    q->ParamByName(QStringLiteral("rfid"))->SetAsString(QStringLiteral("-1-1-1-1-1"));
    q->ParamByName(QStringLiteral("commandid"))->SetAsString(QStringLiteral("H"));
    q->ExecQuery(); // the other values are kept
    // The procedure gives 1 for the one RFID it knows and -1 for others, so this is a normal
    // answer and not an error.
    EXPECT_EQ(q->Fields()->Vars(0)->AsInteger(), -1);
    T.UpdateTransaction->Commit();

    TpFIBDataSet *view = T.DataSet("SELECT RFID, N FROM QV_PASSES WHERE RFID = :RFID");
    view->ParamByName(QStringLiteral("RFID"))->SetAsString(QStringLiteral("007BB26E"));
    view->Open();
    // The second call was logged under another RFID, so the group of this one still counts a
    // single pass.
    EXPECT_EQ(view->FieldByName(QStringLiteral("N"))->AsInteger(), 1);
}

// Follows a failed update from the server's error codes to the state it leaves behind: the data
// set stays in editing and the transaction stays open, so the caller has to end both. A second
// part compares a query without a running transaction to one the server refuses.
TEST_F(DbTest, FailingStatementReportsTheServerAndCommitsNothing)
{
    T.Execute({"INSERT INTO GOODS (IDKEY, TEXT, PRICE) VALUES (1, 'Болт', 5)"});
    TpFIBDataSet *ds = Goods();
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(2);
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Гайка"));
    ds->Post(); // written, not committed
    ds->Edit();
    ds->FieldByName(QStringLiteral("PRICE"))->SetAsFloat(-1); // breaks the CHECK
    try {
        ds->Post();
        FAIL() << "a check violation was posted";
    } catch (const EFIBError &e) {
        // The same failure carries two codes: the detailed server code names the check constraint,
        // and -297 is the general SQL code for it.
        EXPECT_EQ(e.IBErrorCode(), isc_check_constraint);
        EXPECT_EQ(e.SQLCode(), -297);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("CHECK"), Qt::CaseInsensitive)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ListDataSet")));
    }
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();
    // The failed statement alone was undone. The row posted before it still waits in this
    // transaction, so a Commit here would store it; Rollback leaves just the row that Execute
    // inserted.
    ASSERT_TRUE(T.UpdateTransaction->InTransaction());
    T.UpdateTransaction->Rollback();
    EXPECT_EQ(Seen("SELECT COUNT(*) FROM GOODS"), QStringLiteral("1"));

    auto *q = new TpFIBQuery(&T.Owner);
    q->SetTransaction(T.UpdateTransaction);
    q->SQL()->SetText(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_THROW(q->ExecQuery(), EDatabaseError); // transaction not started: no option to start it
    q->SetOptions({qoStartTransaction});
    try {
        q->ExecQuery();
        FAIL();
    } catch (const EFIBError &e) {
        // With the option set, the statement now gets as far as the server, which reports the
        // unknown table as -204 and names it in its message.
        EXPECT_EQ(e.SQLCode(), -204);
        EXPECT_TRUE(e.IBMessage().contains(QStringLiteral("NO_SUCH_TABLE")));
    }
}

// Two connections work on the same table, one committing by hand and the other through AutoCommit,
// to show that a row becomes visible to the other side at the commit and not at Post.
TEST_F(DbTest, TwoAttachmentsSeeEachOthersCommits)
{
    TpFIBDataSet *mine = Goods();
    mine->Open();
    TComponent owner(nullptr);
    TpFIBDatabase *other = T.Connect(&owner, QStringLiteral("UTF8"));
    auto *otherTr = new TpFIBTransaction(&owner);
    otherTr->SetDefaultDatabase(other);
    // With read_committed and rec_version a reader gets the latest committed version of a row and
    // does not stop at a newer uncommitted one. With nowait a lock conflict fails at once, so the
    // test cannot hang.
    otherTr->TRParams()->SetText(QStringLiteral("write\nread_committed\nrec_version\nnowait"));
    auto *theirs = new TpFIBDataSet(&owner);
    theirs->SetTransaction(otherTr);
    theirs->SelectSQL()->SetText(QStringLiteral("SELECT IDKEY, TEXT FROM GOODS ORDER BY IDKEY"));
    theirs->InsertSQL()->SetText(QStringLiteral("INSERT INTO GOODS (IDKEY, TEXT) VALUES (:IDKEY, :TEXT)"));
    theirs->SetAutoCommit(true);
    theirs->Open();

    mine->Append();
    mine->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(1);
    mine->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Молоко"));
    mine->Post();
    theirs->Refresh();
    EXPECT_TRUE(theirs->IsEmpty()); // not committed yet
    T.UpdateTransaction->Commit();
    theirs->Refresh();
    EXPECT_EQ(theirs->FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("Молоко"));

    theirs->Append();
    theirs->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(2);
    theirs->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Кефир"));
    theirs->Post(); // AutoCommit
    // Rows committed elsewhere do not appear by themselves in an open data set; the query has to
    // be run again.
    mine->FullRefresh();
    EXPECT_EQ(mine->RecordCount(), 2);
    EXPECT_TRUE(mine->Locate(QStringLiteral("TEXT"), Variant(QStringLiteral("Кефир"))));
}

// Ends the test's own attachment from outside while a posted row is uncommitted, then checks that
// the next use reports the loss, that all three components drop their state, and that work can go
// on after a new Open.
TEST_F(DbTest, LostConnectionIsAClearErrorAndTheTransactionIsGone)
{
    TpFIBDataSet *ds = Goods();
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(1);
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Сыр"));
    ds->Post();
    ASSERT_TRUE(T.UpdateTransaction->InTransaction());

    // another attachment ends this one, as an administrator or a dead network would
    auto *me = new TpFIBQuery(&T.Owner);
    // This transaction is already running since ds was opened, so the query needs no option to
    // start it. It must also use the attachment to be ended, as CURRENT_CONNECTION gives the
    // number of the one that asks.
    me->SetTransaction(T.ReadTransaction);
    me->SQL()->SetText(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    me->ExecQuery();
    const qint64 id = me->Fields()->Vars(0)->AsInt64();
    me->Close();
    {
        // The second attachment and everything on it belong to this owner, so they are gone at the
        // end of the block, before the loss is examined.
        TComponent owner(nullptr);
        auto *tr = new TpFIBTransaction(&owner);
        tr->SetDefaultDatabase(T.Connect(&owner, QStringLiteral("UTF8")));
        auto *kill = new TpFIBQuery(&owner);
        kill->SetTransaction(tr);
        kill->SetOptions({qoStartTransaction, qoAutoCommit});
        kill->SQL()->SetText(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
        kill->ParamByName(QStringLiteral("ID"))->SetAsInt64(id);
        kill->ExecQuery();
    }
    // The components do not notice the loss until they next talk to the server, so Edit and Post
    // are both inside the try.
    try {
        ds->Edit();
        ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Сыр твёрдый"));
        ds->Post();
        FAIL() << "posted on a lost attachment";
    } catch (const EFIBError &e) {
        EXPECT_TRUE(e.ConnectionLost()) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Connection to the database lost"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(T.Database->Connected());
    EXPECT_FALSE(T.UpdateTransaction->InTransaction());
    EXPECT_FALSE(ds->Active());
    // Seen works although T.Database is disconnected at this point, so it reads through an
    // attachment of its own.
    EXPECT_EQ(Seen("SELECT COUNT(*) FROM GOODS"), QStringLiteral("0")); // rolled back with the attachment
    T.Database->Open(); // and the application can connect again
    // The data set keeps its SQL and its links to the transactions, so after reconnecting a plain
    // Open is enough.
    ds->Open();
    EXPECT_TRUE(ds->IsEmpty());
}
