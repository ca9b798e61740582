// Each form comes from its designed layout, as the item classes of the project model make it,
// and a project's copy stores only what it changed.
#include "StdFormsFixture.h"
#include "platform/cx/CxSchedulerDialogs.h"
#include "platform/cx/CxGrid.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "project/model/ItemFactory.h"
#include "project/model/KRItems.h"
#include "project/model/ItemTypes.h"

using namespace vel;
using namespace vel::stdformstest;

namespace {

// One form class with the components its layout must contain. Class is a pointer to the
// StaticClass function, not its result, so filling this table during static initialisation calls
// nothing; the class reference is fetched when the test runs.
struct TLayoutCase {
    TClass (*Class)();
    // Names separated by single spaces. Long lists are built from adjacent string literals, so
    // each continued piece has to end in a space: without it "B_ok " and "b_cancel" would fuse
    // into one name that FindComponent cannot find.
    const char *Components;
};

const TLayoutCase Layouts[] = {
    {&TfrmGuide::StaticClass, "ListDataSet DSListDataSet SearchDataSet cxGrid1 GridList ModalPanel ModalPanelRight B_ok "
                              "b_cancel CheckOnTop SearchGroupBox SearchFieldsLabel cxFieldsComboBox SearchtextLabel "
                              "cxSearchText TitlePanel TitleImage TitleCaption ActionList1 Addlist EditList DeleteList "
                              "Search Print Importxls Exportxls HelpOnHelp dxComponentPrinter1 "
                              "dxComponentPrinter1Link1 cxPropertiesStore DataSetsContainer pFIBTransaction1 "
                              "pFIBTransaction2"},
    {&Tfrmtreeguide::StaticClass, "GroupsDataSet DSGroupsDataSet GroupsTreeList ListDataSet Searchdataset "
                                  "DSSearchdataset PanelLeft cxSplitter1 PanelRight cxPageControl1 PanelBottom "
                                  "dxOutlookDetails PagesDetails cxSplitterBottom ViewStyleCombo AddRoot AddSub "
                                  "EditNode DeleteNode AddList GroupPopupMenu ListPopupMenu"},
    {&TfrmTreeGuidsim::StaticClass, "GroupsDataSet DSGroupsDataSet SearchDataSet GroupsTreeList cxPageControl1 "
                                    "SearchGroupBox cxGrid1 GridList AddRoot AddSub EditNode DeleteNode Addlist Search"},
    {&TfrmGuideExt::StaticClass, "Panelleft TitlePanel dxNavBarForm ComboBoxView cxFieldsComboBox cxSearchText "
                                 "cxSplitterView GroupsTreeList PopupMenuGroups cxSplitterLeft PanelBottom "
                                 "dxOutlookDetails PagesDetails cxSplitterBottom PanelTop cxPageControl cxGrid1 "
                                 "SearchPanel SearchCloseC SearchCloseB Searchdataset DSSearchdataset cxPropertiesStore"},
    {&TfrmPeriodList::StaticClass, "dxLayoutControl1Group3 ComboPeriodFast ComboPeriod GroupsDataSet ListDataSet "
                                   "Searchdataset DSSearchdataset AddRoot AddSub EditNode DeleteNode AddList Print cxPropertiesStore"},
    {&TfrmInvoice::StaticClass, "DocTitle DSDocTitle DocInside DSDocInside InvoiceContainer pFIBTransaction1 "
                                "pFIBTransaction2 PanelTop InvoicePages cxTabSheet1 TitleLayoutControl cxTabSheet2 "
                                "cxSplitter2 InvoiceCaption TitleCaption TitleImage cxGrid1 GridInside "
                                "PagesWithDetails cxSplitter1 DocStatus dxBarManager1 DocAppend DocEdit DocDelete "
                                "DocSave DocCancel DocPrint DocSaveByEdited DocCancelByEdited DocPrintByEdited DcoClose "
                                "DocWizard ImportXLS Exportxls"},
    {&TcxVelSchedulerEventEditorForm::StaticClass, "pnlCaption teSubject teLocation icbLabel pnlInformation "
                                                   "btnFindAvailable pnlTime deStart teStart cbAllDayEvent deEnd teEnd "
                                                   "pnlRecurrenceInfo lbRecurrencePattern pnlReminder cbReminder "
                                                   "cbReminderMinutesBeforeStart icbShowTimeAs pnlResource cbResources "
                                                   "meMessage btnOk btnCancel btnDelete pnlRecurrence btnRecurrence"},
};

} // namespace

