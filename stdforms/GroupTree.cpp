// The group-tree forms' view choice captions, in-place editing after a tree command and immediate
// posting of group names.
#include "stdforms/GroupTree.h"
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxTreeList.h"

namespace vel::stdforms {

// Supplies the texts and the tree behaviour shared by forms that have a group tree. The table
// gives captions and hints by component and property, with the languages in the order Russian,
// Ukrainian, English, Hungarian, the same order ApplyViewChoice uses. The view combo is handled by
// that function because its name comes from the caller and its list items need texts too. The
// functions find their controls by name and do nothing to a tree or combo that is absent.
const TResourceTable GroupTreeEntries = {
    {"AddRoot", "Caption", {"Создать группу", "Створити групу", "Create group", "Csoport létrehozása"}},
    {"AddRoot", "Hint",
     {"Создать корневою группу. Группа будет добавлена в конец списка на первом уровне.",
      "Створити групу. Група буде додана в кінець списку на першому рівні",
      "Create group. Group will add to the end of list on the top level",
      "Csoport létrehozása. A csoport hozzáadódik a lista végéhez a legfelso szinten."}},
    {"AddSub", "Caption", {"Создать подгруппу", "Створити підгрупу", "Create subgroup", "Alcsoport létrehozása"}},
    {"AddSub", "Hint", {"Добавить подгруппу для активной группы.", "Додати підгрупу для активної групи",
                        "Add subgroup to the selected group.", "Alcsoport létrehozása a kiválasztott csoporthoz"}},
    {"EditNode", "Caption", {"Переименовать", "Змінити ім`я", "Edit", "Szerkesztés"}},
    {"EditNode", "Hint", {"Изменить название активной группе", "Змінити назву активної групи",
                          "Edit caption of the selected group", "A kiválasztott csoport feliratának szerkesztése"}},
    {"DeleteNode", "Caption", {"Удалить", "Вилучити", "Delete", "Törlés"}},
    {"DeleteNode", "Hint",
     {"Удалить активную группу и подчиненные подгруппы.", "Вилучити активу групу разом з вкладеними підгрупами",
      "Delete selected group with slave subgroups", "A kiválasztott csoport törlése az alcsoportokkal együtt"}},
    // The details strip's caption, which the layout would otherwise show as its name.
    {"dxOutlookDetails", "Caption", {"Подробности", "Подробиці", "Details", "Részletek"}},
};

void ApplyViewChoice(TComponent *Form, const QString &ComboName, int Lang)
{
    // Rows are the caption, the three list items and last the hint; columns are languages. The
    // items must stay in the order of the combo's list, as they are matched by position.
    static const char *const texts[5][4] = {
        {"Просмотр", "Перегляд", "View", "Nézet"},
        {"По выбранной группе", "За вибраною групою", "By selected group", "Kiválasztott csoport szerint"},
        {"По вложенным группам", "За вкладеними групами", "By nested groups", "Beágyazott csoportok szerint"},
        {"Без групп", "Без груп", "Without groups", "Csoportok nélkül"},
        {"Просмотр данных в разрезе групп", "Перегляд даних в розрізі груп", "View by group",
         "Csoport szerinti nézet"},
    };
    // Keeps Lang within the four columns; for other numbers the form's texts stay as they are.
    if (Lang < 0 || Lang > 3)
        return;
    // Caption and hint are set by property name, before and independently of the lookup as a
    // TComboBox, which only the list items need.
    SetTextProperty(Form, ComboName, QStringLiteral("Caption"), QString::fromUtf8(texts[0][Lang]));
    SetTextProperty(Form, ComboName, QStringLiteral("Hint"), QString::fromUtf8(texts[4][Lang]));
    auto *combo = Named<TComboBox>(Form, ComboName);
    if (!combo)
        return;
    // Replaces existing items and adds none: a list of two gets rows 1 and 2, and items past the
    // third keep their text.
    for (int i = 0; i < 3; ++i)
        if (i < combo->Items()->Count())
            combo->Items()->Put(i, QString::fromUtf8(texts[i + 1][Lang]));
}

void EditGroupInPlace(TComponent *Form)
{
    auto *tree = Named<TcxTreeList>(Form, QStringLiteral("GroupsTreeList"));
    if (!tree)
        return;
    // Focus goes to the tree before its editor opens, since the command may have been given from
    // another control.
    FocusControl(Form, QStringLiteral("GroupsTreeList"));
    tree->ShowEditor();
}

void PostGroupEditsAtOnce(TKRForm *Form)
{
    // A form open in the designer is left alone, so this run-time setting does not alter the
    // design.
    if (Form->Designing())
        return;
    // With this option an edited group name is posted without waiting for the focus to leave its
    // node.
    if (auto *tree = Named<TcxTreeList>(Form, QStringLiteral("GroupsTreeList")))
        tree->Options()->ImmediatePost = true;
}

} // namespace vel::stdforms
