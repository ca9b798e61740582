// TfrmGuide: the flat reference book's language table, search panel and keys.
#include "stdforms/UfrmGuide.h"
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/DxPrinting.h"
#include "platform/db/DataSource.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/StdCtrls.h"

namespace vel {

using namespace stdforms;

// Each handler is published under a string that is separate from its C++ identifier, so renaming a
// method here does not change the published name unless the string is edited as well.
VEL_PUBLISHED(TfrmGuide)
{
    p.Method<&TfrmGuide::PrintExecute>("PrintExecute");
    p.Method<&TfrmGuide::GridListDblClick>("GridListDblClick");
    p.Method<&TfrmGuide::FormKeyDown>("FormKeyDown");
    p.Method<&TfrmGuide::CheckOnTopClick>("CheckOnTopClick");
}

namespace stdforms {

// Each row gives a component name, the property to set and four texts. The texts stand in the
// order Russian, Ukrainian, English, Hungarian, and nothing in a row labels them, so a new row
// must keep that order or a language will show the wrong text. A component that needs two
// properties takes two rows: AddList has one for its Caption ("Add" in English) and one for its
// Hint ("Add row to the list").
const TResourceTable GuideEntries = {
    {"TitleCaption", "Caption", {"Справочник", "Довідник", "Guide", "Útmutató"}},
    {"b_ok", "Caption", {"Ok", "Ok", "OK", "Rendben"}},
    {"b_cancel", "Caption", {"Отмена", "Скасувати", "Cancel", "Mégse"}},
    {"AddList", "Caption", {"Добавить", "Додати", "Add", "Hozzáadás"}},
    {"AddList", "Hint", {"Добавить строку к списку", "Додати рядок до списку", "Add row to the list",
                         "Sor hozzáadása a listához"}},
    {"EditList", "Caption", {"Изменить", "Редагувати", "Edit", "Szerkesztés"}},
    {"EditList", "Hint", {"Редактировать список", "Редагувати рядок зі списку", "Edit current row",
                          "Sor szerkesztése"}},
    {"DeleteList", "Caption", {"Удалить", "Вилучити", "Delete", "Törlés"}},
    {"DeleteList", "Hint",
     {"Удалить выделенные строки. Команда удаления будет применена к каждой выделенной строке отдельно. Если в "
      "процессе удаления возникнет ошибка, процесс удаления будет остановлен.",
      "Вилучити відмічені рядки. Команда вилучення буде застосована до кожного поміченого рядка окремо. В разі "
      "виникнення помилки, процес видалення буде зупинено",
      "Delete selected row. Command will applied for every selected row. In the case of exception during oparation "
      "process will stoped",
      "Kiválasztott sor törlése. A parancs minden kiválasztott sorra végrehajtódik. Muködés közbeni kivétel esetén a "
      "folyamat leáll."}},
    {"Search", "Caption", {"Поиск", "Пошук", "Search", "Keresés"}},
    {"Search", "Hint", {"Отобразить поисковую панель", "Відобразити пошукову панель", "Show search panel",
                        "Mutasd a kereso ablakot"}},
    {"SearchGroupBox", "Caption", {"Панель поиска", "Панель пошуку", "Search panel", "Kereso ablak"}},
    {"SearchFieldsLabel", "Caption", {"Наийти в", "Знайти в ", "Search in ", "Keresés"}},
    {"cxFieldsComboBox", "Hint", {"Поле, по которому будет произведен поиск", "Стовпчик, по якому буде проведенй пошку",
                                  "Search column", "Kereso oszlop"}},
    {"SearchtextLabel", "Caption", {"Фрагмент", "Фрагмент", "Fragment", "Részlet"}},
    {"cxSearchText", "Hint",
     {"Введите фрагмент для поиска и намите клавишу Enter или кнопку с биноклем. Условием поиска будет наличие "
      "фрагмета в указаном поле.",
      "Введіть фрагмент для пошуку і натисніть Enter або кнопку. Умовою пошуку буде наявність фрагменту у вказаному "
      "стовпчику",
      "Write search fragment and press Enter or button. Search condition will be fragment in selected column",
      "Írd be a keresett részletet és nyomj Enter-t vagy kattints a gombra. A részletet keresi a kijelölt oszlopban."}},
    {"ImportXls", "Caption", {"Импорт данных", "Імпорт даних", "Data Import", "Adat import"}},
    {"ImportXls", "Hint",
     {"Импорт данных из Excel, OpenOffice. Импорт данных использует технологию OLE Automation. На Вашей рабочей "
      "станции должно находиться одно из указанных приложений",
      "Імпорт даних із Excel, OpenOffice. Імпорт даних використовує технологію OLE Automation. На Вашій робочій "
      "станції має бути встановлено один із вказаних пакетів",
      "Data import from Excel, OpenOffice. Import is using OLE Automation. Excel or OpenOffice has to be installed on "
      "your computer",
      "Adat import Excel, OpenOffice fileból. Az import OLE automatizálást használ. Az Excel vagy az OpenOffice "
      "telepítve kell legyen a számítógépre."}},
    {"ExportXls", "Caption", {"Экспорт данных", "Експорт даних", "Export data", "Adat export"}},
    {"ExportXls", "Hint",
     {"Экспорт данных в Excel, OpenOffice. Экспорт данных использует технологию OLE Automation. На Вашей рабочей "
      "станции должно находиться одно из указанных приложений",
      "Експорт даних із Excel, OpenOffice. Експорт даних використовує технологію OLE Automation. На Вашій робочій "
      "станції має бути встановлено один із вказаних пакетів",
      "Data export to Excel, OpenOffice. Export is using OLE Automation. Excel or OpenOffice has to be installed on "
      "your computer",
      "Adat export Excel, OpenOffice filebal. Az export OLE automatizálást használ. Az Excel vagy az OpenOffice "
      "telepítve kell legyen a számítógépre."}},
    {"Print", "Caption", {"Быстрая печать", "Швидкий друк", "Quick print", "Gyors nyomtatás"}},
    {"Print", "Hint", {"Печать данных, которые отображены в табличном элементе просмотра",
                       "Друк даних, які відображені перегляді", "Print screen list", "Képernyofelvételek listája"}},
    {"CheckOnTop", "Caption", {"Закрепить окно", "Заблокувати вікно", "Lock window", "Ablak zárolása"}},
    {"CheckOnTop", "Hint",
     {"Окно не будет закрываться при выборе элемента или нажатии на кнопку OK",
      "Вікно не буде закриватися при виборі елемента або натисканні на кнопку OK",
      "Window will not close after selection under modal mode and will still on top",
      "Kiválasztás után az ablak nem záródik be modális üzemmódban és a felül marad"}},
    {"HelpOnHelp", "Caption", {"Справка", "Довідка", "Help", "Súgó"}},
};

} // namespace stdforms

TfrmGuide::TfrmGuide(TComponent *AOwner) : TReferenceBook(AOwner)
{
    // The template is loaded before the texts are applied, because the table addresses components
    // by name and they have to be on the form by then.
    LoadTemplate(this, QStringLiteral("TfrmGuide"));
    // Called from a constructor, this runs the TfrmGuide version even when the object being built
    // is of a derived class, so an override further down does not take part here.
    SetResources(UserFormLanguage());
}

// Switches the form between browsing and searching. The grid keeps its data source, and only the
// dataset behind that source is exchanged: Searchdataset while searching, ListDataSet otherwise.
void TfrmGuide::ShowSearchPanel(int Flag)
{
    TKRForm::ShowSearchPanel(Flag);
    // The inherited step receives Flag as it came, while the steps below only tell zero from
    // nonzero: 0 closes the search, and 1 or 2 both open it.
    const bool on = Flag != 0;
    auto *panel = ShowSearchGroup(on);
    auto *grid = Named<TcxCustomGridView>(this, QStringLiteral("GridList"));
    auto *searchSet = Named<TDataSet>(this, QStringLiteral("Searchdataset"));
    // Without the grid or Searchdataset the exchange is skipped in both directions, and the focus
    // step below still runs.
    if (grid && searchSet)
        if (TDataSource *source = grid->DataController()->DataSource())
            source->SetDataSet(on ? searchSet : Named<TDataSet>(this, QStringLiteral("ListDataSet")));
    // Focus follows the panel's actual visibility, not Flag. If Flag is 1 but there is no panel or
    // it stays hidden, focus goes to cxGrid1 and not to a search box the user cannot see.
    FocusControl(this, panel && panel->Visible() ? QStringLiteral("cxSearchText") : QStringLiteral("cxGrid1"));
    // This comes after the dataset exchange, so a grid that was switched above is already on
    // Searchdataset when the columns are built.
    if (on)
        BuildSearchColumnsOnce();
}

void TfrmGuide::SetResources(int Lang)
{
    // The inherited texts go first, so where both steps set the same property the entry in
    // GuideEntries is the one that stays.
    TKRForm::SetResources(Lang);
    ApplyResources(this, GuideEntries, Lang);
}

// Enter and Escape act as OK and Cancel only while ModalPanel is visible. When the panel is
// missing or hidden, the keys pass through untouched.
void TfrmGuide::FormKeyDown(TObject *, Word &Key, TShiftState Shift)
{
    auto *panel = Named<TControl>(this, QStringLiteral("ModalPanel"));
    // Any shift state also leaves the key alone, so Ctrl+Enter or Shift+Escape does not close the
    // form.
    if (!panel || !panel->Visible() || Shift.Bits() != 0)
        return;
    if (Key == VK_RETURN) {
        // Zeroing Key marks the keystroke as handled, so the focused control does not act on the
        // same Enter too.
        Key = 0;
        // A nonzero modal result ends the modal loop, and the caller of the modal form receives
        // mrOk as its answer.
        SetModalResult(mrOk);
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        SetModalResult(mrCancel);
    }
}

void TfrmGuide::CheckOnTopClick(TObject *) {}

} // namespace vel
