// A reference-book form from its stream, run headless: the grid and the tree follow their
// data sets, and sorting, filtering, editing and deleting through the grid reach the database.
#include "GridFormFixture.h"
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxPC.h"
#include "platform/cx/CxPropertiesStore.h"
#include "platform/cx/DxPrinting.h"
#include "platform/cx/CxTexts.h"
#include "platform/rtl/UserLanguage.h"
#include "platform/cx/CxTreeList.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTreeWidget>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::cxtest;
using vel::dbtest::ReadOne;

namespace {

// Loads a reference-book form over a freshly filled database for each fixture test and checks that
// changes pass between the data set, the data controller and the Qt table or tree on top. Edits
// enter through the controller or, once the form is shown, through the Qt widgets, and ReadOne
// confirms what reached the database. Records count from 0 in the view and from 1 in RecNo; in the
// unsorted, unfiltered list record n starts with key n + 1. Find reports a missing component but
// still returns null. The last tests need no form: they cover built-in texts and a tree filled
// from files.
template <typename T> T *Find(TComponent *form, const char *name)
{
    auto *c = dynamic_cast<T *>(form->FindComponent(QString::fromLatin1(name)));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The embedded server is prepared once for the suite, while the database and the form are new for
// each test, so edits and deletions in one test do not reach the next.
class GridForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dbtest::PrepareEmbeddedFirebird(); }
    // The order matters: the classes must be known before the form is read, and the goods must
    // exist before the form's data sets look for them. The stream carries the name of this test's
    // database, so it is made anew each time.
    void SetUp() override
    {
        RegisterAll();
        CreateGoods(T, 1000);
        Stream = FormStream(T.Name());
        Form = new TForm(nullptr);
        BytesToComponent(Stream, Form);
        Grid = Find<TcxGrid>(Form, "cxGrid1");
        View = Find<TcxGridDBBandedTableView>(Form, "GridList");
        List = Find<TpFIBDataSet>(Form, "ListDataSet");
    }
    // Also runs after a failed ASSERT. The form goes first and takes its database components with
    // it; the test database is destroyed later, with the fixture object.
    void TearDown() override { Form->Free(); }

    dbtest::TTestDatabase T{QStringLiteral("UTF8")};
    QByteArray Stream;
    TForm *Form = nullptr;
    // Grid, View and List are found inside Form and owned by it, so they are not freed separately.
    TcxGrid *Grid = nullptr;
    TcxGridDBBandedTableView *View = nullptr;
    TpFIBDataSet *List = nullptr;
};

TEST_F(GridForm, LoadsFromItsStreamAndWritesBackTheSameBytes)
{
    const QByteArray written = ComponentToBytes(Form);
    // The text comparison comes first because its failure can be read; the byte comparison after
    // it catches what the text form would not show.
    EXPECT_EQ(ObjectBinaryToText(written).toStdString(), ObjectBinaryToText(Stream).toStdString());
    EXPECT_EQ(written, Stream);

    ASSERT_EQ(Grid->ActiveView(), View);
    ASSERT_EQ(View->ColumnCount(), 3);
    EXPECT_EQ(View->Columns(1)->Caption(), QStringLiteral("Name"));
    // The column is stored with a field name and must end up bound to the data set's own field
    // object.
    EXPECT_EQ(View->Columns(1)->Field(), List->FieldByName(QStringLiteral("TEXT")));
    EXPECT_EQ(View->Bands()->Count(), 1);
    EXPECT_TRUE(View->OptionsSelection()->MultiSelect);
    EXPECT_EQ(View->DataSet(), List);
    EXPECT_EQ(Find<TcxSplitter>(Form, "cxSplitterBottom")->Align(), alBottom);
}

