// The reference books over a shop database: browsing, editing through the list's data set,
// the searchable columns and the search condition, the picker's close test, the search panel
// of each variant, tree moves and the captions of the languages.
#include "StdFormsFixture.h"
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxPC.h"
#include "platform/cx/CxTreeList.h"
#include "platform/db/DataSource.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/StdCtrls.h"

using namespace vel;
using namespace vel::stdformstest;

namespace {

// Shared by the flat book and the navigation-bar book. The fixed order keeps row positions
// predictable.
const QString GoodsSelect = QStringLiteral("SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS ORDER BY IDKEY");

// The flat book of goods with a code, a name and a price column, as a script sets it up.
TfrmGuide *GoodsBook(const dbtest::TTestDatabase &t)
{
    auto *f = new TfrmGuide(nullptr);
    Attach(f, t);
    // The statements come in the order select, insert, update, delete. The OLD_ prefix binds the
    // key as it was before the edit, so the row is found by its stored value.
    SetSQL(Get<TpFIBDataSet>(f, "ListDataSet"), GoodsSelect,
           QStringLiteral("INSERT INTO GOODS (IDKEY, IDGROUP, TEXT, PRICE) VALUES (:IDKEY, :IDGROUP, :TEXT, :PRICE)"),
           QStringLiteral("UPDATE GOODS SET TEXT = :TEXT, PRICE = :PRICE WHERE IDKEY = :OLD_IDKEY"),
           QStringLiteral("DELETE FROM GOODS WHERE IDKEY = :OLD_IDKEY"));
    Get<TpFIBDataSet>(f, "ListDataSet")->SetKeyFields(QStringLiteral("IDKEY"));
    // The search set gets only a select: it is for reading, and edits go through ListDataSet.
    SetSQL(Get<TpFIBDataSet>(f, "SearchDataSet"), QStringLiteral("SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS"));
    auto *grid = Get<TcxCustomGridTableView>(f, "GridList");
    for (const char *field : {"IDKEY", "TEXT", "PRICE"}) {
        TcxCustomGridTableItem *column = grid->CreateColumn();
        column->DataBinding()->SetFieldName(QString::fromLatin1(field));
        // The lower-case caption differs from the field name on purpose: the search list must show
        // "text" while the condition must use "TEXT".
        column->SetCaption(QString::fromLatin1(field).toLower());
    }
    Get<TpFIBDataSet>(f, "ListDataSet")->Open();
    Get<TpFIBDataSet>(f, "SearchDataSet")->Open();
    return f;
}

} // namespace

TEST_F(StdFormsTest, TheFlatBookBrowsesInsertsEditsAndDeletesItsRows)
{
    TfrmGuide *f = GoodsBook(T);
    auto *list = Get<TpFIBDataSet>(f, "ListDataSet");
    EXPECT_EQ(list->RecordCount(), 4);
    // The grid's controller must see the same rows as the data set it is bound to through its
    // source.
    EXPECT_EQ(Get<TcxCustomGridTableView>(f, "GridList")->DataController()->RecordCount(), 4);
    list->Append();
    // The key is given by hand. IDGROUP is left unset, so the insert sends null for it.
    list->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(5);
    list->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Nail"));
    list->Post();
    ASSERT_TRUE(list->Locate(QStringLiteral("IDKEY"), Variant(2)));
    list->Edit();
    list->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Kefir 1%"));
    list->Post();
    ASSERT_TRUE(list->Locate(QStringLiteral("IDKEY"), Variant(3)));
    list->Delete();
    // Read from the table, the four names account for the three changes: Nail was inserted, row 2
    // was renamed and row 3 is gone.
    EXPECT_EQ(dbtest::ReadOne(T.Database, QStringLiteral("SELECT LIST(TEXT, ',') FROM (SELECT TEXT FROM GOODS ORDER BY IDKEY)")),
              QStringLiteral("Milk,Kefir 1%,Bolt M8,Nail"));
    f->Free();
}

