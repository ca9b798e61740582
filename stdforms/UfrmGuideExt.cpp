// TfrmGuideExt: the navigation-bar reference book's texts, search columns and view splitter.
#include "stdforms/UfrmGuideExt.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxPC.h"
#include "platform/db/DataSource.h"
#include "stdforms/GroupTree.h"
#include "stdforms/UfrmGuide.h"

namespace vel {

using namespace stdforms;

// Puts the wording and a few behaviours on a reference-book form whose components come from a
// stored layout. Construction loads the layout first and applies the texts after it, because the
// resource tables address components by name. SetResources layers the shared, group-tree and own
// tables in turn, then fills in the view choice.
VEL_PUBLISHED(TfrmGuideExt)
{
    p.Method<&TfrmGuideExt::PrintExecute>("PrintExecute");
    p.Method<&TfrmGuideExt::GridListDblClick>("GridListDblClick");
    p.Method<&TfrmGuideExt::dxOutlookDetailsClick>("dxOutlookDetailsClick");
    p.Method<&TfrmGuideExt::dxOutlookViewClick>("dxOutlookViewClick");
}

namespace stdforms {

const TResourceTable GuideExtEntries = {
    {"b_ok", "Caption", {nullptr, nullptr, "Ok", nullptr}},
    {"dxLayoutControl1Group2", "Caption", {"Панель поиска", "Панель пошуку", "Search panel", "Kereso ablak"}},
    {"dxLayoutControl1Item2", "Caption", {"Найти в", "Знайти в ", "Find in ", "Keresés"}},
    {"dxLayoutControl1Item3", "Caption", {"Фрагмент", "Фрагмент", "Fragment", "Részlet"}},
    {"SearchCloseB", "Hint",
     {"Закрыть поисковую панель", "Закрити пошукову панель", "Close search panel", "Kereso ablak bezárása"}},
    {"SearchCloseC", "Caption",
     {"Закрыть поисковую панель", "Закрити пошукову панель", "Close search panel", "Kereso ablak bezárása"}},
    // Shown texts the designed layout would otherwise show as component names.
    {"cxTabSheetList", "Caption", {"Список", "Список", "List", "Lista"}},
};

const QStringList GuideExtSkipped = {QStringLiteral("TitleCaption"), QStringLiteral("Search"),
                                     QStringLiteral("SearchGroupBox")};

} // namespace stdforms

TfrmGuideExt::TfrmGuideExt(TComponent *AOwner) : TfrmGuideExt(AOwner, QStringLiteral("TfrmGuideExt"))
{
    // Runs once the delegated constructor has loaded the layout. Inside a constructor this call
    // stops at this class, so a descendant must call its own SetResources.
    SetResources(UserFormLanguage());
}

// Lets a descendant load a layout under another name; no texts are applied on this path, so the
// descendant has to do that.
TfrmGuideExt::TfrmGuideExt(TComponent *AOwner, const QString &Layout) : TReferenceBook(AOwner)
{
    LoadTemplate(this, Layout);
    PostGroupEditsAtOnce(this);
}

// Showing and hiding the search fields is the script's business here.
void TfrmGuideExt::ShowSearchPanel(int Flag)
{
    // Names TKRForm directly, so anything TReferenceBook does in an override is passed over here.
    TKRForm::ShowSearchPanel(Flag);
    FSearchColumns.Build(this);
}

void TfrmGuideExt::SetResources(int Lang)
{
    TKRForm::SetResources(Lang);
    ApplyResources(this, GuideEntries, Lang, 4, GuideExtSkipped);
    ApplyResources(this, GroupTreeEntries, Lang);
    ApplyResources(this, GuideExtEntries, Lang);
    ApplyViewChoice(this, QStringLiteral("ComboBoxView"), Lang);
}

void TfrmGuideExt::dxOutlookViewClick(TObject *)
{
    ToggleSplitter(Named<TcxSplitter>(this, QStringLiteral("cxSplitterView")));
}

} // namespace vel