TEST_F(GridForm, FocusFollowsTheCursorBothWaysAndTheViewReadsOnlyAPageAtFirst)
{
    TcxGridDBDataController *dc = View->DataController();
    EXPECT_EQ(dc->RecordCount(), cxGridFetchPage);
    // The data set is read in pages too: filling the first page of the view must not pull in all
    // 1000 rows.
    EXPECT_LT(List->FetchedRowCount(), 1000);
    EXPECT_EQ(View->FocusedRecordIndex(), 0);

    std::vector<std::pair<int, int>> moves;
    View->OnFocusedRecordChanged = TcxGridFocusedRecordChangedEvent::FromFunction(
        [&](TObject *, qint32 prev, qint32 focused) { moves.push_back({prev, focused}); });
    // Index 5 is RecNo 6. MoveBy(3) then goes to RecNo 9, which is index 8. Each move must be
    // reported once, as {0, 5} and {5, 8}: a move passed on to the other side must not come back
    // as another event.
    View->SetFocusedRecordIndex(5);
    EXPECT_EQ(List->RecNo(), 6);
    List->MoveBy(3);
    EXPECT_EQ(View->FocusedRecordIndex(), 8);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 5}, {5, 8}}));

    // A cursor beyond the rows held brings them into the view.
    List->SetRecNo(600);
    EXPECT_EQ(View->FocusedRecordIndex(), 599);
    EXPECT_GE(dc->RecordCount(), 600);
    EXPECT_EQ(dc->DisplayTexts(599, 1), QStringLiteral("Item 000600"));
    // Only as much was read as record 600 needs; the remaining rows still wait.
    EXPECT_TRUE(dc->Model()->canFetchMore({}));

    // Closed, the view is empty; opened again, it starts from the first page.
    List->Close();
    EXPECT_EQ(dc->RecordCount(), 0);
    EXPECT_EQ(View->FocusedRecordIndex(), -1);
    List->Open();
    EXPECT_EQ(dc->RecordCount(), cxGridFetchPage);
    EXPECT_EQ(dc->DisplayTexts(0, 1), QStringLiteral("Item 000001"));
    // A data source freed leaves the view without rows.
    Find<TDataSource>(Form, "DSListDataSet")->Free();
    EXPECT_EQ(View->DataController()->DataSource(), nullptr);
    EXPECT_EQ(dc->RecordCount(), 0);
}

TEST_F(GridForm, SortingAndFilteringByColumnKeepTheFocusedRow)
{
    TcxGridDBDataController *dc = View->DataController();
    TcxCustomGridTableItem *name = View->GetColumnByFieldName(QStringLiteral("TEXT"));
    // The name in lower case has to find its column as well.
    TcxCustomGridTableItem *price = View->GetColumnByFieldName(QStringLiteral("price"));
    View->SetFocusedRecordIndex(9); // Item 000010
    View->SortByColumn(name, soDescending);
    // A sort by the view needs the complete set, so the first page grows to all 1000 rows.
    EXPECT_EQ(dc->RecordCount(), 1000);
    EXPECT_EQ(dc->DisplayTexts(0, 1), QStringLiteral("Item 001000"));
    // Focus stays with the row and not with its index: the row that was at 9 is now at 990.
    EXPECT_EQ(dc->DisplayTexts(View->FocusedRecordIndex(), 1), QStringLiteral("Item 000010"));
    EXPECT_EQ(name->SortIndex(), 0);

    // Price = MOD(I * 7, 100) + 0.5: the rows with 99.5 are I = 57, 157, ...
    dc->Filter().AddItem(price, foGreaterEqual, Variant(99.0));
    dc->Filter().SetActive(true);
    EXPECT_EQ(dc->RecordCount(), 10);
    // For I = 57, 57 * 7 = 399, MOD 100 is 99, and 99.5 passes the filter. The descending sort
    // still holds, so 957 comes first and 57 is last, at index 9.
    EXPECT_EQ(dc->DisplayTexts(0, 1), QStringLiteral("Item 000957"));
    EXPECT_EQ(View->FocusedRecordIndex(), -1); // the focused row is filtered out
    EXPECT_EQ(dc->Filter().FilterText(), QStringLiteral("Price >= '99'"));
    View->SetFocusedRecordIndex(9);
    EXPECT_EQ(List->FieldByName(QStringLiteral("IDKEY"))->AsInteger(), 57);

    // The column's filter menu: the values it holds, one condition per choice.
    const QList<Variant> groups = dc->ColumnValues(View->Items(0)->Index(), 3);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(VarToStr(groups[0]), QStringLiteral("1"));
    // The choice replaces the column's earlier condition, so the count stays 1 and does not become
    // 2. The same ten rows pass, as each of them has exactly 99.5.
    dc->FilterByValue(price, Variant(99.5));
    EXPECT_EQ(dc->RecordCount(), 10);
    EXPECT_EQ(dc->Filter().Count(), 1);
    // Null removes the column's condition, and all rows come back; it does not look for empty
    // prices.
    dc->FilterByValue(price, Variant::Null());
    EXPECT_EQ(dc->RecordCount(), 1000);

    dc->Filter().Clear();
    View->SortByColumn(name, soNone);
    // With sort and filter gone the focus is still on key 57, chosen while the list was filtered.
    EXPECT_EQ(dc->DisplayTexts(View->FocusedRecordIndex(), 1), QStringLiteral("Item 000057"));
    EXPECT_TRUE(View->SortedItems().isEmpty());
}

