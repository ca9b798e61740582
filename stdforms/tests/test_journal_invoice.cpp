// The document journal's period choice and filtering, and the document form: its settings,
// the enabling rule, the save question, and a receipt with lines saved and read again.
#include "StdFormsFixture.h"
#include "kernel/OrnPeriodComboEdit.h"
#include "platform/cx/CxEditors.h"
#include "platform/db/DataSource.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/DateUtils.h"
#include "stdforms/PeriodRule.h"

using namespace vel;
using namespace vel::stdformstest;
using vel::stdforms::PeriodOfChoice;

TEST(PeriodRule, ChoicesGiveTheirFirstAndLastDay)
{
    // The rows sit on borders where plain day arithmetic goes wrong. The day before 1 March 2024
    // is 29 February; the month before 31 March is the whole of February, although it has no 31st;
    // and the month after 31 January 2023 ends on the 28th. Weeks run from Monday to Sunday, so
    // Sunday 7 January still belongs to the week of the 1st.
    const struct {
        int Index;
        QDate Today, First, Last;
    } cases[] = {
        {1, {2024, 3, 5}, {2024, 3, 5}, {2024, 3, 5}},
        {2, {2024, 3, 1}, {2024, 2, 29}, {2024, 2, 29}},
        {3, {2024, 12, 31}, {2025, 1, 1}, {2025, 1, 1}},
        {5, {2024, 1, 1}, {2024, 1, 1}, {2024, 1, 7}},  // Monday
        {5, {2024, 1, 7}, {2024, 1, 1}, {2024, 1, 7}},  // Sunday ends its own week
        {5, {2024, 1, 3}, {2024, 1, 1}, {2024, 1, 7}},
        {4, {2024, 1, 8}, {2024, 1, 1}, {2024, 1, 7}},
        {6, {2024, 1, 6}, {2024, 1, 8}, {2024, 1, 14}},
        {7, {2024, 3, 31}, {2024, 2, 1}, {2024, 2, 29}},
        {9, {2023, 1, 31}, {2023, 2, 1}, {2023, 2, 28}},
        {8, {2024, 2, 10}, {2024, 2, 1}, {2024, 2, 29}},
        {10, {2024, 6, 15}, {2023, 1, 1}, {2023, 12, 31}},
        {11, {2024, 6, 15}, {2024, 1, 1}, {2024, 12, 31}},
        {12, {2024, 6, 15}, {2025, 1, 1}, {2025, 12, 31}},
    };
    for (const auto &c : cases) {
        QDate first, last;
        // Asserted because the dates mean something only when the function returns true.
        ASSERT_TRUE(PeriodOfChoice(c.Index, c.Today, first, last)) << c.Index;
        EXPECT_EQ(first, c.First) << c.Index << " " << c.Today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(last, c.Last) << c.Index << " " << c.Today.toString(Qt::ISODate).toStdString();
    }
    // Index 0 is the empty choice and the other two lie just outside 1 to 12. The function returns
    // false and leaves the caller's date alone, so a caller can keep its old period.
    for (int none : {0, -1, 13}) {
        QDate first(2000, 1, 1), last(2000, 1, 2);
        EXPECT_FALSE(PeriodOfChoice(none, QDate(2024, 1, 1), first, last));
        EXPECT_EQ(first, QDate(2000, 1, 1));
    }
}