TEST_F(StdFormsTest, OnlyVisibleStringColumnsAreSearchableAndTheConditionQuotesTheText)
{
    TfrmGuide *f = GoodsBook(T);
    auto *combo = Get<TcxComboBox>(f, "cxFieldsComboBox");
    EXPECT_EQ(f->GetSearchtext(), QString()); // no list yet
    // The first opening of the panel fills the field list from the grid's columns, and until then
    // GetSearchtext has no field to build a condition on.
    f->ShowSearchPanel(1);
    EXPECT_EQ(combo->Items()->Count(), 1); // TEXT: IDKEY and PRICE are no string fields
    EXPECT_EQ(combo->Items()->Strings(0), QStringLiteral("text"));
    EXPECT_EQ(combo->ItemIndex(), 0);
    auto *edit = Get<TcxButtonEdit>(f, "cxSearchText");
    // The text is trimmed, control characters are dropped and each apostrophe is doubled, so it
    // stays inside one SQL literal. For example, tab, "mi", NUL, "lk", CR, LF becomes 'milk', and
    // O'Brien becomes 'O''Brien'. Empty text still gives a full condition, not an empty string.
    const struct {
        QString Typed, Condition;
    } cases[] = {
        {QStringLiteral("  bolt "), QStringLiteral("TEXT CONTAINING 'bolt'")},
        {QString(), QStringLiteral("TEXT CONTAINING ''")},
        {QStringLiteral("O'Brien"), QStringLiteral("TEXT CONTAINING 'O''Brien'")},
        {QStringLiteral("\tmi") + QChar(0) + QStringLiteral("lk\r\n"), QStringLiteral("TEXT CONTAINING 'milk'")},
    };
    for (const auto &c : cases) {
        edit->SetText(c.Typed);
        EXPECT_EQ(f->GetSearchtext(), c.Condition);
    }
    // The condition runs in the search data set as the script would run it.
    edit->SetText(QStringLiteral("ke"));
    auto *search = Get<TpFIBDataSet>(f, "SearchDataSet");
    // The set is closed before its statement is replaced, and the new text takes effect on the
    // next Open.
    search->Close();
    search->SelectSQL()->SetText(QStringLiteral("SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS WHERE ") +
                                 f->GetSearchtext());
    search->Open();
    // CONTAINING ignores case, so "ke" finds "Kefir"; Milk doesn't contain those letters in that
    // order.
    EXPECT_EQ(search->RecordCount(), 1);
    EXPECT_EQ(search->FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("Kefir"));
    // the list stays once built; a hidden column is not offered when it is built again
    Get<TcxCustomGridTableView>(f, "GridList")->Columns(1)->SetVisible(false);
    f->ShowSearchPanel(1);
    EXPECT_EQ(combo->Items()->Count(), 1);
    f->Free();

    auto *g = new TfrmGuideExt(nullptr);
    Attach(g, T);
    SetSQL(Get<TpFIBDataSet>(g, "ListDataSet"), GoodsSelect);
    // Detaches the list from its master source, so it opens by itself without a current group.
    Get<TpFIBDataSet>(g, "ListDataSet")->SetDataSource(nullptr);
    Get<TpFIBDataSet>(g, "ListDataSet")->Open();
    auto *grid = Get<TcxCustomGridTableView>(g, "GridList");
    TcxCustomGridTableItem *hidden = grid->CreateColumn();
    hidden->DataBinding()->SetFieldName(QStringLiteral("TEXT"));
    // This is the grid's only column added here, and its field is a string, so visibility alone
    // keeps it out of the list.
    hidden->SetVisible(false);
    g->ShowSearchPanel(0); // rebuilt on every call
    EXPECT_EQ(Get<TcxComboBox>(g, "cxFieldsComboBox")->Items()->Count(), 0);
    // With no field to search, the result is an empty string and not a condition lacking its field
    // name.
    EXPECT_EQ(g->GetSearchtext(), QString());
    g->Free();
}

// Reopening replaces the field objects behind the combo's entries. The condition must therefore
// rest on something that outlives them, not on a field pointer kept since the list was built.
TEST_F(StdFormsTest, ASearchedFieldThatWasReopenedStillGivesItsCondition)
{
    TfrmGuide *f = GoodsBook(T);
    f->ShowSearchPanel(1);
    auto *search = Get<TpFIBDataSet>(f, "SearchDataSet");
    search->Close(); // frees the fields the list was built from
    search->Open();
    Get<TcxButtonEdit>(f, "cxSearchText")->SetText(QStringLiteral("x"));
    EXPECT_EQ(f->GetSearchtext(), QStringLiteral("TEXT CONTAINING 'x'"));
    f->Free();
}

