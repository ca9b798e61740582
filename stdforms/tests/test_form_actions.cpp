// The kernel's data-set actions as the layouts wire them, and the document form's save
// question as an MDI child.
#include "StdFormsFixture.h"
#include "kernel/FIBActions.h"
#include "platform/cx/CxGrid.h"
#include "platform/db/DataSource.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/Dialogs.h"

using namespace vel;
using namespace vel::stdformstest;

namespace {

// Scope guard for the process-wide dialog service. Construction clears only the record of
// questions, so Asked() counts from that moment on; destruction also drops queued answers, so an
// unused one can't reach the next test.
struct DialogAnswers {
    DialogAnswers() { TDialogService::Instance().ClearAsked(); }
    ~DialogAnswers()
    {
        TDialogService::Instance().ClearAsked();
        TDialogService::Instance().ClearAnswers();
    }
    int Asked() const { return int(TDialogService::Instance().Asked().size()); }
    QString LastText() const { return TDialogService::Instance().LastAsked().Request.Text; }
};

} // namespace

TEST_F(StdFormsTest, TheLayoutsHoldTheKernelsActionsOnTheirDataSources)
{
    auto *f = new Tfrmtreeguide(nullptr);
    auto *root = dynamic_cast<TFIBDataSetAddRoot *>(f->FindComponent(QStringLiteral("AddRoot")));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->DataSource(), Get<TDataSource>(f, "DSGroupsDataSet"));
    EXPECT_EQ(root->KeyFieldName(), QStringLiteral("IDKEY"));
    // The modifier sits in the high bits over the virtual key code: 0x4000 for Ctrl plus 0x2D for
    // Insert.
    EXPECT_EQ(root->ShortCut(), 0x402D); // Ctrl+Ins
    auto *add = dynamic_cast<TFIBDataSetAppend *>(f->FindComponent(QStringLiteral("AddList")));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GridView(), Get<TcxCustomGridView>(f, "GridList"));
    EXPECT_FALSE(add->ShowGridDialogForm());
    EXPECT_EQ(add->ShortCut(), 0x4049); // Ctrl+I
    f->Free();
    auto *g = new TfrmGuide(nullptr);
    auto *append = dynamic_cast<TFIBDataSetAppend *>(g->FindComponent(QStringLiteral("Addlist")));
    ASSERT_NE(append, nullptr);
    EXPECT_TRUE(append->ShowGridDialogForm());
    g->Free();
    auto *d = new TfrmInvoice(nullptr);
    auto *save = dynamic_cast<TFIBMasterDetailApply *>(d->FindComponent(QStringLiteral("DocSave")));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->MasterDataSource(), Get<TDataSource>(d, "DSDocTitle"));
    EXPECT_EQ(save->SlaveDataSource(), Get<TDataSource>(d, "DSDocInside"));
    d->Free();
}

TEST_F(StdFormsTest, TreeCommandsAddRootsAndSubgroupsAndDeleteAskedRows)
{
    auto *f = new TfrmTreeGuidsim(nullptr);
    Attach(f, T);
    auto *groups = GroupsSet(f, true);
    groups->Open();
    Get<TBasicAction>(f, "AddRoot")->Execute();
    ASSERT_EQ(groups->State(), dsInsert);
    // A root is a row whose parent is its own key, so both fields must already hold the same value
    // before Post.
    EXPECT_EQ(groups->FieldByName(QStringLiteral("IDPARENT"))->AsInteger(),
              groups->FieldByName(QStringLiteral("IDKEY"))->AsInteger());
    groups->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Paint"));
    groups->Post();
    const int paint = groups->FieldByName(QStringLiteral("IDKEY"))->AsInteger();
    // The posted row stays current, and AddSub takes its parent from the current row. Moving the
    // cursor before this call would give Enamel another parent.
    Get<TBasicAction>(f, "AddSub")->Execute();
    EXPECT_EQ(groups->FieldByName(QStringLiteral("IDPARENT"))->AsInteger(), paint);
    groups->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Enamel"));
    groups->Post();
    // from the search page the root command adds nothing
    f->ShowSearchPanel(2);
    const int before = groups->RecordCount();
    Get<TBasicAction>(f, "AddRoot")->Execute();
    EXPECT_NE(groups->State(), dsInsert);
    EXPECT_EQ(groups->RecordCount(), before);
    f->ShowSearchPanel(0);
    // delete asks with the row's text; No keeps it, Yes deletes it
    ASSERT_TRUE(groups->Locate(QStringLiteral("IDKEY"), Variant(3)));
    // Created only now, so that the count covers just the delete questions.
    DialogAnswers answers;
    TDialogService::Instance().QueueAnswer(mrNo);
    Get<TBasicAction>(f, "DeleteNode")->Execute();
    EXPECT_EQ(answers.Asked(), 1);
    EXPECT_TRUE(answers.LastText().contains(QStringLiteral("Tools")));
    // After No the row is still there and still current, so the second run asks about key 3 again
    // without a new Locate.
    TDialogService::Instance().QueueAnswer(mrYes);
    Get<TBasicAction>(f, "DeleteNode")->Execute();
    // Reading the table through SQL shows that the deletion reached the database and not only the
    // data set's buffer. Of the first three groups only Tools is gone.
    EXPECT_EQ(dbtest::ReadOne(T.Database, QStringLiteral("SELECT LIST(TEXT, ',') FROM (SELECT TEXT FROM GROUPS ORDER BY IDKEY)")),
              QStringLiteral("Food,Dairy,Paint,Enamel"));
    f->Free();
}