TEST_F(StdFormsTest, TheJournalFillsItsChoicesKeepsTheSelectionAndFiltersByThePeriod)
{
    TfrmPeriodList *f = nullptr;
    {
        // The locale is needed only during construction, so the form is declared outside this
        // block to outlive it.
        UserLocale english("en_GB.UTF-8");
        f = new TfrmPeriodList(nullptr);
    }
    auto *fast = Get<TcxComboBox>(f, "ComboPeriodFast");
    auto *period = Get<TOrnPeriodComboEdit>(f, "ComboPeriod");
    // made in the user's language: the choices are there and today is chosen
    ASSERT_EQ(fast->Items()->Count(), 13);
    EXPECT_EQ(fast->Items()->Strings(7), QStringLiteral("Last month"));
    EXPECT_EQ(fast->ItemIndex(), 1);
    // With nothing selected, setting the language falls back to today and also moves both dates;
    // an existing selection is kept, as the switch to language 1 below shows.
    fast->SetItemIndex(-1);
    f->SetResources(0);
    ASSERT_EQ(fast->Items()->Count(), 13);
    EXPECT_EQ(fast->ItemIndex(), 1); // today
    const TDateTime today = Date();
    EXPECT_EQ(period->Date1(), today);
    EXPECT_EQ(period->Date2(), today);
    EXPECT_EQ(fast->Items()->Strings(12), QStringLiteral("Будущий год"));
    fast->SetItemIndex(7);
    f->SetResources(1);
    // Still 13: the texts are exchanged in place, so repeated language changes don't lengthen the
    // list.
    EXPECT_EQ(fast->Items()->Count(), 13);
    EXPECT_EQ(fast->ItemIndex(), 7);
    EXPECT_EQ(fast->Items()->Strings(7), QStringLiteral("Минулий місяць"));
    EXPECT_EQ(GetStrProp(f->FindComponent(QStringLiteral("dxLayoutControl1Group3")), QStringLiteral("Caption")),
              QStringLiteral("Період перегляду"));
    // a choice sets the dates; the empty choice leaves them
    f->ApplyPeriod(QDate(2024, 3, 31));
    EXPECT_EQ(period->Date1(), EncodeDate(2024, 2, 1));
    EXPECT_EQ(period->Date2(), EncodeDate(2024, 2, 29));
    fast->SetItemIndex(0);
    // Choice 0 has no period, so the February dates of the previous call must survive.
    f->ApplyPeriod(QDate(2024, 3, 31));
    EXPECT_EQ(period->Date2(), EncodeDate(2024, 2, 29));
    // An unknown language number leaves the Ukrainian texts from the earlier call in place.
    f->SetResources(5);
    EXPECT_EQ(fast->Items()->Strings(7), QStringLiteral("Минулий місяць"));

    // the script filters the documents with the two dates
    T.Execute({"INSERT INTO DOC VALUES (1, 1, DATE '2024-01-31', 'R-1')", "INSERT INTO DOC VALUES (2, 1, DATE '2024-02-10', 'R-2')",
               "INSERT INTO DOC VALUES (3, 1, DATE '2024-02-29', 'R-3')", "INSERT INTO DOC VALUES (4, 1, DATE '2024-03-01', 'R-4')"});
    Attach(f, T);
    auto *list = Get<TpFIBDataSet>(f, "ListDataSet");
    // Without a master source, the two parameters get their values only from the assignments
    // below.
    list->SetDataSource(nullptr);
    SetSQL(list, QStringLiteral("SELECT IDKEY, TEXT FROM DOC WHERE DOCDATE BETWEEN :D1 AND :D2 ORDER BY IDKEY"));
    fast->SetItemIndex(7);
    f->ApplyPeriod(QDate(2024, 3, 31));
    // The editor's dates are copied once, so they must be final before Open; a later choice needs
    // new values and a reopened set.
    list->ParamByName(QStringLiteral("D1"))->SetAsDateTime(period->Date1());
    list->ParamByName(QStringLiteral("D2"))->SetAsDateTime(period->Date2());
    list->Open();
    QStringList seen;
    for (list->First(); !list->Eof(); list->Next())
        seen << list->FieldByName(QStringLiteral("TEXT"))->AsString();
    EXPECT_EQ(seen, QStringList({QStringLiteral("R-2"), QStringLiteral("R-3")}));
    f->Free();
}