// Builds each form through its class reference, the way a caller that knows only the TClass would.
// The checks are EXPECT, not ASSERT, so one missing component neither hides the others nor skips
// the Free at the end of the pass.
TEST_F(StdFormsTest, EachFormComesFromItsLayoutWithTheNamedComponents)
{
    for (const TLayoutCase &c : Layouts) {
        TClass cls = c.Class();
        TComponent *form = cls->CreateComponent(nullptr);
        // Every case runs through the same lines, so the trace is what tells which form a failure
        // belongs to.
        SCOPED_TRACE(cls->ClassName().toStdString());
        for (const QString &name : QString::fromLatin1(c.Components).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_NE(form->FindComponent(name), nullptr) << name.toStdString();
        // the picker bar and the search panel start hidden
        if (auto *modal = dynamic_cast<TControl *>(form->FindComponent(QStringLiteral("ModalPanel")))) {
            // Reached only for a layout that has a ModalPanel. FindComponent gives null for the
            // others, dynamic_cast of null is null, and the check is skipped without failing.
            EXPECT_FALSE(modal->Visible());
        }
        // the document's status lists its states with a value each
        if (TComponent *status = form->FindComponent(QStringLiteral("DocStatus"))) {
            EXPECT_NE(dynamic_cast<TcxImageComboBox *>(status), nullptr);
        }
        // The form was created with a null owner, so nothing else destroys it.
        form->Free();
    }
}

TEST_F(StdFormsTest, TheFormsDeriveFromTheProjectFormBase)
{
    // The second member is the immediate parent. TfrmPeriodList is the one entry that reaches
    // TKRForm through another form, TfrmGuideExt, so it pins down both links of that chain.
    const std::pair<TClass, const char *> parents[] = {
        {TfrmGuide::StaticClass(), "TKRForm"},           {Tfrmtreeguide::StaticClass(), "TKRForm"},
        {TfrmTreeGuidsim::StaticClass(), "TKRForm"},     {TfrmGuideExt::StaticClass(), "TKRForm"},
        {TfrmPeriodList::StaticClass(), "TfrmGuideExt"}, {TfrmInvoice::StaticClass(), "TKRForm"},
    };
    for (const auto &[cls, parent] : parents) {
        SCOPED_TRACE(cls->ClassName().toStdString());
        // An ASSERT because the next line dereferences ClassParent.
        ASSERT_NE(cls->ClassParent(), nullptr);
        EXPECT_EQ(cls->ClassParent()->ClassName(), QLatin1String(parent));
        // InheritsFrom looks through the whole chain, so it also holds for TfrmPeriodList, whose
        // direct parent is not TKRForm.
        EXPECT_TRUE(cls->InheritsFrom(TKRForm::StaticClass()));
    }
}

TEST_F(StdFormsTest, TheLayoutsAreComponentStreams)
{
    // TPF0 is the signature that opens a binary VCL component stream. A layout kept as text would
    // fail here even if it described the same form.
    for (const char *name : {"TfrmGuide", "Tfrmtreeguide", "TfrmTreeGuidsim", "TfrmGuideExt", "TfrmPeriodList",
                             "TfrmInvoice", "TcxVelSchedulerEventEditorForm"})
        EXPECT_TRUE(stdforms::TemplateStream(QString::fromLatin1(name)).startsWith("TPF0")) << name;
    // An unknown class name has to throw. Returning an empty stream would let a form come up
    // without its components and hide the mistake.
    EXPECT_THROW(stdforms::TemplateStream(QStringLiteral("TfrmNone")), Exception);
}

TEST_F(StdFormsTest, TheItemClassesMakeTheStandardForms)
{
    // Which item id makes which form. Two names cross over: ITEMID_GUIDEEXT makes TfrmGuide, while
    // ITEMID_GUIDE makes TfrmGuideExt. Matching the pairs up by name would make items open the
    // wrong form.
    const std::pair<TGUID, TClass> classes[] = {
        {ITEMID_GUIDEEXT, TfrmGuide::StaticClass()},          {ITEMID_TREEGUIDE, Tfrmtreeguide::StaticClass()},
        {ITEMID_TREEGUIDESIM, TfrmTreeGuidsim::StaticClass()}, {ITEMID_GUIDE, TfrmGuideExt::StaticClass()},
        {ITEMID_PAPERLIST, TfrmPeriodList::StaticClass()},    {ITEMID_INVOICE, TfrmInvoice::StaticClass()},
        {ITEMID_DLGEVENT, TcxVelSchedulerEventEditorForm::StaticClass()},
    };
    for (const auto &[id, cls] : classes) {
        TItemFactory *factory = ProjectItemManager->GetItemFactory(id);
        // Stops the test on an unregistered id, since the factory is dereferenced next.
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->ComponentClass, cls);
    }
}