TEST_F(GridForm, EditingPostingAndDeletingThroughTheGridChangeTheDatabase)
{
    TcxGridDBDataController *dc = View->DataController();
    TpFIBDatabase *db = Find<TpFIBDatabase>(Form, "BellDatabase");
    // Record 2 is the row with key 3. The text goes into the data set's edit and stays out of the
    // database until Post.
    dc->SetEditText(2, 1, QStringLiteral("Молоко"));
    EXPECT_TRUE(dc->IsEditing());
    EXPECT_EQ(dc->DisplayTexts(2, 1), QStringLiteral("Молоко")); // the row shows its edit
    dc->Post();
    EXPECT_EQ(ReadOne(db, QStringLiteral("SELECT TEXT FROM GOODS WHERE IDKEY = 3")), QStringLiteral("Молоко"));

    // A read-only column refuses, and nothing changes.
    EXPECT_THROW(dc->SetEditText(2, 0, QStringLiteral("77")), EDatabaseError);

    // Moving to another row posts an edit in progress.
    dc->SetEditValue(4, 2, Variant(12.25));
    View->SetFocusedRecordIndex(0);
    EXPECT_EQ(ReadOne(db, QStringLiteral("SELECT PRICE FROM GOODS WHERE IDKEY = 5")), QStringLiteral("12.25"));

    dc->ChangeRowSelection(1, true);
    dc->ChangeRowSelection(3, true);
    // The focused row counts as selected along with the two added. Records 0, 1 and 3 are the keys
    // 1, 2 and 4 looked for after the deletion.
    EXPECT_EQ(View->SelectedRecordCount(), 3); // 0 (focused), 1 and 3
    View->DeleteSelection();
    EXPECT_EQ(ReadOne(db, QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE IDKEY IN (1, 2, 4)")), QStringLiteral("0"));
    EXPECT_EQ(ReadOne(db, QStringLiteral("SELECT COUNT(*) FROM GOODS")), QStringLiteral("997"));
    // Key 3, renamed above, is the lowest one left and so moves up to record 0.
    EXPECT_EQ(dc->DisplayTexts(0, 1), QStringLiteral("Молоко"));

    dc->Append();
    // The appended row takes the last place and the focus before it is posted.
    EXPECT_EQ(View->FocusedRecordIndex(), dc->RecordCount() - 1);
    // The key is set on the field because the grid's first column refuses edits; 5000 is clear of
    // the keys 1 to 1000.
    List->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(5000);
    dc->SetEditText(View->FocusedRecordIndex(), 1, QStringLiteral("New"));
    dc->Post();
    EXPECT_EQ(ReadOne(db, QStringLiteral("SELECT TEXT FROM GOODS WHERE IDKEY = 5000")), QStringLiteral("New"));
}

TEST_F(GridForm, ThePeerEditsSortsSelectsAndScrollsThroughTheController)
{
    // The Qt table is part of the form's peer, so the form is shown before the table is used.
    Form->Show();
    QTableView *table = View->TableSite();
    ASSERT_NE(table, nullptr);
    QAbstractItemModel *model = table->model();
    EXPECT_EQ(model->rowCount(), cxGridFetchPage);
    EXPECT_EQ(table->currentIndex().row(), 0);

    // The in-place editor's text goes into the data set; moving to another row posts it.
    ASSERT_TRUE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable); // Code: Options.Editing = False
    // This is the call an item delegate makes when its editor closes. It only starts an edit: the
    // data set is left in dsEdit with nothing posted.
    ASSERT_TRUE(model->setData(model->index(1, 1), QStringLiteral("Сыр"), Qt::EditRole));
    EXPECT_EQ(List->State(), dsEdit);
    // The vertical header is the row indicator, and its pencil marks the row being edited.
    EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("\u270E"));
    // Row 3 is RecNo 4. Leaving row 1 posts its edit, which is why key 2 is read back from the
    // database next.
    table->setCurrentIndex(model->index(3, 1));
    EXPECT_EQ(List->RecNo(), 4);
    EXPECT_EQ(ReadOne(Find<TpFIBDatabase>(Form, "BellDatabase"), QStringLiteral("SELECT TEXT FROM GOODS WHERE IDKEY = 2")),
              QStringLiteral("Сыр"));

    // Esc drops an edit that was not posted.
    ASSERT_TRUE(model->setData(model->index(3, 1), QStringLiteral("Typo"), Qt::EditRole));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the event may live on the stack and the result can be checked
    // on the next line.
    QCoreApplication::sendEvent(table, &esc);
    EXPECT_EQ(List->State(), dsBrowse);
    EXPECT_EQ(model->data(model->index(3, 1)).toString(), QStringLiteral("Item 000004"));

    // The cursor moved by the program moves the table's current row.
    List->SetRecNo(10);
    EXPECT_EQ(table->currentIndex().row(), 9);

    // A header click sorts by its column, a second one the other way.
    emit table->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(View->Columns(1)->SortOrder(), soAscending);
    emit table->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(View->Columns(1)->SortOrder(), soDescending);
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), QStringLiteral("Сыр")); // Cyrillic after Latin
    // After the sort the focused row has another index, and the table's current row must have
    // moved with it.
    EXPECT_EQ(table->currentIndex().row(), View->FocusedRecordIndex());
    View->SortByColumn(View->Columns(1), soNone);

    // Rows selected in the table are the view's selection.
    table->selectionModel()->select(QItemSelection(model->index(4, 0), model->index(6, 2)),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(View->SelectedRecordCount(), 3);
    EXPECT_EQ(View->DataController()->SelectedRecordIndex(0), 4);

    // Options set through their properties (as scripts set them) show at once.
    QWidget *bands = View->Site()->findChild<QWidget *>(QStringLiteral("cxGridBandHeader"));
    ASSERT_NE(bands, nullptr);
    // isVisibleTo asks about the widget's own state relative to its parent, so the answer does not
    // depend on what is really on screen.
    EXPECT_FALSE(bands->isVisibleTo(View->Site()));
    // The dotted path leads through the options object to its property. Setting it has to refresh
    // the site, as nothing here asks for an update.
    cxSetPropertyText(View, QStringLiteral("OptionsView.BandHeaders"), QStringLiteral("True"));
    EXPECT_TRUE(bands->isVisibleTo(View->Site()));
    EXPECT_TRUE(table->verticalHeader()->isVisibleTo(table));
    cxSetPropertyText(View, QStringLiteral("OptionsView.Indicator"), QStringLiteral("False"));
    EXPECT_FALSE(table->verticalHeader()->isVisibleTo(table));

    // Scrolling to the end of what is held reads the next page.
    ASSERT_TRUE(model->canFetchMore({}));
    model->fetchMore({});
    EXPECT_EQ(model->rowCount(), 2 * cxGridFetchPage);
}