TEST_F(StdFormsTest, ThePickerClosesOnOkOnlyOverRowsAndHandsPicksToTheStayOnTopAction)
{
    TfrmGuide *f = GoodsBook(T);
    auto *list = Get<TpFIBDataSet>(f, "ListDataSet");
    int picks = 0;
    auto *onTop = new TAction(f);
    // The handler receives the form as Sender, not the action, so a script can tell which picker
    // the row comes from. It captures picks by reference, and the counter is reset for each case.
    onTop->SetOnExecute(TNotifyEvent::FromFunction([&](TObject *Sender) {
        EXPECT_EQ(Sender, f);
        ++picks;
    }));
    // "1=1" gives an open set with rows and "1=0" an open set without any. OK needs at least one
    // row, while Cancel closes even over a closed set. A pick is handed on only when the box is
    // checked, an action is set and the result is OK: the fifth row counts one pick and stays open
    // for the next, and the sixth, without an action, closes like a plain picker.
    const struct {
        const char *Where;
        bool Open, Checked, Action;
        TModalResult Result;
        bool Closes;
        int Picks;
    } cases[] = {
        {"1=1", true, false, false, mrOk, true, 0},     {"1=0", true, false, false, mrOk, false, 0},
        {"1=1", false, false, false, mrOk, false, 0},   {"1=0", false, false, false, mrCancel, true, 0},
        {"1=1", true, true, true, mrOk, false, 1},      {"1=1", true, true, false, mrOk, true, 0},
        {"1=1", true, true, true, mrCancel, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Where);
        // One form serves all cases, so the set is closed first; a case with Open false then
        // really runs over a closed set.
        list->Close();
        list->SelectSQL()->SetText(QStringLiteral("SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS WHERE ") +
                                   QLatin1String(c.Where));
        if (c.Open)
            list->Open();
        Get<TCheckBox>(f, "CheckOnTop")->SetChecked(c.Checked);
        // Passing null takes away the action of the previous case, which would otherwise still
        // receive picks.
        f->SetStayonTopAction(c.Action ? onTop : nullptr);
        picks = 0;
        // CloseQuery judges the modal result already stored in the form, so it has to be set
        // first.
        f->SetModalResult(c.Result);
        EXPECT_EQ(f->CloseQuery(), c.Closes);
        EXPECT_EQ(picks, c.Picks);
    }
    // the form's own close-query event refuses Cancel too
    f->OnCloseQuery = TCloseQueryEvent::FromFunction([](TObject *, bool &CanClose) { CanClose = false; });
    // The rest of the state is that of the last case, where Cancel was accepted, so the refusal
    // can come only from the event.
    f->SetModalResult(mrCancel);
    EXPECT_FALSE(f->CloseQuery());
    f->Free();
}

TEST_F(StdFormsTest, DoubleClickAndKeysPickOnlyWhileThePickerBarShows)
{
    TfrmGuide *f = GoodsBook(T);
    // The picker bar starts hidden, which means the form is used as an ordinary book and a double
    // click must not choose a row.
    f->GridListDblClick(nullptr);
    EXPECT_EQ(f->ModalResult(), mrNone);
    Get<TControl>(f, "ModalPanel")->SetVisible(true);
    f->GridListDblClick(nullptr);
    EXPECT_EQ(f->ModalResult(), mrOk);
    Word key = VK_ESCAPE;
    // The key goes in by reference and comes back as 0, which marks it as handled and stops
    // further processing.
    f->FormKeyDown(f, key, {});
    EXPECT_EQ(f->ModalResult(), mrCancel);
    EXPECT_EQ(key, 0);
    // The handler may have zeroed the variable, so it is loaded again. The result is still
    // mrCancel here, so mrOk below must come from this key.
    key = VK_RETURN;
    f->FormKeyDown(f, key, {});
    EXPECT_EQ(f->ModalResult(), mrOk);
    f->Free();
}

