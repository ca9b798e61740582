// What the reference books and documents share: layouts, language tables, search columns and
// condition, close tests, TReferenceBook.
#include "stdforms/GuideCommon.h"
#include "kernel/FIBActions.h"
#include "kernel/OrnPeriodComboEdit.h"
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxPC.h"
#include "platform/cx/CxRegistration.h"
#include "platform/cx/DxPrinting.h"
#include "platform/db/DBRegistration.h"
#include "platform/db/FIBDataSet.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/Application.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "platform/vcl/TypInfo.h"
#include <QBuffer>
#include <QFile>
#include <QHash>

namespace vel::stdforms {

// Loads designed layouts into forms and gives those forms their shared behaviour, finding
// components by name at the moment of use, so a form that lacks one usually just skips that step.
// LoadTemplate depends on the classes entered by RegisterTemplateClasses, and ApplyResources then
// overwrites the designed texts of one language. The search combo box and the field name list of
// TSearchColumns are filled together and share one index, so Build has to run before SearchText
// can give a condition. TReferenceBook is a thin layer that hands its own form to these functions.
QByteArray TemplateStream(const QString &ResourceName)
{
    // Shared by all forms for the life of the process, so each layout is converted from text once.
    // A failed open throws before anything is stored, and the next call tries the file again.
    static QHash<QString, QByteArray> streams;
    auto it = streams.constFind(ResourceName);
    if (it != streams.constEnd())
        return *it;
    QFile file(QStringLiteral(":/stdforms/templates/%1.dfm").arg(ResourceName));
    if (!file.open(QIODevice::ReadOnly))
        throw EComponentError(QStringLiteral("Form resource %1 not found").arg(ResourceName));
    const QByteArray stream = ObjectTextToBinary(QString::fromUtf8(file.readAll()));
    streams.insert(ResourceName, stream);
    return stream;
}

void LoadTemplate(TComponent *Form, const QString &ResourceName)
{
    // QBuffer wants a byte array it may write to, hence the local copy; the bytes are shared with
    // the cache until someone changes them. The array and the buffer have to outlive the reader.
    QByteArray bytes = TemplateStream(ResourceName);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    // The data-set actions come with the kernel; where this build has none of a kind, the
    // layout keeps a plain action of the same name and drops the settings it cannot take.
    bool standIns = false;
    // Runs for each class name in the stream. A class that was resolved is left alone; an
    // unresolved name outside the TFIB family stays unresolved and fails as usual.
    reader.OnFindComponentClass = [&standIns](TReader *, const QString &ClassName, TClass &ComponentClass) {
        if (!ComponentClass && ClassName.startsWith(QLatin1String("TFIB"))) {
            ComponentClass = TAction::StaticClass();
            standIns = true;
        }
    };
    // Errors are swallowed only once a plain action has stood in for a data-set action, and only
    // those about a property that does not exist. The flag then stays up for the rest of this
    // load.
    reader.OnError = [&standIns](TReader *, const QString &Message, bool &Handled) {
        if (standIns && Message.contains(QLatin1String("does not exist")))
            Handled = true;
    };
    reader.ReadRootComponent(Form);
}

void SetTextProperty(TComponent *Form, const QString &Component, const QString &Property, const QString &Text)
{
    TComponent *c = Form->FindComponent(Component);
    if (!c)
        return;
    // A property that is unpublished or not a string is left alone without an error.
    const TPropInfo *prop = GetPropInfo(c, Property);
    if (prop && prop->PropType && prop->PropType->IsString())
        SetStrProp(c, prop, Text);
}

void ApplyResources(TComponent *Form, TResourceTable Entries, int Lang, int Languages, const QStringList &Skipped)
{
    // Lang indexes Texts directly below, so Languages must not exceed the four texts an entry
    // holds.
    if (Lang < 0 || Lang >= Languages)
        return;
    // A nullptr text keeps what the layout designed, while an empty string does overwrite it. When
    // two entries name the same property, the later one wins.
    for (const TResourceEntry &e : Entries)
        if (const char *text = e.Texts[Lang]; text && !Skipped.contains(QLatin1String(e.Component)))
            SetTextProperty(Form, QString::fromLatin1(e.Component), QString::fromLatin1(e.Property),
                            QString::fromUtf8(text));
}

QString CleanSearchText(const QString &Text)
{
    QString kept;
    kept.reserve(Text.size());
    // Control characters go before the trim, so blanks that stood behind them are trimmed too: a
    // NUL, a blank and "abc" become "abc". A tab between two letters disappears and joins them.
    for (QChar c : Text)
        if (c.category() != QChar::Other_Control)
            kept.append(c);
    kept = kept.trimmed();
    // Doubling comes last and keeps the text inside its SQL literal: O'Neil becomes O''Neil.
    kept.replace(QLatin1Char('\''), QLatin1String("''"));
    return kept;
}

void TSearchColumns::Build(TComponent *Form)
{
    auto *combo = Named<TcxComboBox>(Form, QStringLiteral("cxFieldsComboBox"));
    auto *grid = Named<TcxCustomGridTableView>(Form, QStringLiteral("GridList"));
    // Without both components the previous list and data set stay as they were.
    if (!combo || !grid)
        return;
    combo->Items()->Clear();
    FFieldNames.clear();
    FDataSet = grid->DataSet();
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TcxCustomGridTableItem *column = grid->Columns(i);
        if (!FDataSet)
            break;
        TField *field = FDataSet->FieldByName(column->DataBinding()->FieldName());
        // The class name must match exactly, so a descendant of the string field class is not
        // offered; hidden columns are left out as well.
        if (field->ClassName() != QLatin1String("TFIBStringField") || !column->Visible())
            continue;
        combo->Items()->Add(column->Caption());
        // Appended in step with the combo box item above: SearchText uses the item index to find
        // the field name.
        FFieldNames.append(field->FieldName());
    }
    if (!FFieldNames.isEmpty())
        combo->SetItemIndex(0);
}