TEST_F(GridForm, TreeSearchPanelPagesAndSplittersWork)
{
    auto *tree = Find<TcxDBTreeList>(Form, "GroupsTreeList");
    auto *groups = Find<TpFIBDataSet>(Form, "GroupsDataSet");
    ASSERT_EQ(tree->TopCount(), 2); // Food (with Dairy) and Tools: 255 is the top
    EXPECT_EQ(tree->TopNodes(0)->Texts(0), QStringLiteral("Food"));
    ASSERT_EQ(tree->TopNodes(0)->Count(), 1);
    TcxTreeListNode *dairy = tree->TopNodes(0)->Items(0);
    EXPECT_EQ(dairy->Texts(0), QStringLiteral("Dairy"));
    // Focus goes both ways: a focused node moves the data set to its key, and the data set's First
    // moves the focus back to Food.
    tree->SetFocusedNode(dairy);
    EXPECT_EQ(groups->FieldByName(QStringLiteral("IDKEY"))->AsInteger(), 2);
    groups->First();
    EXPECT_EQ(tree->FocusedNode()->Texts(0), QStringLiteral("Food"));
    // With ImmediatePost a changed node text is posted at once; without it the edit would wait for
    // a Post that is not called here.
    tree->Options()->ImmediatePost = true;
    tree->SetNodeText(tree->TopNodes(1), 0, QStringLiteral("Hardware"));
    EXPECT_EQ(ReadOne(Find<TpFIBDatabase>(Form, "BellDatabase"), QStringLiteral("SELECT TEXT FROM GROUPS WHERE IDKEY = 3")),
              QStringLiteral("Hardware"));
    // The node is asked for again and not kept from before the edit, since posting may rebuild the
    // nodes.
    EXPECT_EQ(tree->TopNodes(1)->Texts(0), QStringLiteral("Hardware"));

    // The fields combo offers the grid's visible string columns, each with its field.
    auto *fields = Find<TcxComboBox>(Form, "cxFieldsComboBox");
    // A column may have no field, so that is tested before its class. Of the three columns only
    // Name holds a string, hence the single entry below.
    for (int i = 0; i < View->ColumnCount(); ++i)
        if (TField *f = View->Columns(i)->Field(); f && f->ClassName() == u"TFIBStringField" && View->Columns(i)->Visible())
            fields->Items()->AddObject(View->Columns(i)->Caption(), f);
    // SelectedObject follows ItemIndex, so an entry has to be selected before it is read.
    fields->SetItemIndex(0);
    EXPECT_EQ(fields->Items()->Count(), 1);
    EXPECT_EQ(fields->SelectedObject(), List->FieldByName(QStringLiteral("TEXT")));

    auto *search = Find<TcxButtonEdit>(Form, "cxSearchText");
    int pressed = 0;
    search->OnButtonClick = TcxEditButtonClickEvent::FromFunction([&](TObject *, qint32) { ++pressed; });
    Word enter = VK_RETURN;
    // Enter in the search box counts as a press of its button, and the returned true says the key
    // was used.
    EXPECT_TRUE(search->DoKeyDown(enter, {}));
    EXPECT_EQ(pressed, 1);

    auto *pages = Find<TcxPageControl>(Form, "cxPageControl1");
    pages->SetActivePageIndex(1);
    EXPECT_EQ(pages->ActivePage(), Find<TcxTabSheet>(Form, "cxTabSheet2"));

    auto *splitter = Find<TcxSplitter>(Form, "cxSplitterBottom");
    auto *bottom = Find<TPanel>(Form, "PanelBottom");
    // Closing the splitter hides the panel through its Visible property, so code that asks the
    // panel sees it as hidden too.
    splitter->CloseSplitter();
    EXPECT_FALSE(bottom->Visible());
    EXPECT_EQ(splitter->State(), ssClosed);
    splitter->OpenSplitter();
    EXPECT_TRUE(bottom->Visible());
}