TEST_F(StdFormsTest, EachVariantShowsItsSearchPanelItsOwnWay)
{
    // the flat book: the grid's source shows the search set, then the list again
    TfrmGuide *f = GoodsBook(T);
    auto *source = Get<TDataSource>(f, "DSListDataSet");
    // The flat book leaves the grid on its source and swaps the data set behind that source.
    f->ShowSearchPanel(1);
    EXPECT_TRUE(Get<TAction>(f, "Search")->Checked());
    EXPECT_TRUE(Get<TControl>(f, "SearchGroupBox")->Visible());
    EXPECT_EQ(source->DataSet(), Get<TDataSet>(f, "SearchDataSet"));
    f->ShowSearchPanel(0);
    EXPECT_FALSE(Get<TControl>(f, "SearchGroupBox")->Visible());
    EXPECT_EQ(source->DataSet(), Get<TDataSet>(f, "ListDataSet"));
    f->Free();

    // the group book: 2 keeps the groups, 1 hides them; the grid moves between the two sources
    auto *t = new Tfrmtreeguide(nullptr);
    auto *view = Get<TcxCustomGridView>(t, "GridList");
    t->ShowSearchPanel(2);
    EXPECT_TRUE(Get<TControl>(t, "PanelLeft")->Visible());
    // Here the view itself changes its data source, and neither source changes its data set. Code
    // that needs the shown rows must ask the view for its source.
    EXPECT_EQ(view->DataController()->DataSource(), Get<TDataSource>(t, "DSSearchdataset"));
    t->ShowSearchPanel(1);
    EXPECT_FALSE(Get<TControl>(t, "PanelLeft")->Visible());
    // This call follows 1, which hid the groups, so it shows that leaving the search brings the
    // panel back.
    t->ShowSearchPanel(0);
    EXPECT_TRUE(Get<TControl>(t, "PanelLeft")->Visible());
    EXPECT_EQ(view->DataController()->DataSource(), Get<TDataSource>(t, "DSListDataSet"));
    t->Free();

    // the tree book: the search page, the groups' source on the search set; the list only with 1
    auto *s = new TfrmTreeGuidsim(nullptr);
    Attach(s, T);
    SetSQL(Get<TpFIBDataSet>(s, "GroupsDataSet"), QStringLiteral("SELECT IDKEY, IDPARENT, TEXT FROM GROUPS"));
    SetSQL(Get<TpFIBDataSet>(s, "SearchDataSet"), QStringLiteral("SELECT IDKEY, IDPARENT, TEXT FROM GROUPS"));
    Get<TpFIBDataSet>(s, "SearchDataSet")->Open();
    // A visible string column exists before either search call, so the empty list after 2 is due
    // to the mode and not to a lack of columns.
    TcxCustomGridTableItem *column = Get<TcxCustomGridTableView>(s, "GridList")->CreateColumn();
    column->DataBinding()->SetFieldName(QStringLiteral("TEXT"));
    EXPECT_EQ(Get<TcxPageControl>(s, "cxPageControl1")->ActivePageIndex(), 0);
    s->ShowSearchPanel(2);
    EXPECT_EQ(Get<TcxPageControl>(s, "cxPageControl1")->ActivePageIndex(), 1);
    EXPECT_EQ(Get<TDataSource>(s, "DSGroupsDataSet")->DataSet(), Get<TDataSet>(s, "SearchDataSet"));
    EXPECT_EQ(Get<TcxComboBox>(s, "cxFieldsComboBox")->Items()->Count(), 0);
    // Moving from 2 to 1 without closing the search is enough to fill the list.
    s->ShowSearchPanel(1);
    EXPECT_EQ(Get<TcxComboBox>(s, "cxFieldsComboBox")->Items()->Count(), 1);
    s->ShowSearchPanel(0);
    // Leaving the search must put the group set back, or the tree would go on showing search rows.
    EXPECT_EQ(Get<TDataSource>(s, "DSGroupsDataSet")->DataSet(), Get<TDataSet>(s, "GroupsDataSet"));
    // groups are added only from the tree page
    bool apply = true;
    // The handler can only veto: on the tree page it leaves the incoming true alone, and on the
    // search page it sets false.
    s->AddRootBeforeExecuteAsk(nullptr, apply);
    EXPECT_TRUE(apply);
    s->ShowSearchPanel(2);
    s->AddRootBeforeExecuteAsk(nullptr, apply);
    EXPECT_FALSE(apply);
    s->Free();
}

TEST_F(StdFormsTest, TheTreeBookPicksOnlyABrowsedGroup)
{
    auto *s = new TfrmTreeGuidsim(nullptr);
    Attach(s, T);
    auto *groups = Get<TpFIBDataSet>(s, "GroupsDataSet");
    // The empty braces stand for the insert statement, which this test doesn't need; the update
    // follows in its own position.
    SetSQL(groups, QStringLiteral("SELECT IDKEY, IDPARENT, TEXT FROM GROUPS ORDER BY IDKEY"), {},
           QStringLiteral("UPDATE GROUPS SET TEXT = :TEXT WHERE IDKEY = :OLD_IDKEY"));
    groups->SetKeyFields(QStringLiteral("IDKEY"));
    groups->Open();
    Get<TControl>(s, "ModalPanel")->SetVisible(true);
    // With the picker bar visible, only the edit state can block the pick. A double click in a row
    // being edited belongs to the editor.
    groups->Edit();
    s->GroupsTreeListDblClick(nullptr);
    EXPECT_EQ(s->ModalResult(), mrNone);
    // Returns the set to browsing without saving. The pick that follows goes through the grid's
    // handler, which obeys the same state.
    groups->Cancel();
    s->GridListDblClick(nullptr);
    EXPECT_EQ(s->ModalResult(), mrOk);
    // OK is accepted because the group set is open and has rows; the list's own set plays no part
    // in this variant.
    EXPECT_TRUE(s->CloseQuery());
    groups->Close();
    EXPECT_FALSE(s->CloseQuery()); // OK over a closed group set keeps the picker open
    s->Free();
}