bool TSearchColumns::Empty(TComponent *Form) const
{
    auto *combo = Named<TcxComboBox>(Form, QStringLiteral("cxFieldsComboBox"));
    return !combo || combo->Items()->Count() == 0;
}

QString TSearchColumns::SearchText(TComponent *Form) const
{
    auto *combo = Named<TcxComboBox>(Form, QStringLiteral("cxFieldsComboBox"));
    // The upper bound covers a combo box that holds more items than Build recorded names for.
    if (!combo || combo->ItemIndex() < 0 || combo->ItemIndex() >= FFieldNames.size())
        return QString();
    // The guarded pointer turns null when the data set is destroyed, which ends here as an empty
    // condition.
    auto *dataSet = dynamic_cast<TpFIBDataSet *>(FDataSet.data());
    if (!dataSet)
        return QString();
    const QString sqlName = dataSet->SQLFieldName(FFieldNames[combo->ItemIndex()]);
    auto *edit = Named<TcxButtonEdit>(Form, QStringLiteral("cxSearchText"));
    const QString text = CleanSearchText(edit ? edit->Text() : QString());
    return sqlName + QLatin1String(" CONTAINING '") + text + QLatin1Char('\'');
}

bool PickerCloseQuery(TKRForm *Form, bool Inherited, bool CheckSource, TDataSource *Source)
{
    if (!Inherited)
        return false;
    bool result = true;
    // Only OK has conditions to meet; any other result closes once the form's own query has
    // agreed.
    const bool ok = Form->ModalResult() == mrOk;
    if (ok && CheckSource) {
        TDataSet *ds = Source ? Source->DataSet() : nullptr;
        if (!ds || !ds->Active() || ds->RecordCount() <= 0)
            result = false;
    }
    // With the stay-on-top box checked, OK runs the action's handler and the form stays open. The
    // row test comes first, so an empty list never reaches the handler.
    auto *onTop = Named<TCheckBox>(Form, QStringLiteral("CheckOnTop"));
    if (ok && result && onTop && onTop->Checked() && Form->StayonTopAction()) {
        result = false;
        const TMethod handler = Form->StayonTopAction()->GetOnExecute();
        if (handler.Code)
            TNotifyEvent::Call(handler, Form);
    }
    return result;
}

bool GridPickerCloseQuery(TKRForm *Form, bool Inherited)
{
    auto *grid = Named<TcxCustomGridView>(Form, QStringLiteral("GridList"));
    return PickerCloseQuery(Form, Inherited, grid != nullptr, grid ? grid->DataController()->DataSource() : nullptr);
}

void FocusControl(TComponent *Form, const QString &Name)
{
    if (auto *control = Named<TWinControl>(Form, Name); control && control->CanFocus())
        control->SetFocus();
}

void ToggleSplitter(TcxSplitter *Splitter)
{
    if (!Splitter)
        return;
    if (Splitter->State() == ssClosed)
        Splitter->OpenSplitter();
    else
        Splitter->CloseSplitter();
}

void PickOnDoubleClick(TKRForm *Form)
{
    // Setting the result does not skip the close test: in a reference book CloseQuery still
    // refuses OK when the grid has no rows.
    auto *panel = Named<TControl>(Form, QStringLiteral("ModalPanel"));
    if (panel && panel->Visible())
        Form->SetModalResult(mrOk);
}

void RegisterTemplateClasses()
{
    RegisterFormsClasses();
    RegisterDataAccessClasses();
    RegisterCxClasses();
    RegisterOrnPeriodClasses();
    RegisterFIBActionClasses();
}

void PrintPreview(TComponent *Form)
{
    if (auto *printer = Named<TdxComponentPrinter>(Form, QStringLiteral("dxComponentPrinter1")))
        printer->Preview(true, printer->CurrentLink());
}

// ------------------------------------------------------------------ TReferenceBook

bool TReferenceBook::CloseQuery()
{
    // The inherited query is evaluated first, as an argument, and its refusal ends the test before
    // rows or handlers are looked at.
    return GridPickerCloseQuery(this, TKRForm::CloseQuery());
}

QString TReferenceBook::GetSearchtext()
{
    return FSearchColumns.SearchText(this);
}

void TReferenceBook::PrintExecute(TObject *)
{
    PrintPreview(this);
}

void TReferenceBook::GridListDblClick(TObject *)
{
    PickOnDoubleClick(this);
}

void TReferenceBook::dxOutlookDetailsClick(TObject *)
{
    ToggleSplitter(Named<TcxSplitter>(this, QStringLiteral("cxSplitterBottom")));
}

void TReferenceBook::CheckSearchAction(bool On)
{
    if (auto *search = Named<TAction>(this, QStringLiteral("Search")))
        search->SetChecked(On);
}

TControl *TReferenceBook::ShowSearchGroup(bool On)
{
    CheckSearchAction(On);
    auto *panel = Named<TControl>(this, QStringLiteral("SearchGroupBox"));
    if (panel)
        panel->SetVisible(On);
    return panel;
}

void TReferenceBook::BuildSearchColumnsOnce()
{
    // Once filled, the list is kept even if the grid's columns change later; it is built again
    // only after the combo box has been emptied.
    if (FSearchColumns.Empty(this))
        FSearchColumns.Build(this);
}

} // namespace vel::stdforms