TEST_F(GridForm, ThePrintedGridHasEveryRowOnLetterPages)
{
    auto *printer = new TdxComponentPrinter(Form);
    auto *link = new TdxGridReportLink(Form);
    link->SetComponentPrinter(printer);
    link->SetComponent(Grid);
    link->SetCaption(QStringLiteral("Goods"));
    // The page size is in thousandths of a millimetre: letter paper is 8.5 inches wide, 8.5 * 25.4
    // = 215.9 mm, so 215900.
    EXPECT_EQ(link->PrinterPage()->PageSize()->X, 215900);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.pdf"));
    // The export returns its page count, which is checked below against the page objects in the
    // file itself.
    const int pages = printer->ExportToPdf(file);
    EXPECT_GT(pages, 10); // 1000 rows do not fit on a few pages
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after "/Page" matters: without it the search would also count "/Type /Pages",
    // the node that holds the page tree.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
              pages);
    EXPECT_EQ(View->DataController()->RecordCount(), 1000); // printing read every row
    printer->Preview(true); // headless: laid out, nothing waits

    // A link without a grid says so.
    link->SetComponent(nullptr);
    EXPECT_THROW(printer->ExportToPdf(file), EListError);
}

TEST_F(GridForm, ThePropertiesStoreKeepsColumnWidthsAndVisibility)
{
    QTemporaryDir home;
    // Set before the store is first used, so settings kept under the user's configuration
    // directory go to the temporary one.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    struct Case {
        // The same round trip runs for both kinds of storage, each with its own form of name: a
        // key path for the registry, a file path for the ini file.
        TcxStorageType Type;
        QString Name;
    } cases[] = {{stRegistry, QStringLiteral("Software\\Velmora\\Goods")}, {stIniFile, home.filePath(QStringLiteral("goods.ini"))}};
    auto *name = View->GetColumnByFieldName(QStringLiteral("TEXT"));
    auto *store = new TcxPropertiesStore(Form);
    store->Components()->Add(name, {QStringLiteral("Width"), QStringLiteral("Visible")});
    // A dotted name reaches a property of a nested options object, as with OptionsView here.
    store->Components()->Add(View, {QStringLiteral("OptionsView.ColumnAutoWidth")});
    for (const Case &c : cases) {
        store->SetStorageType(c.Type);
        store->SetStorageName(c.Name);
        name->SetWidth(140);
        name->SetVisible(false);
        View->OptionsView()->ColumnAutoWidth = false;
        store->StoreTo();
        // Each value is changed after storing, so 140 coming back in place of 300 can only be from
        // the storage.
        name->SetWidth(300);
        name->SetVisible(true);
        View->OptionsView()->ColumnAutoWidth = true;
        store->RestoreFrom();
        EXPECT_EQ(name->Width(), 140) << c.Name.toStdString();
        EXPECT_FALSE(name->Visible());
        EXPECT_FALSE(View->OptionsView()->ColumnAutoWidth);
    }
    // Nothing stored yet under another name: the values stay as they are.
    store->SetStorageName(QStringLiteral("Software\\Velmora\\Other"));
    store->SetStorageType(stRegistry);
    // 90 is neither of the widths used above, so a value left from the earlier name would be
    // noticed.
    name->SetWidth(90);
    store->RestoreFrom();
    EXPECT_EQ(name->Width(), 90);
    // Adding an unknown property passes; the error comes when StoreTo tries to read its value.
    store->Components()->Add(name, {QStringLiteral("NoSuchProperty")});
    EXPECT_THROW(store->StoreTo(), EPropertyError);
    // The temporary directory goes away with this test, so the variable must not keep pointing at
    // it.
    qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(GridForm, TheTreesPeerRenamesAGroupAndFollowsTheCursor)
{
    auto *tree = Find<TcxDBTreeList>(Form, "GroupsTreeList");
    auto *groups = Find<TpFIBDataSet>(Form, "GroupsDataSet");
    tree->Options()->ImmediatePost = true;
    Form->Show();
    auto *widget = qobject_cast<QTreeWidget *>(tree->Peer());
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->topLevelItemCount(), 2);
    EXPECT_TRUE(widget->isHeaderHidden()); // Options.Headers = False
    QTreeWidgetItem *tools = widget->topLevelItem(1);
    // Making the item current moves the data set to its record, so the rename below applies to key
    // 3 and not to the first group.
    widget->setCurrentItem(tools);
    EXPECT_EQ(groups->FieldByName(QStringLiteral("IDKEY"))->AsInteger(), 3);
    tools->setText(0, QStringLiteral("Инструменты")); // what the in-place editor does
    // Lets work queued by the item's change finish before the database is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadOne(Find<TpFIBDatabase>(Form, "BellDatabase"), QStringLiteral("SELECT TEXT FROM GROUPS WHERE IDKEY = 3")),
              QStringLiteral("Инструменты"));
    // The other direction: the data set moves and the widget's current item has to follow.
    groups->First();
    ASSERT_NE(widget->currentItem(), nullptr);
    EXPECT_EQ(widget->currentItem()->text(0), QStringLiteral("Food"));
}