TEST_F(StdFormsTest, TheGroupTreeShowsItsGroupsAndAMovedGroupChangesItsParent)
{
    auto *t = new Tfrmtreeguide(nullptr);
    Attach(t, T);
    auto *groups = GroupsSet(t);
    auto *list = Get<TpFIBDataSet>(t, "ListDataSet");
    // The :IDKEY parameter is filled from the current group through the list's data source, so the
    // list needs no parameter code of its own.
    SetSQL(list, QStringLiteral("SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS WHERE IDGROUP = :IDKEY ORDER BY IDKEY"));
    groups->Open();
    list->Open();
    auto *tree = Get<TcxDBTreeList>(t, "GroupsTreeList");
    // The nodes are rebuilt explicitly before they are counted, both here and after the move.
    tree->RefreshNodes();
    EXPECT_EQ(tree->TopCount(), 2); // Food (with Dairy) and Tools
    EXPECT_TRUE(tree->Options()->ImmediatePost);
    // the list follows the current group
    ASSERT_TRUE(groups->Locate(QStringLiteral("IDKEY"), Variant(3)));
    // The list was opened before this Locate, so the count also shows that moving in the groups
    // refreshed it.
    EXPECT_EQ(list->RecordCount(), 2);
    // a new root takes its own key as parent, as the root command makes it; a sub-group the current key
    groups->Append();
    // The new key is already present after Append, before Post, which is what lets a root refer to
    // itself within a single insert.
    const Variant root = groups->FieldByName(QStringLiteral("IDKEY"))->Value();
    groups->FieldByName(QStringLiteral("IDPARENT"))->SetValue(root);
    groups->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Paint"));
    groups->Post();
    // move Dairy under Tools
    ASSERT_TRUE(groups->Locate(QStringLiteral("IDKEY"), Variant(2)));
    groups->Edit();
    groups->FieldByName(QStringLiteral("IDPARENT"))->SetAsInteger(3);
    groups->Post();
    tree->RefreshNodes();
    EXPECT_EQ(dbtest::ReadOne(T.Database, QStringLiteral("SELECT IDPARENT FROM GROUPS WHERE IDKEY = 2")),
              QStringLiteral("3"));
    // Only Paint has its own key as parent. Food and Tools also stand at the top of the tree, yet
    // their rows are stored differently, so code looking for roots can't rely on equal keys alone.
    EXPECT_EQ(dbtest::ReadOne(T.Database, QStringLiteral("SELECT COUNT(*) FROM GROUPS WHERE IDKEY = IDPARENT")),
              QStringLiteral("1"));
    // the details strip opens and closes its splitter
    auto *splitter = Get<TcxSplitter>(t, "cxSplitterBottom");
    // The starting state is read and not assumed; two clicks must lead back to it.
    const TcxSplitterState before = splitter->State();
    t->dxOutlookDetailsClick(nullptr);
    EXPECT_NE(splitter->State(), before);
    t->dxOutlookDetailsClick(nullptr);
    EXPECT_EQ(splitter->State(), before);
    t->Free();
}

