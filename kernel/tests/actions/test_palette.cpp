// What the kernel package registers for the form designer: pages, classes without an
// icon, field classes, action categories, editors; a second run leaves one of each.
// And the palette classes the class library lacked, on their Qt peers.
#include "kernel/CommonEditActions.h"
#include "kernel/DBControls.h"
#include "kernel/FIBActions.h"
#include "kernel/KernelBindings.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/db/testing/TestDatabase.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/PaletteControls.h"
#include "platform/forms/PaletteDialogs.h"
#include "platform/vcl/ClassRegistry.h"
#include <QAbstractItemView>
#include <QTableView>
#include <QTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vel {
namespace {

// Keeps the order of the list, so a joined result checks order and duplicates as well as presence.
QStringList Names(const QList<TClass> &classes)
{
    QStringList names;
    for (TClass c : classes)
        names << c->ClassName();
    return names;
}

class Palette : public ::testing::Test {
protected:
    void SetUp() override { InitKernelPackage(); }
    void TearDown() override { DoneKernelPackage(); }
};

// Pages stand in palette order and classes in page order, parted by single spaces, because the
// check compares joined strings. A page added here also changes the count of 5 used below.
const struct {
    const char *Page, *Classes;
} kPages[] = {
    {"Стандартные", "TMainMenu TPopupMenu TLabel TEdit TMemo TButton TCheckBox TRadioButton TListBox TComboBox TGroupBox "
                    "TRadioGroup TPanel TShape TBevel TImageList TRichEdit TScrollBox TActionList"},
    {"Система", "TAnimate TTimer TPaintBox TOleContainer"},
    {"Диалоги", "TOpenDialog TSaveDialog TOpenPictureDialog TSavePictureDialog TFontDialog TColorDialog TPrintDialog "
                "TPrinterSetupDialog TFindDialog TReplaceDialog"},
    {"Управление данными", "TDataSource TDBGrid TDBCtrlGrid"},
    {"Beep", "TbtBeeper"},
};

// Runs before and after a repeated registration, so it holds exact lists and counts where a
// doubled entry would show.
void ExpectTheKernelsRegistrations()
{
    // Walks the palette's pages, not the table's, so other pages are passed over, the real order
    // is kept, and a page registered twice is collected twice.
    QStringList pages;
    for (const QString &p : PalettePages())
        for (const auto &k : kPages)
            if (p == QString::fromUtf8(k.Page))
                pages << p;
    // Guards the indexing below. A failed ASSERT leaves only this function; the test that called
    // it goes on.
    ASSERT_EQ(pages.size(), 5) << PalettePages().join(',').toStdString();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pages[i], QString::fromUtf8(kPages[i].Page));
        EXPECT_EQ(Names(PaletteComponents(pages[i])).join(' '), QString::fromLatin1(kPages[i].Classes)) << kPages[i].Page;
    }
    for (const char *name : {"TMenuItem", "TCustomAction", "TField", "TCommonEditAction", "TCommonEditRedo"})
        EXPECT_TRUE(Names(NoIconClasses()).contains(QString::fromLatin1(name))) << name;
    // The exact count catches a field class registered twice, and the check of the last one
    // catches anything added behind it.
    EXPECT_EQ(DesignFieldClasses().size(), 29);
    EXPECT_EQ(DesignFieldClasses().last()->ClassName(), "TFIBMemoField");
    EXPECT_EQ(Names(ActionClasses("DataSet")).join(' '),
              "TDataSetCancel TDataSetDelete TDataSetEdit TDataSetFirst TDataSetInsert TDataSetLast TDataSetNext "
              "TDataSetPost TDataSetPrior TDataSetRefresh");
    // The two categories differ here: "DataSet" has a resource class, while "FIBDataset" below has
    // none and gives null.
    EXPECT_EQ(ActionResourceClass("DataSet"), TDataSet::StaticClass());
    EXPECT_EQ(Names(ActionClasses("FIBDataset")).join(' '),
              "TFIBMasterDetailApply TFIBMasterDetailCancel TFIBMasterDetailPrint TFIBMasterDetailSubDetailApply "
              "TFIBMasterDetailSubDetailCancel TFIBMasterDetailSubDetailPrint TFIBDataSetPost TFIBDataSetCancel "
              "TFIBDataSetDelete TFIBDataSetAppend TFIBDataSetEdit TFIBDataSetAddRoot TFIBDataSetAddSubRoot");
    EXPECT_EQ(ActionResourceClass("FIBDataset"), nullptr);
    EXPECT_EQ(Names(ActionClasses("Common Edit Actions")).join(' '),
              "TCommonEditCopy TCommonEditCut TCommonEditPaste TCommonEditSelectAll TCommonEditDelete TCommonEditUndo "
              "TCommonEditRedo");
    // Streams name the actions and the tab sheet.
    for (const char *name : {"TAction", "TTabSheet", "TFIBDataSetPost", "TDataSetRefresh", "TFIBMemoField"})
        EXPECT_NE(GetClass(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(Palette, PagesClassesFieldsAndCategoriesInOrderAndOnceOnASecondRun)
{
    ExpectTheKernelsRegistrations();
    Vcldbreg::InstantRegister();  // the registration list runs it again
    // A nested pair on top of the one in SetUp. Its Done must not take away what the first Init
    // registered, which the second check confirms.
    InitKernelPackage();
    DoneKernelPackage();
    ExpectTheKernelsRegistrations();
}

TEST_F(Palette, ComponentAndPropertyEditors)
{
    // The form owns the components created on it, so they are not deleted one by one.
    TForm form(nullptr);
    auto *bar = new TToolBar(&form);
    std::unique_ptr<TComponentEditor> editor = CreateComponentEditor(bar);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->Verbs(), QStringList({"Новая &кнопка", "Новый &разделитель"}));
    // Verbs are run by their index in the list above: button, separator, button.
    editor->ExecuteVerb(0);
    editor->ExecuteVerb(1);
    editor->ExecuteVerb(0);
    ASSERT_EQ(bar->ButtonCount(), 3);
    TToolButton *first = bar->Buttons(0), *separator = bar->Buttons(1), *third = bar->Buttons(2);
    EXPECT_EQ(first->Owner(), &form);
    EXPECT_EQ(separator->Style(), tbsSeparator);
    EXPECT_EQ(separator->Width(), 8);
    // Each new button starts one pixel past the right edge of the one before it. The third
    // therefore stands 8 + 1 to the right of the separator's left edge.
    EXPECT_EQ(separator->Left(), first->Left() + first->Width() + 1);
    EXPECT_EQ(third->Left(), separator->Left() + 8 + 1);
    // A set drops equal names, so a size of 3 means all three differ.
    EXPECT_EQ(QSet<QString>({first->Name(), separator->Name(), third->Name()}).size(), 3);
    EXPECT_TRUE(first->Name().startsWith("ToolButton"));

    auto *animate = new TAnimate(&form);
    editor = CreateComponentEditor(animate);
    EXPECT_EQ(editor->Verbs(), QStringList({"&Следующий кадр", "&Предыдущий кадр"}));
    // Two steps forward and one back: from frame 1 that is 2, 3, 2.
    editor->ExecuteVerb(0);
    editor->ExecuteVerb(0);
    editor->ExecuteVerb(1);
    EXPECT_EQ(animate->StartFrame(), 2);
    EXPECT_EQ(CreateComponentEditor(new TOleContainer(&form))->Verbs(), QStringList({"Вставить объект..."}));

    // The editor is chosen by component and property name. The media player's FileName below gets
    // a dialog editor as well.
    std::unique_ptr<TPropertyEditor> file = CreatePropertyEditor(animate, "FileName");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetAttributes(), paDialog);
    auto *player = new TMediaPlayer(&form);
    EXPECT_EQ(CreatePropertyEditor(player, "FileName")->GetAttributes(), paDialog);
}