// A row appended under a group (as the subgroup command does) shows as a node under that
// group and is the one the in-place editor names: the group it was added from keeps its name
// (the editor opened on it, so the new row was posted nameless and the group renamed).
TEST_F(GridForm, ARowBeingInsertedIsTheNodeTheEditorNames)
{
    auto *tree = Find<TcxDBTreeList>(Form, "GroupsTreeList");
    auto *groups = Find<TpFIBDataSet>(Form, "GroupsDataSet");
    // Posting the new row runs this statement, with each parameter filled from the field of the
    // same name.
    groups->InsertSQL()->SetText(
        QStringLiteral("INSERT INTO GROUPS (IDKEY, IDPARENT, TEXT) VALUES (:IDKEY, :IDPARENT, :TEXT)"));
    tree->Options()->ImmediatePost = true;
    Form->Show();
    auto *widget = qobject_cast<QTreeWidget *>(tree->Peer());
    ASSERT_NE(widget, nullptr);
    // The cursor stands on Food when the row is appended, the situation in which the wrong node
    // could be named.
    ASSERT_TRUE(groups->Locate(QStringLiteral("IDKEY"), Variant(1)));
    groups->Append();
    groups->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(10);
    groups->FieldByName(QStringLiteral("IDPARENT"))->SetAsInteger(1);
    // The row is not posted yet. The tree takes up its key and parent once pending events run, so
    // this comes before any look at the items.
    QCoreApplication::processEvents();
    QTreeWidgetItem *food = widget->topLevelItem(0);
    ASSERT_EQ(food->text(0), QStringLiteral("Food"));
    // Dairy and the new row make two.
    ASSERT_EQ(food->childCount(), 2) << "the new row is not shown under its group";
    QTreeWidgetItem *current = widget->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->parent(), food);
    // An empty name shows that the current item is the new row and not the group it was added
    // under.
    EXPECT_EQ(current->text(0), QString());
    current->setText(0, QStringLiteral("Bread")); // what the in-place editor does
    QCoreApplication::processEvents();
    EXPECT_EQ(
        ReadOne(Find<TpFIBDatabase>(Form, "BellDatabase"), QStringLiteral("SELECT TEXT FROM GROUPS WHERE IDKEY = 1")),
        QStringLiteral("Food"));
    // Parent and name are joined into one text, so a single read proves that the row was named and
    // kept its place under group 1.
    EXPECT_EQ(ReadOne(Find<TpFIBDatabase>(Form, "BellDatabase"),
                      QStringLiteral("SELECT IDPARENT || ' ' || TEXT FROM GROUPS WHERE IDKEY = 10")),
              QStringLiteral("1 Bread"));
    // The item is fetched again: posting can make the tree read its rows anew, and the old pointer
    // may no longer be valid.
    food = widget->topLevelItem(0);
    ASSERT_EQ(food->childCount(), 2);
    QStringList children{food->child(0)->text(0), food->child(1)->text(0)};
    // Sorted because the order of the two children is not what is tested.
    children.sort();
    EXPECT_EQ(children, (QStringList{QStringLiteral("Bread"), QStringLiteral("Dairy")}));

    // A root row (its parent its own key, as the group command gives it) stands at the top.
    groups->Append();
    groups->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(11);
    // Key and parent are both 11. Such a row has to be taken as a root: looked up as its own child
    // it would find no place in the tree.
    groups->FieldByName(QStringLiteral("IDPARENT"))->SetAsInteger(11);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->topLevelItemCount(), 3);
    ASSERT_NE(widget->currentItem(), nullptr);
    EXPECT_EQ(widget->currentItem()->parent(), nullptr);
    EXPECT_TRUE(widget->topLevelItem(0)->isExpanded()) << "the open group closed as the rows were read again";
    // The row was never posted, so cancelling must take away its node with nothing to delete in
    // the database.
    groups->Cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->topLevelItemCount(), 2) << "a cancelled row stays in the tree";
}