TEST_F(StdFormsTest, InvoiceParamsCopyAndPassTheContinuousEntrySettingsToTheLines)
{
    auto *f = new TfrmInvoice(nullptr);
    TInvoiceParams *p = f->InvoiceParams();
    EXPECT_FALSE(p->Edited);
    EXPECT_TRUE(p->AskSaveInvoice);
    auto *lines = Get<TpFIBDataSet>(f, "DocInside");
    // CycleAppend before the action stays in the settings only
    p->SetCycleAppend(true);
    EXPECT_FALSE(lines->CycleAppend());
    auto *next = new TAction(f);
    p->SetCycleAppendAction(next);
    EXPECT_EQ(lines->CycleAppendAction(), next);
    // Assigning the action doesn't pass on the flag set earlier. The caller has to set CycleAppend
    // after the action, as the next call does, for the lines to receive it.
    EXPECT_FALSE(lines->CycleAppend());
    p->SetCycleAppend(true);
    EXPECT_TRUE(lines->CycleAppend());

    // A local object that dies with the test. The form may keep its values but not its address,
    // hence the check that InvoiceParams still returns p.
    TInvoiceParams other;
    other.Edited = true;
    other.AskSaveInvoice = false;
    other.AutoSaveInvoice = true;
    other.SetSaveAction(next);
    f->SetInvoiceParams(&other);
    EXPECT_EQ(f->InvoiceParams(), p); // copied, never adopted
    EXPECT_TRUE(p->Edited);
    EXPECT_FALSE(p->AskSaveInvoice);
    EXPECT_TRUE(p->AutoSaveInvoice);
    // The action is taken over as a pointer to the same object, which belongs to the form.
    EXPECT_EQ(p->SaveAction(), next);
    // Assign reports a source it can't copy settings from by throwing, not by silently leaving the
    // settings as they were.
    EXPECT_THROW(p->Assign(next->ActionList()), Exception);
    f->Free();
}

TEST_F(StdFormsTest, TheDocumentsCommandsFollowItsEditedState)
{
    auto *f = new TfrmInvoice(nullptr);
    auto *save = Get<TAction>(f, "DocSaveByEdited");
    auto *print = Get<TAction>(f, "DocPrintByEdited");
    // Saving and printing exclude each other: an edited document can be saved but not printed
    // until its changes are stored. Both states run on the same form, so each handler must also
    // undo its previous result.
    for (bool edited : {true, false}) {
        f->InvoiceParams()->Edited = edited;
        f->SaveCancelByEditedUpdate(save);
        f->DocPrintByEditedUpdate(print);
        EXPECT_EQ(save->Enabled(), edited);
        EXPECT_EQ(print->Enabled(), !edited);
    }
    // Language 3 has no question of its own and gives an empty text, while the save caption still
    // reads "Save".
    const struct {
        int Lang;
        const char *Save, *Question;
    } cases[] = {{0, "Сохранить", "Документ был изменен. Сохранить?"},
                 {1, "Зберегти", "Документ було змінено. Зберегти?"},
                 {2, "Save", "Invoice has been changed? Save?"},
                 {3, "Save", ""}};
    for (const auto &c : cases) {
        f->SetResources(c.Lang);
        EXPECT_EQ(GetStrProp(f->FindComponent(QStringLiteral("DocSave")), QStringLiteral("Caption")),
                  QString::fromUtf8(c.Save));
        EXPECT_EQ(f->SaveQuestion(), QString::fromUtf8(c.Question));
    }
    // An ordinary window asks too (Cancel keeps it open); not edited, or not to ask, it closes.
    f->SetResources(0);
    // This form was never made an MDI child, so the same rule is checked for an ordinary window.
    f->InvoiceParams()->Edited = true;
    TDialogService::Instance().ClearAsked();
    TDialogService::Instance().QueueAnswer(mrCancel);
    EXPECT_FALSE(f->CloseQuery());
    // Asserted first because LastAsked is read next and needs at least one recorded question.
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, QStringLiteral("Документ был изменен. Сохранить?"));
    EXPECT_TRUE(TDialogService::Instance().LastAsked().Request.Buttons == mbYesNoCancel);
    // No answer is queued here: either value alone, not edited or not to ask, must be enough to
    // close without a dialog.
    for (const auto &[edited, ask] : {std::pair{false, true}, std::pair{true, false}}) {
        f->InvoiceParams()->Edited = edited;
        f->InvoiceParams()->AskSaveInvoice = ask;
        TDialogService::Instance().ClearAsked();
        EXPECT_TRUE(f->CloseQuery());
        EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty());
    }
    f->Free();
}

