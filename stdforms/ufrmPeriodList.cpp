// TfrmPeriodList: the document journal with its period choice.
#include "stdforms/ufrmPeriodList.h"
#include "kernel/OrnPeriodComboEdit.h"
#include "platform/cx/CxEditors.h"
#include "stdforms/GroupTree.h"
#include "stdforms/PeriodRule.h"
#include "stdforms/UfrmGuide.h"

namespace vel {

using namespace stdforms;

// Publishes the handler under the name by which the layout refers to it, so the text must match
// the name in the layout.
VEL_PUBLISHED(TfrmPeriodList)
{
    p.Method<&TfrmPeriodList::ComboPeriodFastChange>("ComboPeriodFastChange");
}

namespace {

// Each row gives a component, one of its properties and the texts in Russian, Ukrainian, English
// and Hungarian, in that order. The position matches the language number 0 to 3 that SetResources
// accepts, so a new row must keep the order. A nullptr marks a language for which the row has no
// text.
const TResourceTable JournalWording = {
    {"b_cancel", "Caption", {"Отмена", "Скачувати", "Cancel", "Mégse"}},
    {"dxLayoutControl1Item2", "Caption", {"Наийти в", "Знайти в ", "Find in", "Keresés"}},
    {"AddRoot", "Hint", {nullptr, nullptr, "Create root", "Fokönyvtár létrehozása"}},
    {"AddSub", "Hint", {nullptr, nullptr, "Create group under active group", "Csoport létrehozása az aktív csoporton belül"}},
    {"EditNode", "Caption", {"Переименовать", "Змінити ім`я", "Rename", "Átnevezés"}},
    {"EditNode", "Hint", {nullptr, nullptr, "Change group name", "Csoport nevének módosítása"}},
    {"DeleteNode", "Hint",
     {nullptr, nullptr, "Delete active group and subgroups", "Törli az aktív csoportot az alcsoportokkal együtt"}},
    {"AddList", "Hint", {nullptr, nullptr, "Add new row", "Új sor hozzáadása"}},
    {"DeleteList", "Hint", {nullptr, nullptr, "Delete selected records. ", "Törli a kiválasztott adatokat"}},
    {"cxFieldsComboBox", "Hint", {nullptr, nullptr, "Field for the searching", "Mezo a kereséshez"}},
    {"cxSearchText", "Hint",
     {nullptr, nullptr, "Write fragment and press Enter or buttom. Containing search will start",
      "Írd be a részletet és nyomj Enter-t vagy kattints a gombra a tartalom keresés indításához."}},
    {"ImportXls", "Caption", {nullptr, nullptr, "Import data", "Adat import"}},
    {"ImportXls", "Hint", {nullptr, nullptr, "Import from Excel or OpenOffice.", "Adat import Excel vagy OpenOffice fileból."}},
    {"ExportXls", "Hint", {nullptr, nullptr, "Export data to the Excel or OpenOffice.", "Adat export Excel vagy OpenOffice filba."}},
    {"Print", "Hint", {nullptr, nullptr, "Data from grid will print.", "A táblázat adatainak nyomtatása"}},
    {"SearchCloseC", "Caption",
     {"Закрыть поисковую панель", "Закрити пошукову панель", "Close search panel and restore normal view",
      "Kereso ablak bezárása és normál nézet visszaállítása"}},
    {"dxLayoutControl1Group3", "Caption", {"Период просмотра", "Період перегляду", "Period view", "Idoszak nézet"}},
};

} // namespace

// Passes its own class name to the base, so that the journal's layout is used. The wording is
// applied here because a virtual call made while the base is being constructed would not reach
// this class's SetResources.
TfrmPeriodList::TfrmPeriodList(TComponent *AOwner) : TfrmGuideExt(AOwner, QStringLiteral("TfrmPeriodList"))
{
    SetResources(UserFormLanguage());
}

void TfrmPeriodList::SetResources(int Lang)
{
    // The base goes first, so that where both have a text for the same property the journal's
    // wording is the one that stays.
    TfrmGuideExt::SetResources(Lang);
    // For a number outside 0 to 3 the form keeps what the base has set, and the period list is
    // left as it was.
    if (Lang < 0 || Lang > 3)
        return;
    ApplyResources(this, JournalWording, Lang);
    auto *fast = Named<TComboBox>(this, QStringLiteral("ComboPeriodFast"));
    if (!fast)
        return;
    TStrings *items = fast->Items();
    // Remembered before the items are rewritten, because changing the list may disturb the
    // selection.
    const int selected = fast->ItemIndex();
    // Existing entries are replaced in place and only missing ones are appended, so a second
    // language change does not double the list. With two items present, 0 and 1 are overwritten
    // and the rest are added.
    for (int i = 0; i < PeriodChoiceCount; ++i) {
        if (i < items->Count())
            items->Put(i, PeriodChoiceText(i, Lang));
        else
            items->Add(PeriodChoiceText(i, Lang));
    }
    if (selected >= 0 && selected < items->Count() && fast->ItemIndex() != selected)
        fast->SetItemIndex(selected);
    // With nothing chosen yet, entry 1 becomes the choice. ApplyPeriod is called directly, so the
    // dates do not depend on SetItemIndex raising a change event. A later language change finds a
    // choice and leaves the dates alone.
    if (fast->ItemIndex() < 0) {
        fast->SetItemIndex(1);
        ApplyPeriod(QDate::currentDate());
    }
}

// The current date is read at each change, so a form left open past midnight works out the new
// choice from the new day.
void TfrmPeriodList::ComboPeriodFastChange(TObject *) { ApplyPeriod(QDate::currentDate()); }

void TfrmPeriodList::ApplyPeriod(const QDate &Today)
{
    auto *fast = Named<TComboBox>(this, QStringLiteral("ComboPeriodFast"));
    auto *period = Named<TOrnPeriodComboEdit>(this, QStringLiteral("ComboPeriod"));
    QDate first, last;
    // The tests run left to right, so ItemIndex is read only once both controls are known to
    // exist. If PeriodOfChoice refuses the index, for example when nothing is selected, the dates
    // already shown stay.
    if (!fast || !period || !PeriodOfChoice(fast->ItemIndex(), Today, first, last))
        return;
    period->SetDate1(EncodeDate(first.year(), first.month(), first.day()));
    period->SetDate2(EncodeDate(last.year(), last.month(), last.day()));
}

} // namespace vel