TEST(CxTexts, BuiltInTextsFollowTheUserLanguage)
{
    struct Case {
        TcxLanguage Language;
        const char16_t *NoData;
    } cases[] = {{TcxLanguage::Russian, u"<Нет данных для отображения>"},
                 {TcxLanguage::Ukrainian, u"<Немає даних для відображення>"},
                 {TcxLanguage::English, u"<No data to display>"}};
    for (const Case &c : cases) {
        cxSetUserLanguage(c.Language);
        EXPECT_EQ(cxGetResourceString(QStringLiteral("scxGridNoDataInfoText")), QString::fromUtf16(c.NoData));
    }
    // An unknown name gives an empty text, not an error.
    EXPECT_EQ(cxGetResourceString(QStringLiteral("noSuchText")), QString());
    // The chosen language has to be dropped first, or it would hide the effect of the LANGUAGE
    // variable in the cases below.
    cxRestoreUserLanguage();
    // Unchosen, the system's language where it is one of the interface's, else Russian: an
    // English or C system shows no English among the Russian texts.
    const QByteArray kept = qgetenv("LANGUAGE");
    for (const auto &[language, noData] : {std::pair{"en_US", u"<Нет данных для отображения>"},
                                           std::pair{"C", u"<Нет данных для отображения>"},
                                           std::pair{"uk_UA", u"<Немає даних для відображення>"}}) {
        // The variable is changed between lookups with no other call, so the language must be
        // worked out anew at each lookup and not kept from the first.
        qputenv("LANGUAGE", language);
        EXPECT_EQ(cxGetResourceString(QStringLiteral("scxGridNoDataInfoText")), QString::fromUtf16(noData)) << language;
    }
    // A language chosen in the settings wins over the locale, as for every other text.
    qputenv("LANGUAGE", "ru_RU");
    // The expected texts show the codes: 0x0409 is English and 0x0422 Ukrainian. The locale is
    // Russian here, so neither text could come from it, and English is available when chosen
    // although an English locale does not select it.
    for (const auto &[chosen, noData] :
         {std::pair{0x0409, u"<No data to display>"}, std::pair{0x0422, u"<Немає даних для відображення>"}}) {
        SetChosenLanguage(quint16(chosen));
        EXPECT_EQ(cxGetResourceString(QStringLiteral("scxGridNoDataInfoText")), QString::fromUtf16(noData)) << chosen;
    }
    // Zero means no choice, which brings back the locale rule.
    SetChosenLanguage(0);
    qputenv("LANGUAGE", kept);
}