TEST_F(Palette, TheGridShowsItsDataSetAndTheColumnsEditorAddsTheFields)
{
    // The Palette fixture does not prepare the embedded server, so it is done here before the
    // database is created.
    dbtest::PrepareEmbeddedFirebird();
    // Declared before the form, so the form and its grid are destroyed first, while the data
    // source they use still exists.
    dbtest::TTestDatabase t;
    t.Execute({"CREATE TABLE GOODS (IDKEY INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(40))",
               "INSERT INTO GOODS VALUES (1, 'Main')", "INSERT INTO GOODS VALUES (2, 'Spare')"});
    // The order is fixed because a row is checked by its index below.
    TpFIBDataSet *ds = t.DataSet(QStringLiteral("SELECT IDKEY, TEXT FROM GOODS ORDER BY IDKEY"));
    ds->Open();
    auto *source = new TDataSource(&t.Owner);
    source->SetDataSet(ds);

    TForm form(nullptr);
    auto *grid = new TDBGrid(&form);
    grid->SetParent(&form);
    grid->SetDataSource(source);
    // The rows are there before the form is shown and before any column is defined.
    EXPECT_EQ(grid->View()->ItemCount(), 2);
    // The columns editor: its "all fields" command, then OK.
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *editor) {
        // Captions are compared without the accelerator mark. text() returns a copy, so removing
        // the mark leaves the button as it was.
        for (QPushButton *b : editor->findChildren<QPushButton *>())
            if (b->text().remove(u'&') == QStringLiteral("Все поля"))
                b->click();
    });
    // Opens the editor, so the answer has to be queued before this call.
    CreateComponentEditor(grid)->ExecuteVerb(0);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    // With IDKEY hidden, the only item left in the view is TEXT under its new caption.
    grid->Columns()->Items(0)->SetVisible(false);
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Name"));
    EXPECT_EQ(grid->View()->VisibleItemsInOrder().size(), 1);
    EXPECT_EQ(grid->View()->VisibleItemsInOrder().first()->Caption(), "Name");
    form.Show();
    auto *table = grid->View()->TableSite();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->rowCount(), 2);
    // Both indexes count from 0: the second row and the TEXT column. The hidden IDKEY still takes
    // index 0.
    EXPECT_EQ(grid->View()->DataController()->DisplayTexts(1, 1), "Spare");
}

