// TfrmTreeGuidsim: the tree-only reference book's pages, search and picking.
#include "stdforms/UfrmTreeGuidsim.h"
#include "platform/cx/CxPC.h"
#include "platform/cx/CxTreeList.h"
#include "platform/db/DataSource.h"
#include "platform/forms/ActnList.h"
#include "stdforms/GroupTree.h"
#include "stdforms/UfrmGuide.h"

namespace vel {

using namespace stdforms;

// Runs a reference book made of groups alone, on a page control with hidden tabs: page 0 holds the
// tree, page 1 the search. ShowSearchPanel turns the page and hands the one data source,
// DSGroupsDataSet, either the groups or the found records, so Pick and CloseQuery work with
// whichever set is showing. The constructor loads the layout first, because everything after it
// finds controls by name.
VEL_PUBLISHED(TfrmTreeGuidsim)
{
    p.Method<&TfrmTreeGuidsim::GroupsTreeListDblClick>("GroupsTreeListDblClick");
    p.Method<&TfrmTreeGuidsim::GridListDblClick>("GridListDblClick");
    p.Method<&TfrmTreeGuidsim::AddRootAfterExecute>("AddRootAfterExecute");
    p.Method<&TfrmTreeGuidsim::AddRootBeforeExecuteAsk>("AddRootBeforeExecuteAsk");
    p.Method<&TfrmTreeGuidsim::EditNodeAfterExecuteAsk>("EditNodeAfterExecuteAsk");
}

namespace {

// Texts run Russian, Ukrainian, English, Hungarian. SetResources applies this table after the
// shared ones.
const TResourceTable TreeGuidsimWording = {
    {"b_ok", "Caption", {nullptr, nullptr, "Ok", nullptr}},
    {"AddList", "Caption", {"Создать", "Створити", "Create", "Létrehozás"}},
    {"AddList", "Hint",
     {"Создать основной элемент подчиненный активной группе", "Створити основний елемент підлеглий до поточної групи",
      "Create slave element under selected group", "Alegység létrehozása a kiválasztott csoportban"}},
    {"SearchFieldsLabel", "Caption", {"Найти в", nullptr, nullptr, nullptr}},
};

} // namespace

TfrmTreeGuidsim::TfrmTreeGuidsim(TComponent *AOwner) : TReferenceBook(AOwner)
{
    LoadTemplate(this, QStringLiteral("TfrmTreeGuidsim"));
    PostGroupEditsAtOnce(this);
    if (auto *pages = Named<TcxPageControl>(this, QStringLiteral("cxPageControl1"))) {
        pages->SetHideTabs(true);
        pages->SetActivePageIndex(0);
    }
    FocusControl(this, QStringLiteral("GroupsTreeList"));
    SetResources(UserFormLanguage());
}

// A layout without the page control counts as not being on the tree page, so
// AddRootBeforeExecuteAsk then refuses.
bool TfrmTreeGuidsim::TreePageActive() const
{
    auto *pages = Named<TcxPageControl>(this, QStringLiteral("cxPageControl1"));
    return pages && pages->ActivePageIndex() == 0;
}

bool TfrmTreeGuidsim::CloseQuery()
{
    return PickerCloseQuery(this, TKRForm::CloseQuery(), true,
                            Named<TDataSource>(this, QStringLiteral("DSGroupsDataSet")));
}

// Flag 0 returns to the tree. Any other value shows the search page, but only 1 also builds the
// search columns: Flag 2 gives page 1 and the found records without that step.
void TfrmTreeGuidsim::ShowSearchPanel(int Flag)
{
    TKRForm::ShowSearchPanel(Flag);
    const bool on = Flag != 0;
    auto *pages = Named<TcxPageControl>(this, QStringLiteral("cxPageControl1"));
    if (pages)
        pages->SetActivePageIndex(on ? 1 : 0);
    CheckSearchAction(on);
    auto *source = Named<TDataSource>(this, QStringLiteral("DSGroupsDataSet"));
    auto *groups = Named<TDataSet>(this, QStringLiteral("GroupsDataSet"));
    auto *found = Named<TDataSet>(this, QStringLiteral("SearchDataSet"));
    // The switch needs all three objects; if one is missing, the source keeps the data set it had.
    if (source && groups && found)
        source->SetDataSet(on ? found : groups);
    // The page index is read back instead of trusting the flag, so the search box gets the focus
    // only when its page is really in front.
    if (pages && pages->ActivePageIndex() == 1)
        FocusControl(this, QStringLiteral("cxSearchText"));
    if (Flag == 1)
        BuildSearchColumnsOnce();
}

void TfrmTreeGuidsim::SetResources(int Lang)
{
    TKRForm::SetResources(Lang);
    ApplyResources(this, GuideEntries, Lang);
    ApplyResources(this, GroupTreeEntries, Lang);
    ApplyResources(this, TreeGuidsimWording, Lang);
}

// A pick only of a group that is not being edited.
void TfrmTreeGuidsim::Pick()
{
    auto *panel = Named<TControl>(this, QStringLiteral("ModalPanel"));
    auto *source = Named<TDataSource>(this, QStringLiteral("DSGroupsDataSet"));
    TDataSet *ds = source ? source->DataSet() : nullptr;
    // Double clicks from both pages end here. Outside picking mode the panel is hidden and nothing
    // happens; a set in insert or edit state blocks the pick too.
    if (panel && panel->Visible() && ds && ds->State() == dsBrowse)
        SetModalResult(mrOk);
}

void TfrmTreeGuidsim::GroupsTreeListDblClick(TObject *) { Pick(); }

void TfrmTreeGuidsim::GridListDblClick(TObject *) { Pick(); }

void TfrmTreeGuidsim::AddRootAfterExecute(TObject *) { EditGroupInPlace(this); }

void TfrmTreeGuidsim::AddRootBeforeExecuteAsk(TObject *, bool &Apply) { Apply = TreePageActive(); }

void TfrmTreeGuidsim::EditNodeAfterExecuteAsk(TObject *, bool &Apply)
{
    EditGroupInPlace(this);
    Apply = true;
}

} // namespace vel