TEST(CxFillTreeViewByFiles, FillsNamesTypesSizesAndPathsOfMatchingFiles)
{
    QTemporaryDir dir;
    // Creates Sales and the empty Old inside it in one call.
    QDir(dir.path()).mkpath(QStringLiteral("Sales/Old"));
    // The ASSERT returns from this lambda only: a file that cannot be opened is reported, and the
    // test goes on.
    auto write = [&](const QString &name, int size) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    };
    write(QStringLiteral("Sales/Month.fr3"), 3000);
    write(QStringLiteral("Sales/Month.txt"), 10);
    // The extension is in capitals and still has to match "fr3", so the top level holds two nodes:
    // this file and Sales.
    write(QStringLiteral("Top.FR3"), 10);
    TComponent owner(nullptr);
    auto *tree = new TcxTreeList(&owner);
    tree->SetColumnCount(4);
    // The four numbers are the columns that receive name, type, size and path, in that order.
    cxFillTreeViewByFiles(tree, dir.path(), QStringLiteral("fr3"), 0, 1, 2, 3);
    ASSERT_EQ(tree->TopCount(), 2);
    // Neither here nor below is an order of nodes assumed, so each is picked by its name.
    TcxTreeListNode *sales = tree->TopNodes(0)->Texts(0) == u"Sales" ? tree->TopNodes(0) : tree->TopNodes(1);
    EXPECT_EQ(sales->Texts(1), QStringLiteral("Folder"));
    EXPECT_TRUE(sales->HasChildren());
    ASSERT_EQ(sales->Count(), 2); // Old (empty folder) and Month.fr3; the .txt is left out
    TcxTreeListNode *month = sales->Items(0)->Texts(0) == u"Month.fr3" ? sales->Items(0) : sales->Items(1);
    EXPECT_EQ(month->Texts(1), QStringLiteral("File"));
    // Whole kilobytes, rounded down: 3000 / 1024 is about 2.9 and shows as 2KB.
    EXPECT_EQ(month->Texts(2), QStringLiteral("2KB"));
    // The path column holds the full path, so a file can be opened from its node without putting
    // the folders' names together.
    EXPECT_EQ(month->Texts(3), dir.filePath(QStringLiteral("Sales/Month.fr3")));
    EXPECT_NE(tree->FocusedNode(), nullptr);
}

} // namespace