TEST_F(StdFormsTest, CaptionsFollowTheLanguageAndUnknownNumbersChangeNothing)
{
    // A new form speaks the user's language before any script chooses one; with none chosen
    // (the C locale), the interface's own, Russian.
    const struct {
        const char *Locale, *Ok, *Add;
    } users[] = {{"uk_UA.UTF-8", "Ok", "Додати"},
                 {"en_US.UTF-8", "OK", "Add"},
                 {"hu_HU.UTF-8", "Rendben", "Hozzáadás"},
                 {"C", "Ok", "Добавить"}};
    for (const auto &[locale, ok, add] : users) {
        // The locale must be in place before the constructor runs, and it is restored at the end
        // of each turn.
        UserLocale user(locale);
        auto *g = new TfrmGuide(nullptr);
        EXPECT_EQ(GetStrProp(g->FindComponent(QStringLiteral("B_ok")), QStringLiteral("Caption")), QString::fromUtf8(ok))
            << locale;
        EXPECT_EQ(GetStrProp(g->FindComponent(QStringLiteral("Addlist")), QStringLiteral("Caption")),
                  QString::fromUtf8(add))
            << locale;
        g->Free();
    }
    auto *f = new TfrmGuide(nullptr);
    auto caption = [&](const char *name) { return GetStrProp(f->FindComponent(QString::fromLatin1(name)), QStringLiteral("Caption")); };
    // The order of the rows matters. Numbers 4 and -1 come after 3 and expect the Hungarian
    // captions to remain; a fallback to a default language would show up as other text.
    const struct {
        int Lang;
        const char *Title, *Ok, *Search;
    } cases[] = {
        {0, "Справочник", "Ok", "Поиск"}, {1, "Довідник", "Ok", "Пошук"},
        {2, "Guide", "OK", "Search"},     {3, "Útmutató", "Rendben", "Keresés"},
        {4, "Útmutató", "Rendben", "Keresés"}, {-1, "Útmutató", "Rendben", "Keresés"},
    };
    for (const auto &c : cases) {
        f->SetResources(c.Lang);
        EXPECT_EQ(caption("TitleCaption"), QString::fromUtf8(c.Title)) << c.Lang;
        EXPECT_EQ(caption("b_ok"), QString::fromUtf8(c.Ok)) << c.Lang;
        EXPECT_EQ(caption("Search"), QString::fromUtf8(c.Search)) << c.Lang;
    }
    f->Free();

    // the group book's own wording and its view choice, replaced in place
    auto *t = new Tfrmtreeguide(nullptr);
    t->SetResources(2);
    EXPECT_EQ(GetStrProp(t->FindComponent(QStringLiteral("AddList")), QStringLiteral("Caption")), QStringLiteral("Create"));
    EXPECT_EQ(GetStrProp(t->FindComponent(QStringLiteral("b_ok")), QStringLiteral("Caption")), QStringLiteral("Ok"));
    EXPECT_EQ(GetStrProp(t->FindComponent(QStringLiteral("AddRoot")), QStringLiteral("Caption")), QStringLiteral("Create group"));
    auto *view = Get<TComboBox>(t, "ViewStyleCombo");
    // Three entries after a language change show that the old ones were replaced, not added to.
    ASSERT_EQ(view->Items()->Count(), 3);
    EXPECT_EQ(view->Items()->Strings(2), QStringLiteral("Without groups"));
    // Replacing the entries must not choose a view when none was chosen.
    EXPECT_EQ(view->ItemIndex(), -1);
    t->Free();

    // the navigation-bar book has no title entry
    auto *g = new TfrmGuideExt(nullptr);
    // Taken before the switch, because the test needs the caption to stay as it is, whatever it
    // says.
    const QString designed = GetStrProp(g->FindComponent(QStringLiteral("TitleCaption")), QStringLiteral("Caption"));
    g->SetResources(1);
    EXPECT_EQ(GetStrProp(g->FindComponent(QStringLiteral("TitleCaption")), QStringLiteral("Caption")), designed);
    // This caption does change, which proves that language 1 was applied and that the title was
    // left out by itself.
    EXPECT_EQ(GetStrProp(g->FindComponent(QStringLiteral("dxLayoutControl1Item3")), QStringLiteral("Caption")),
              QStringLiteral("Фрагмент"));
    g->Free();
}

TEST_F(StdFormsTest, AFormWithoutTheNamedComponentsSkipsTheirSteps)
{
    auto *f = new TfrmGuide(nullptr);
    // Freeing a component removes it from its owner, so later lookups by name return null and each
    // step must cope with that.
    for (const char *name : {"GridList", "cxFieldsComboBox", "SearchGroupBox", "Search", "CheckOnTop", "ModalPanel"})
        if (TComponent *c = f->FindComponent(QString::fromLatin1(name)))
            c->Free();
    f->ShowSearchPanel(1);
    f->SetResources(0);
    EXPECT_EQ(f->GetSearchtext(), QString());
    f->GridListDblClick(nullptr);
    // Set directly, so the close test below doesn't depend on what the double click did without a
    // picker bar.
    f->SetModalResult(mrOk);
    EXPECT_TRUE(f->CloseQuery()); // no grid: OK needs no rows
    f->Free();
}