TEST_F(Palette, ShapesPaintBoxesRichTextAndRadioGroupsOnTheirPeers)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 300);
    auto *shape = new TShape(&form);
    shape->SetParent(&form);
    shape->SetShape(stCircle);
    shape->Brush()->SetColor(clRed);
    auto *box = new TPaintBox(&form);
    box->SetParent(&form);
    box->SetBounds(100, 0, 50, 50);
    // Checked only for being above zero, since the toolkit decides how often it repaints.
    int painted = 0;
    box->OnPaint = TNotifyEvent::FromFunction([&](TObject *Sender) {
        TCanvas *c = static_cast<TPaintBox *>(Sender)->Canvas();
        c->Brush()->SetColor(clBlue);
        c->FillRect(0, 0, 50, 50);
        ++painted;
    });
    auto *rich = new TRichEdit(&form);
    rich->SetParent(&form);
    rich->SetTop(120);
    // The markup is read as formatting: the tags are missing from the plain text and come back as
    // a font weight in the HTML.
    rich->Lines()->SetText(QStringLiteral("<b>bold</b> text"));
    auto *group = new TRadioGroup(&form);
    group->SetParent(&form);
    group->SetTop(200);
    group->Items()->SetText(QStringLiteral("One\nTwo"));
    group->SetItemIndex(1);
    form.Show();

    QImage image = form.Peer()->grab().toImage();
    // The shape keeps its default place and size, so this point has to lie inside the circle. The
    // next one is the middle of the paint box: 100 + 25 across and 25 down.
    EXPECT_EQ(QColor(image.pixel(32, 32)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(125, 25)), QColor(Qt::blue));
    EXPECT_GT(painted, 0);
    // The cast is unchecked and relies on the peer of a rich edit being a QTextEdit.
    auto *edit = static_cast<QTextEdit *>(rich->Peer());
    EXPECT_EQ(edit->toPlainText(), "bold text");
    EXPECT_TRUE(edit->toHtml().contains("font-weight"));
    // There are only two items, so an index of 5 selects nothing and is not cut down to the last
    // item.
    group->SetItemIndex(5);
    EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(Palette, DialogComponentsAskTheDialogService)
{
    TDialogService &dialogs = TDialogService::Instance();
    // The service is shared by the whole process, and an answer left over from another test would
    // be taken by the first dialog here.
    dialogs.ClearAnswers();
    TForm form(nullptr);
    auto *find = new TFindDialog(&form);
    QString found;
    // Execute raises OnFind on OK, and the search text can already be read inside the handler.
    find->OnFind = TNotifyEvent::FromFunction([&](TObject *) { found = find->FindText(); });
    dialogs.QueueAnswer(mrOk, QStringLiteral("needle"));
    EXPECT_TRUE(find->Execute());
    EXPECT_EQ(found, "needle");
    auto *color = new TColorDialog(&form);
    // The queued text is read as a colour name.
    dialogs.QueueAnswer(mrOk, QStringLiteral("clRed"));
    EXPECT_TRUE(color->Execute());
    EXPECT_EQ(color->Color(), clRed);
    // A cancelled dialog returns false and keeps the colour chosen before.
    dialogs.QueueAnswer(mrCancel);
    EXPECT_FALSE(color->Execute());
    EXPECT_EQ(color->Color(), clRed);
    auto *print = new TPrintDialog(&form);
    dialogs.QueueAnswer(mrOk, QStringLiteral("0"));
    EXPECT_FALSE(print->Execute());  // no copies is no print
    // The refused 0 is not stored.
    EXPECT_EQ(print->Copies(), 1);
}

} // namespace
} // namespace vel
