#pragma once
// What the reference books, the document journal and the document form share: guarded
// access to their named components, the designed layouts they load, the caption tables of
// their languages, the searchable-column list with its search condition, and the close
// test of a picker.
#include "kernel/KREnvironment.h"
#include "project/forms/KRFrm.h"
#include <QPointer>
#include <QStringList>
#include <initializer_list>

namespace vel {

class TDataSet;
class TDataSource;
class TcxSplitter;

namespace stdforms {

// The component of that name (case-insensitive) and kind, or nullptr: the application's
// copy of a form may have dropped or replaced any of them.
template <class T> T *Named(const TComponent *Form, const QString &Name)
{
    return dynamic_cast<T *>(Form->FindComponent(Name));
}

// Each form takes the texts of the user's language (UserFormLanguage) when it is made; a
// script's own SetResources call changes them afterwards.

// Reads a designed layout (object text kept as a resource, turned into a component stream
// once) into Form, as a form reads its own resource when it is made.
void LoadTemplate(TComponent *Form, const QString &ResourceName);
// The component stream ("TPF0") of a designed layout.
QByteArray TemplateStream(const QString &ResourceName);

// One caption entry of a language table: the component, "Caption" or "Hint", and the text
// of each language (0 Russian, 1 Ukrainian, 2 English, 3 Hungarian; nullptr: the entry is
// not set in that language).
struct TResourceEntry {
    const char *Component;
    const char *Property;
    const char *Texts[4];
};
using TResourceTable = std::initializer_list<TResourceEntry>;

// Applies the entries of one language in order; a missing component or property is skipped.
// Languages outside 0..Languages-1 change nothing.
void ApplyResources(TComponent *Form, TResourceTable Entries, int Lang, int Languages = 4,
                    const QStringList &Skipped = {});
// Sets a string property when the component exists and publishes it.
void SetTextProperty(TComponent *Form, const QString &Component, const QString &Property, const QString &Text);

// Typed search text: blanks and control characters go at both ends, control characters
// (NUL among them) inside too, and single quotes are doubled for the SQL literal.
QString CleanSearchText(const QString &Text);

// The searchable columns of GridList in cxFieldsComboBox. The list keeps each column's field
// name and the data set it was found in, never the field object: a reopened data set makes
// new fields.
class TSearchColumns {
public:
    // Clears and refills the combo box; needs cxFieldsComboBox and GridList. The field lookup
    // in the grid's data set raises for a column whose field the data set lacks.
    void Build(TComponent *Form);
    bool Empty(TComponent *Form) const;
    // "<SQL name> CONTAINING '<text>'" for the selected column; empty without a selection.
    QString SearchText(TComponent *Form) const;

private:
    QStringList FFieldNames;
    QPointer<TDataSet> FDataSet;
};

// The family's close test for a picker. Inherited is the result of the form's own close
// query; Source the data source whose rows OK needs (nullptr when its component is missing:
// then only the stay-on-top step applies).
bool PickerCloseQuery(TKRForm *Form, bool Inherited, bool CheckSource, TDataSource *Source);
// Focuses the named control when it can take the focus (a hidden form's controls cannot).
void FocusControl(TComponent *Form, const QString &Name);
// The same for the forms whose OK picks the current row of GridList.
bool GridPickerCloseQuery(TKRForm *Form, bool Inherited);
// Opens a closed splitter and closes an open one.
void ToggleSplitter(TcxSplitter *Splitter);
// The modal result OK when the picker bar is visible.
void PickOnDoubleClick(TKRForm *Form);

// Registers the classes the designed layouts name (controls, grids, data access, editors).
void RegisterTemplateClasses();

// The print preview of dxComponentPrinter1's current link.
void PrintPreview(TComponent *Form);

// What the reference books have in common: the searchable-column list and its search
// condition, the search command's check, the print preview, picking by double click and the
// close test of a grid picker. Scripts never see it: each book's class record names TKRForm
// as its parent, as the books derive from it.
class TReferenceBook : public TKRForm {
public:
    explicit TReferenceBook(TComponent *AOwner) : TKRForm(AOwner) {}
    bool CloseQuery() override;
    QString GetSearchtext() override;

    // Handlers the layouts name.
    void PrintExecute(TObject *Sender);
    void GridListDblClick(TObject *Sender);
    void dxOutlookDetailsClick(TObject *Sender);

protected:
    // The Search command's check follows On.
    void CheckSearchAction(bool On);
    // The same, and SearchGroupBox shown or hidden; the panel, nullptr when the layout lacks it.
    TControl *ShowSearchGroup(bool On);
    // Builds the searchable-column list when it is still empty.
    void BuildSearchColumnsOnce();

    TSearchColumns FSearchColumns;
};

} // namespace stdforms
} // namespace vel