// Follows a form through a save and a reopen: change one instance, write it against an untouched
// one, then read the result over a third. The three must stay separate, because each constructor
// supplies the layout that the differences leave out.
TEST_F(StdFormsTest, ADesignedCopyStoresOnlyItsDifferencesAndReadsBackOverTheLayout)
{
    auto *designed = new TfrmGuide(nullptr);
    auto *grid = dynamic_cast<TcxGridDBBandedTableView *>(designed->FindComponent(QStringLiteral("GridList")));
    ASSERT_NE(grid, nullptr);
    // The new column is the only change made to the form, so it is what the differences have to
    // carry.
    TcxCustomGridTableItem *column = grid->CreateColumn();
    column->SetName(QStringLiteral("GridListTEXT"));
    column->DataBinding()->SetFieldName(QStringLiteral("TEXT"));
    column->SetCaption(QStringLiteral("Name"));
    // The baseline for the comparison. It must stay unmodified: a column added here as well would
    // no longer count as a difference.
    auto *ancestor = new TfrmGuide(nullptr);
    const QByteArray whole = ComponentToBytes(designed);
    const QByteArray differences = ComponentToBytes(designed, ancestor);
    // The differences must take less than half the size of the full stream: against 10000 bytes,
    // 4999 passes and 5000 fails. On failure the stream is printed as text, which shows what was
    // stored needlessly.
    EXPECT_LT(differences.size() * 2, whole.size()) << ObjectBinaryToText(differences).toStdString();

    auto *reopened = new TfrmGuide(nullptr);
    // The target already holds its own layout from the constructor, so reading has to find the
    // existing GridList and add to it.
    BytesToComponent(differences, reopened);
    auto *view = dynamic_cast<TcxCustomGridTableView *>(reopened->FindComponent(QStringLiteral("GridList")));
    ASSERT_NE(view, nullptr);
    // Exactly one column means that the stored column arrived once and that the layout brings none
    // of its own. As an ASSERT it also protects Columns(0) below.
    ASSERT_EQ(view->ColumnCount(), 1);
    EXPECT_EQ(view->Columns(0)->Caption(), QStringLiteral("Name"));
    // This panel was never changed, so its presence shows that the layout survives reading the
    // differences over it.
    EXPECT_NE(reopened->FindComponent(QStringLiteral("ModalPanel")), nullptr);
    for (TComponent *c : {static_cast<TComponent *>(designed), static_cast<TComponent *>(ancestor),
                          static_cast<TComponent *>(reopened)})
        c->Free();
}