TEST_F(StdFormsTest, AReceiptWithLinesIsSavedAndReadAgain)
{
    auto *f = new TfrmInvoice(nullptr);
    Attach(f, T);
    auto *title = Get<TpFIBDataSet>(f, "DocTitle");
    auto *lines = Get<TpFIBDataSet>(f, "DocInside");
    SetSQL(title, QStringLiteral("SELECT IDKEY, IDGROUP, DOCDATE, TEXT FROM DOC WHERE IDKEY = :ID"),
           QStringLiteral("INSERT INTO DOC (IDKEY, IDGROUP, DOCDATE, TEXT) VALUES (:IDKEY, :IDGROUP, :DOCDATE, :TEXT)"));
    title->SetKeyFields(QStringLiteral("IDKEY"));
    // :IDDOC in the insert is a field of the line, while :IDKEY in the select is the key of the
    // current title row, supplied through the master source.
    SetSQL(lines, QStringLiteral("SELECT IDKEY, IDDOC, IDGOODS, QTY, PRICE FROM DOCLINE WHERE IDDOC = :IDKEY ORDER BY IDKEY"),
           QStringLiteral("INSERT INTO DOCLINE (IDKEY, IDDOC, IDGOODS, QTY, PRICE) VALUES (:IDKEY, :IDDOC, :IDGOODS, :QTY, :PRICE)"));
    lines->SetKeyFields(QStringLiteral("IDKEY"));
    // Lines take their keys from the generator, whereas the title gets key 7 by hand so that it
    // can be found again.
    lines->SetGeneratorName(QStringLiteral("GEN_KEYS"));
    for (TpFIBDataSet *ds : {title, lines})
        ds->SetCachedUpdates(true);
    title->ParamByName(QStringLiteral("ID"))->SetAsInteger(7);
    // No document 7 exists yet, so the title opens empty. It opens before the lines because they
    // depend on its current row.
    title->Open();
    lines->Open();
    title->Append();
    title->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(7);
    title->FieldByName(QStringLiteral("DOCDATE"))->SetAsDateTime(EncodeDate(2024, 5, 1));
    title->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Receipt 7"));
    // The title is posted before any line is added, so the lines have a finished master row with
    // key 7.
    title->Post();
    const std::pair<int, double> goods[] = {{1, 2}, {3, 1}};
    for (const auto &[id, qty] : goods) {
        Get<TBasicAction>(f, "DocAppend")->Execute();
        ASSERT_EQ(lines->State(), dsInsert);
        // The link to the document is written explicitly for each new line; the reading query
        // later selects by this field.
        lines->FieldByName(QStringLiteral("IDDOC"))->SetAsInteger(7);
        lines->FieldByName(QStringLiteral("IDGOODS"))->SetAsInteger(id);
        lines->FieldByName(QStringLiteral("QTY"))->SetAsFloat(qty);
        lines->Post();
    }
    f->InvoiceParams()->Edited = true;
    // DocSave applies the master and detail sets together. The count of 2 right after it shows
    // that both cached lines were written.
    Get<TBasicAction>(f, "DocSave")->Execute();
    EXPECT_EQ(dbtest::ReadOne(T.Database, QStringLiteral("SELECT COUNT(*) FROM DOCLINE WHERE IDDOC = 7")),
              QStringLiteral("2"));
    f->Free();

    // a new form over the same document reads the lines again
    auto *again = new TfrmInvoice(nullptr);
    Attach(again, T);
    // Both pointers referred to components of the freed form, so they must be fetched again from
    // the new one.
    title = Get<TpFIBDataSet>(again, "DocTitle");
    lines = Get<TpFIBDataSet>(again, "DocInside");
    // Only the select is given, since this form just reads; its rows can come only from the
    // database.
    SetSQL(title, QStringLiteral("SELECT IDKEY, IDGROUP, DOCDATE, TEXT FROM DOC WHERE IDKEY = :ID"));
    SetSQL(lines, QStringLiteral("SELECT IDKEY, IDDOC, IDGOODS, QTY, PRICE FROM DOCLINE WHERE IDDOC = :IDKEY ORDER BY IDKEY"));
    title->ParamByName(QStringLiteral("ID"))->SetAsInteger(7);
    title->Open();
    lines->Open();
    EXPECT_EQ(title->FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("Receipt 7"));
    // The lines' query received key 7 from the title row just read, so this also checks the link
    // between the two sets.
    EXPECT_EQ(lines->RecordCount(), 2);
    again->Free();
}
