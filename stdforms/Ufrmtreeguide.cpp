// Tfrmtreeguide: the group-tree reference book's texts, search panel and tree commands.
#include "stdforms/Ufrmtreeguide.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxPC.h"
#include "platform/db/DataSource.h"
#include "platform/forms/ActnList.h"
#include "stdforms/GroupTree.h"
#include "stdforms/UfrmGuide.h"

namespace vel {

using namespace stdforms;

// Runs a reference book with a group tree beside a grid. ShowSearchPanel moves the grid GridList
// between two data sources, DSListDataSet for the current group and DSSearchdataset for search
// results, and shows or hides the panels to match. Adding or editing a group ends in
// EditGroupInPlace, so groups are typed in the tree.
VEL_PUBLISHED(Tfrmtreeguide)
{
    // Handlers are bound by these strings, so they must equal the names in the layout. Those this
    // class does not declare come from TReferenceBook.
    p.Method<&Tfrmtreeguide::PrintExecute>("PrintExecute");
    p.Method<&Tfrmtreeguide::GridListDblClick>("GridListDblClick");
    p.Method<&Tfrmtreeguide::AddRootAfterExecute>("AddRootAfterExecute");
    p.Method<&Tfrmtreeguide::EditNodeAfterExecuteAsk>("EditNodeAfterExecuteAsk");
    p.Method<&Tfrmtreeguide::dxOutlookDetailsClick>("dxOutlookDetailsClick");
}

namespace {

const TResourceTable TreeGuideWording = {
    {"b_ok", "Caption", {nullptr, nullptr, "Ok", nullptr}},
    {"AddList", "Caption", {nullptr, nullptr, "Create", "Létrehozás"}},
    {"AddList", "Hint",
     {nullptr, nullptr, "Create slave element under selected group", "Alegység létrehozása a kiválasztott csoportban"}},
    {"ImportXls", "Caption", {nullptr, nullptr, "Data import", nullptr}},
    {"ExportXls", "Caption", {nullptr, nullptr, "Data Export", nullptr}},
};

} // namespace

Tfrmtreeguide::Tfrmtreeguide(TComponent *AOwner) : TReferenceBook(AOwner)
{
    LoadTemplate(this, QStringLiteral("Tfrmtreeguide"));
    PostGroupEditsAtOnce(this);
    SetResources(UserFormLanguage());
}

// Flag 0 ends the search and any other value starts it. The left panel is hidden for 1 alone, so
// with Flag 2 the tree stays beside the results.
void Tfrmtreeguide::ShowSearchPanel(int Flag)
{
    TKRForm::ShowSearchPanel(Flag);
    const bool on = Flag != 0;
    auto *panel = ShowSearchGroup(on);
    if (auto *left = Named<TControl>(this, QStringLiteral("PanelLeft")))
        left->SetVisible(Flag != 1);
    auto *grid = Named<TcxCustomGridView>(this, QStringLiteral("GridList"));
    auto *searchSource = Named<TDataSource>(this, QStringLiteral("DSSearchdataset"));
    // Without a search source the grid is left untouched in both directions, as it can never have
    // been moved away from its list here.
    if (grid && searchSource)
        grid->DataController()->SetDataSource(on ? searchSource
                                                 : Named<TDataSource>(this, QStringLiteral("DSListDataSet")));
    // Focus moves only to a search group that exists and is visible.
    if (panel && panel->Visible())
        FocusControl(this, QStringLiteral("cxSearchText"));
    if (on)
        BuildSearchColumnsOnce();
}

void Tfrmtreeguide::SetResources(int Lang)
{
    TKRForm::SetResources(Lang);
    ApplyResources(this, GuideEntries, Lang);
    ApplyResources(this, GroupTreeEntries, Lang);
    // Applied last, so a text given here stands over one the shared tables set for the same
    // property.
    ApplyResources(this, TreeGuideWording, Lang);
    ApplyViewChoice(this, QStringLiteral("ViewStyleCombo"), Lang);
}

void Tfrmtreeguide::AddRootAfterExecute(TObject *) { EditGroupInPlace(this); }

void Tfrmtreeguide::EditNodeAfterExecuteAsk(TObject *, bool &Apply)
{
    EditGroupInPlace(this);
    Apply = true;
}

} // namespace vel