namespace {

// A document form shown as an MDI child, with save and cancel actions that count their runs.
struct MdiDocument {
    // Members initialize in declaration order before this body runs, so Form must stay declared
    // ahead of the two actions it owns. The handlers capture this, so the object must not be
    // copied or moved.
    MdiDocument()
    {
        Form->SetFormStyle(fsMDIChild);
        Save->SetOnExecute(TNotifyEvent::FromFunction([this](TObject *) {
            ++Saves;
            // A successful save clears Edited and a failed one leaves it set; the form can tell
            // the outcome only from this flag.
            Form->InvoiceParams()->Edited = !SaveSucceeds;
        }));
        Cancel->SetOnExecute(TNotifyEvent::FromFunction([this](TObject *) { ++Cancels; }));
        Form->InvoiceParams()->SetSaveAction(Save);
        Form->InvoiceParams()->SetCancelAction(Cancel);
    }
    ~MdiDocument() { Form->Free(); }
    // The form takes its wording from the locale while it is constructed, so the Russian one needs
    // to live only inside this lambda. The test below compares the question with that Russian
    // text.
    TfrmInvoice *Form = [] {
        stdformstest::UserLocale russian("ru_RU.UTF-8");
        return new TfrmInvoice(nullptr);
    }();
    TAction *Save = new TAction(Form);
    TAction *Cancel = new TAction(Form);
    int Saves = 0, Cancels = 0;
    bool SaveSucceeds = true;
};

} // namespace

TEST_F(StdFormsTest, AnEditedMdiDocumentAsksBeforeClosing)
{
    // Each row gives the state, the queued answer and the expected counts. In the fourth row Yes
    // runs Save once, the save leaves Edited set, and the form therefore stays open. No runs
    // Cancel and closes; Cancel runs neither action and keeps the form open.
    const struct {
        bool Edited, Ask;
        TModalResult Answer;
        bool SaveSucceeds;
        bool Closes;
        int Asked, Saves, Cancels;
    } cases[] = {
        {false, true, mrYes, true, true, 0, 0, 0},   {true, false, mrYes, true, true, 0, 0, 0},
        {true, true, mrYes, true, true, 1, 1, 0},    {true, true, mrYes, false, false, 1, 1, 0},
        {true, true, mrNo, true, true, 1, 0, 1},     {true, true, mrCancel, true, false, 1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Edited << c.Ask << int(c.Answer) << c.SaveSucceeds);
        MdiDocument doc;
        doc.SaveSucceeds = c.SaveSucceeds;
        doc.Form->InvoiceParams()->Edited = c.Edited;
        doc.Form->InvoiceParams()->AskSaveInvoice = c.Ask;
        DialogAnswers answers;
        // Queued even where no question is expected, so an unwanted question would be answered and
        // show up in the count.
        TDialogService::Instance().QueueAnswer(c.Answer);
        EXPECT_EQ(doc.Form->CloseQuery(), c.Closes);
        EXPECT_EQ(answers.Asked(), c.Asked);
        EXPECT_EQ(doc.Saves, c.Saves);
        EXPECT_EQ(doc.Cancels, c.Cancels);
        if (c.Asked) {
            EXPECT_EQ(answers.LastText(), QStringLiteral("Документ был изменен. Сохранить?"));
        }
        TDialogService::Instance().ClearAnswers(); // an answer nobody asked for goes
    }
    // language 3 asks with an empty text; without a save action Yes just closes
    MdiDocument doc;
    // Nothing clears Edited in this case, yet the form closes: a missing action isn't treated as a
    // failed save.
    doc.Form->InvoiceParams()->SetSaveAction(nullptr);
    doc.Form->SetResources(3);
    doc.Form->InvoiceParams()->Edited = true;
    DialogAnswers answers;
    TDialogService::Instance().QueueAnswer(mrYes);
    EXPECT_TRUE(doc.Form->CloseQuery());
    // The question is still asked, only without words. A null QString compares equal to an empty
    // one.
    EXPECT_EQ(answers.LastText(), QString());
}
