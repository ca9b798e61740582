// TcxGrid, its levels, table and banded views with their columns and bands, shown through Qt item
// views over the data controller.
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxTexts.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/PublishControl.h"
#include "platform/vcl/ClassRegistry.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QScopeGuard>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vel {

// ------------------------------------------------------------------ published

VEL_PUBLISHED(TcxGridItemDataBinding)
{
    p.Property("FieldName", &TcxGridItemDataBinding::FieldName, &TcxGridItemDataBinding::SetFieldName);
}

VEL_PUBLISHED(TcxGridColumnOptions)
{
    p.Property("Editing", &TcxGridColumnOptions::Editing).Default(true);
    p.Property("Filtering", &TcxGridColumnOptions::Filtering).Default(true);
    p.Property("Focusing", &TcxGridColumnOptions::Focusing).Default(true);
    p.Property("Sorting", &TcxGridColumnOptions::Sorting).Default(true);
}

VEL_PUBLISHED(TcxCustomGridTableItem)
{
    p.Property("Caption", &TcxCustomGridTableItem::Caption, &TcxCustomGridTableItem::SetCaption);
    p.Property("DataBinding", &TcxCustomGridTableItem::DataBinding, &TcxCustomGridTableItem::SetDataBinding);
    p.Property("Options", &TcxCustomGridTableItem::Options, &TcxCustomGridTableItem::SetOptions);
    p.Property("SortIndex", &TcxCustomGridTableItem::SortIndex, &TcxCustomGridTableItem::SetSortIndex).Default(-1);
    p.Property("SortOrder", &TcxCustomGridTableItem::SortOrder, &TcxCustomGridTableItem::SetSortOrder).Default(soNone);
    p.Property("Visible", &TcxCustomGridTableItem::Visible, &TcxCustomGridTableItem::SetVisible).Default(true);
    p.Property("Width", &TcxCustomGridTableItem::Width, &TcxCustomGridTableItem::SetWidth).Default(64);
}

VEL_PUBLISHED(TcxGridDBColumn) {}

VEL_PUBLISHED(TcxGridBandedColumnPosition)
{
    p.Property("BandIndex", &TcxGridBandedColumnPosition::BandIndex, &TcxGridBandedColumnPosition::SetBandIndex)
        .NoDefault();
    p.Property("ColIndex", &TcxGridBandedColumnPosition::ColIndex, &TcxGridBandedColumnPosition::SetColIndex)
        .NoDefault();
    p.Property("RowIndex", &TcxGridBandedColumnPosition::RowIndex, &TcxGridBandedColumnPosition::SetRowIndex)
        .NoDefault();
}

VEL_PUBLISHED(TcxGridDBBandedColumn)
{
    p.Property("Position", &TcxGridDBBandedColumn::Position, &TcxGridDBBandedColumn::SetPosition);
}

VEL_PUBLISHED(TcxGridViewOptions) {}

VEL_PUBLISHED(TcxGridTableOptionsBehavior)
{
    p.Property("ImmediatePost", &TcxGridTableOptionsBehavior::GetImmediatePost, &TcxGridTableOptionsBehavior::SetImmediatePost).Default(false);
    p.Property("IncSearch", &TcxGridTableOptionsBehavior::GetIncSearch, &TcxGridTableOptionsBehavior::SetIncSearch).Default(false);
}

VEL_PUBLISHED(TcxGridTableOptionsData)
{
    p.Property("Appending", &TcxGridTableOptionsData::GetAppending, &TcxGridTableOptionsData::SetAppending).Default(false);
    p.Property("Deleting", &TcxGridTableOptionsData::GetDeleting, &TcxGridTableOptionsData::SetDeleting).Default(true);
    p.Property("Editing", &TcxGridTableOptionsData::GetEditing, &TcxGridTableOptionsData::SetEditing).Default(true);
    p.Property("Inserting", &TcxGridTableOptionsData::GetInserting, &TcxGridTableOptionsData::SetInserting).Default(true);
}

VEL_PUBLISHED(TcxGridTableOptionsSelection)
{
    p.Property("CellSelect", &TcxGridTableOptionsSelection::GetCellSelect, &TcxGridTableOptionsSelection::SetCellSelect).Default(true);
    p.Property("MultiSelect", &TcxGridTableOptionsSelection::GetMultiSelect, &TcxGridTableOptionsSelection::SetMultiSelect).Default(false);
}

VEL_PUBLISHED(TcxGridTableOptionsView)
{
    p.Property("BandHeaders", &TcxGridTableOptionsView::GetBandHeaders, &TcxGridTableOptionsView::SetBandHeaders).Default(true);
    p.Property("ColumnAutoWidth", &TcxGridTableOptionsView::GetColumnAutoWidth, &TcxGridTableOptionsView::SetColumnAutoWidth).Default(false);
    p.Property("GroupByBox", &TcxGridTableOptionsView::GetGroupByBox, &TcxGridTableOptionsView::SetGroupByBox).Default(true);
    p.Property("Header", &TcxGridTableOptionsView::GetHeader, &TcxGridTableOptionsView::SetHeader).Default(true);
    p.Property("Indicator", &TcxGridTableOptionsView::GetIndicator, &TcxGridTableOptionsView::SetIndicator).Default(false);
}

VEL_PUBLISHED(TcxCustomGridView)
{
    p.Property("DataController", &TcxCustomGridView::DataController, &TcxCustomGridView::SetDataController);
}

VEL_PUBLISHED(TcxCustomGridTableView)
{
    p.Event<TNotifyEvent>("OnDblClick", &TcxCustomGridTableView::OnDblClick);
    p.Event<TcxGridFocusedRecordChangedEvent>("OnFocusedRecordChanged", &TcxCustomGridTableView::OnFocusedRecordChanged);
    p.Event<TKeyEvent>("OnKeyDown", &TcxCustomGridTableView::OnKeyDown);
    p.Event<TNotifyEvent>("OnSelectionChanged", &TcxCustomGridTableView::OnSelectionChanged);
    p.Property("OptionsBehavior", &TcxCustomGridTableView::OptionsBehavior, &TcxCustomGridTableView::SetOptionsBehavior);
    p.Property("OptionsData", &TcxCustomGridTableView::OptionsData, &TcxCustomGridTableView::SetOptionsData);
    p.Property("OptionsSelection", &TcxCustomGridTableView::OptionsSelection, &TcxCustomGridTableView::SetOptionsSelection);
    p.Property("OptionsView", &TcxCustomGridTableView::OptionsView, &TcxCustomGridTableView::SetOptionsView);
}

VEL_PUBLISHED(TcxGridDBTableView) {}

VEL_PUBLISHED(TcxGridBand)
{
    p.Property("Caption", &TcxGridBand::Caption, &TcxGridBand::SetCaption);
    p.Property("Visible", &TcxGridBand::Visible, &TcxGridBand::SetVisible).Default(true);
    p.Property("Width", &TcxGridBand::Width, &TcxGridBand::SetWidth).Default(0);
}

VEL_PUBLISHED(TcxGridBands) {}

VEL_PUBLISHED(TcxGridDBBandedTableView)
{
    p.Property("Bands", &TcxGridDBBandedTableView::Bands, &TcxGridDBBandedTableView::SetBands);
}

VEL_PUBLISHED(TcxGridLevel)
{
    p.Property("Caption", &TcxGridLevel::Caption, &TcxGridLevel::SetCaption);
    p.Property("GridView", &TcxGridLevel::GridView, &TcxGridLevel::SetGridView);
}

VEL_PUBLISHED(TcxGrid)
{
    PublishControl(p, "Align Anchors Font ParentFont PopupMenu TabOrder TabStop Visible", {clWindow, true});
}

// ------------------------------------------------------------------ options

#define VEL_ASSIGN_FIELDS(Class, ...)                                                                \
    void Class::Assign(TPersistent *Source)                                                          \
    {                                                                                                \
        auto *s = dynamic_cast<Class *>(Source);                                                     \
        if (!s)                                                                                      \
            return TPersistent::Assign(Source);                                                      \
        auto copy = [&](auto Class::*... f) { ((this->*f = s->*f), ...); };                          \
        copy(__VA_ARGS__);                                                                           \
    }

// Each expansion copies the listed members directly, without going through setters; a source of
// another class goes to TPersistent::Assign. An option added to one of these classes must be added
// to its list here, or Assign leaves it out.
VEL_ASSIGN_FIELDS(TcxGridColumnOptions, &TcxGridColumnOptions::Editing, &TcxGridColumnOptions::Filtering,
                  &TcxGridColumnOptions::Focusing, &TcxGridColumnOptions::Sorting)
VEL_ASSIGN_FIELDS(TcxGridTableOptionsBehavior, &TcxGridTableOptionsBehavior::IncSearch,
                  &TcxGridTableOptionsBehavior::ImmediatePost)
VEL_ASSIGN_FIELDS(TcxGridTableOptionsData, &TcxGridTableOptionsData::Appending, &TcxGridTableOptionsData::Deleting,
                  &TcxGridTableOptionsData::Editing, &TcxGridTableOptionsData::Inserting)
VEL_ASSIGN_FIELDS(TcxGridTableOptionsSelection, &TcxGridTableOptionsSelection::CellSelect,
                  &TcxGridTableOptionsSelection::MultiSelect)
VEL_ASSIGN_FIELDS(TcxGridTableOptionsView, &TcxGridTableOptionsView::BandHeaders,
                  &TcxGridTableOptionsView::ColumnAutoWidth, &TcxGridTableOptionsView::GroupByBox,
                  &TcxGridTableOptionsView::Header, &TcxGridTableOptionsView::Indicator)

// ------------------------------------------------------------------ columns

void TcxGridItemDataBinding::SetFieldName(const QString &Value)
{
    // Setting the same name again does nothing, which spares the view a refresh of its data.
    if (Value == FFieldName)
        return;
    FFieldName = Value;
    if (FChanged)
        FChanged();
}

void TcxGridItemDataBinding::Assign(TPersistent *Source)
{
    // Goes through the setter so that the column owning this binding hears of the new field. The
    // callback itself is not copied; it stays tied to its own column.
    if (auto *s = dynamic_cast<TcxGridItemDataBinding *>(Source))
        SetFieldName(s->FFieldName);
    else
        TPersistent::Assign(Source);
}

// The binding reports a new field name through this callback. The column may not be in a view yet,
// so FGridView is tested at each call; the column owns the binding, so the captured pointer lasts
// as long as the callback.
TcxCustomGridTableItem::TcxCustomGridTableItem(TComponent *AOwner)
    : TComponent(AOwner), FDataBinding(new TcxGridItemDataBinding([this] {
          if (FGridView)
              FGridView->BindingChanged(this);
      })), FOptions(new TcxGridColumnOptions)
{
}

TcxCustomGridTableItem::~TcxCustomGridTableItem()
{
    // The column leaves its view while it is still whole, because RemoveItem reads its sort order
    // and lays the view out again. Freeing the binding first would leave a listed column without
    // one.
    SetGridView(nullptr);
    delete FDataBinding;
    delete FOptions;
}

// Moves the column between views; null just takes it out. FGridView is set before AddItem because
// AddItem lays the view out, and the layout asks the column for its Index, which is -1 without a
// view.
void TcxCustomGridTableItem::SetGridView(TcxCustomGridTableView *Value)
{
    if (Value == FGridView)
        return;
    if (FGridView)
        FGridView->RemoveItem(this);
    FGridView = Value;
    if (Value)
        Value->AddItem(this);
}

int TcxCustomGridTableItem::Index() const
{
    // The place in FItems is also the column number in the model and the logical section in the
    // header, so it can be passed straight to Qt calls. A column without a view, or no longer in
    // the list, gives -1.
    return FGridView ? int(FGridView->FItems.indexOf(const_cast<TcxCustomGridTableItem *>(this))) : -1;
}

void TcxCustomGridTableItem::SetIndex(int Value)
{
    // A column without a view, a target out of range and an unchanged place are ignored without an
    // error. With columns A, B, C, moving A to 2 gives B, C, A.
    const int from = Index();
    if (from < 0 || Value < 0 || Value >= FGridView->ItemCount() || Value == from)
        return;
    FGridView->FItems.move(from, Value);
    FGridView->BindingChanged(this);
}

void TcxCustomGridTableItem::SetCaption(const QString &Value)
{
    FCaption = Value;
    // A caption changes no sizes, so the header text is refreshed without a new layout.
    Changed(false);
}

void TcxCustomGridTableItem::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed(true);
}

void TcxCustomGridTableItem::SetWidth(qint32 Value)
{
    // Negative widths become 0 before the comparison, so -5 on a column of width 0 changes
    // nothing.
    Value = std::max(Value, 0);
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed(true);
}

void TcxCustomGridTableItem::SetSortOrder(TcxDataSortOrder Value)
{
    if (Value == FSortOrder)
        return;
    // Set before the index is worked out, because SortedItems then counts this column too. With
    // two columns sorted already the list holds three, and this one gets index 2, the last key.
    FSortOrder = Value;
    if (Value == soNone)
        FSortIndex = -1;
    else if (FSortIndex < 0)
        FSortIndex = FGridView ? int(FGridView->SortedItems().size()) - 1 : 0;
    if (FGridView)
        FGridView->SortChanged();
}

void TcxCustomGridTableItem::SetSortIndex(qint32 Value)
{
    if (Value == FSortIndex)
        return;
    // Kept even while the column is unsorted. SetSortOrder leaves an index of 0 or more alone, so
    // index and order can be set in either sequence.
    FSortIndex = Value;
    if (FGridView && FSortOrder != soNone)
        FGridView->SortChanged();
}

TField *TcxCustomGridTableItem::Field() const
{
    // Null when there is no view, no data set, no field name or no such field, so callers have to
    // test the result. The field is looked up again on each call and not kept.
    TDataSet *ds = FGridView ? FGridView->DataSet() : nullptr;
    return ds && !FDataBinding->FieldName().isEmpty() ? ds->FindField(FDataBinding->FieldName()) : nullptr;
}

TComponent *TcxCustomGridTableItem::GetParentComponent() const { return FGridView; }

void TcxCustomGridTableItem::SetParentComponent(TComponent *Value)
{
    // A parent that is no table view turns into null here, which takes the column out of its
    // present view.
    SetGridView(dynamic_cast<TcxCustomGridTableView *>(Value));
}

void TcxCustomGridTableItem::Changed(bool Layout)
{
    if (FGridView)
        FGridView->ItemChanged(this, Layout);
}

#define VEL_POSITION_SETTER(Name)                                                                    \
    void TcxGridBandedColumnPosition::Set##Name(qint32 Value)                                        \
    {                                                                                                \
        if (Value != F##Name) {                                                                      \
            F##Name = Value;                                                                         \
            Changed();                                                                               \
        }                                                                                            \
    }
// Each of these setters lays the view out again when its value changes, so setting all three one
// after another can cost three layouts.
VEL_POSITION_SETTER(BandIndex)
VEL_POSITION_SETTER(ColIndex)
VEL_POSITION_SETTER(RowIndex)

void TcxGridBandedColumnPosition::Changed() { FItem->Changed(true); }

void TcxGridBandedColumnPosition::Assign(TPersistent *Source)
{
    if (auto *s = dynamic_cast<TcxGridBandedColumnPosition *>(Source)) {
        // Writes the fields directly and reports once, so the view does not lay out with a
        // half-copied position.
        FBandIndex = s->FBandIndex;
        FColIndex = s->FColIndex;
        FRowIndex = s->FRowIndex;
        Changed();
    } else {
        TPersistent::Assign(Source);
    }
}

TcxGridDBBandedColumn::TcxGridDBBandedColumn(TComponent *AOwner)
    : TcxGridDBColumn(AOwner), FPosition(new TcxGridBandedColumnPosition(this))
{
}

TcxGridDBBandedColumn::~TcxGridDBBandedColumn()
{
    // The view sorts its banded columns by Position, so a listed column needs a live one. Leaving
    // here, before FPosition is freed, keeps that true; the same call in the base destructor then
    // finds nothing left to do.
    SetGridView(nullptr);
    delete FPosition;
}

// ------------------------------------------------------------------ the Qt site of a table view

namespace {

// The table of a view: paints the "no data" text over an empty grid and hands keys to the view.
class TcxGridSiteTable : public QTableView {
public:
    TcxGridSiteTable(TcxCustomGridTableView *View, QWidget *Parent) : QTableView(Parent), FView(View) {}

protected:
    void paintEvent(QPaintEvent *Event) override
    {
        QTableView::paintEvent(Event);
        // Drawn after the base class so the text lies on top of the empty viewport, 8 pixels below
        // its upper edge.
        if (model() && model()->rowCount() == 0) {
            QPainter painter(viewport());
            painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
            painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                             cxGetResourceString(QStringLiteral("scxGridNoDataInfoText")));
        }
        // The focused cell stands out inside the focused row, where the keys act.
        if (hasFocus() && currentIndex().isValid() && state() != QAbstractItemView::EditingState) {
            QPainter painter(viewport());
            painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
            painter.drawRect(visualRect(currentIndex()).adjusted(1, 1, -2, -2));
        }
    }
    void keyPressEvent(QKeyEvent *Event) override
    {
        // The view's handler sees the key before the record keys and Qt do, and can set it to 0 to
        // stop it there. While a cell editor is open the handler is not called.
        if (FView && FView->OnKeyDown.Code && state() != QAbstractItemView::EditingState) {
            Word key = QtKeyToVirtualKey(Event->key());
            SafeDispatch(FView, [&] { TKeyEvent::Call(FView->OnKeyDown, FView.data(), key, ShiftStateOf(Event->modifiers())); });
            if (key == 0)
                return;
        }
        if (FView && state() != QAbstractItemView::EditingState && RecordKey(Event))
            return;
        QTableView::keyPressEvent(Event);
    }
    // The keys the grid of the suite gives a record outside a cell editor: Ins adds one where the
    // view allows inserting, Ctrl+Del deletes the focused one (asking) where it allows deleting,
    // Enter edits the cell, Esc drops the row's edit and else goes to the form (its Cancel button).
    bool RecordKey(QKeyEvent *Event)
    {
        // Returns true when the key is used up. On false keyPressEvent passes it to QTableView, so
        // a key the view's options forbid still gets its usual Qt meaning.
        TcxGridTableOptionsData *data = FView->OptionsData();
        TcxGridDBDataController *controller = FView->DataController();
        // Qt marks keys of the numeric pad with a modifier of their own; without this mask Enter,
        // Ins and Del from the pad would fail the comparisons below.
        const Qt::KeyboardModifiers modifiers = Event->modifiers() & ~Qt::KeypadModifier;
        // Starts as true, so an Esc dispatch that ends before setting it counts as handled.
        bool taken = true;
        switch (Event->key()) {
        case Qt::Key_Insert:
            if (modifiers != Qt::NoModifier || !data->Inserting || !data->Editing || !controller->DataSet())
                return false;
            SafeDispatch(FView, [&] { controller->Insert(); });
            return true;
        case Qt::Key_Delete:
            if (modifiers != Qt::ControlModifier || !data->Deleting || FView->FocusedRecordIndex() < 0)
                return false;
            // The key is used up whatever the answer; the record goes only on Yes.
            SafeDispatch(FView, [&] {
                if (MessageDlg(cxGetResourceString(QStringLiteral("scxGridDeletingFocusedConfirmationText")),
                               mtConfirmation, {mbYes, mbNo}) == mrYes)
                    controller->DeleteFocused();
            });
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (modifiers != Qt::NoModifier || !currentIndex().isValid() || editTriggers() == NoEditTriggers ||
                !(model()->flags(currentIndex()) & Qt::ItemIsEditable))
                return false;
            edit(currentIndex());
            // The editor may fail to open. The key then counts as unused and goes on to Qt.
            return state() == QAbstractItemView::EditingState;
        case Qt::Key_Escape:
            // The first Esc drops the edit and a second one reaches the form, so one key press
            // cannot both cancel the row and close the window.
            if (controller->IsEditing()) {
                SafeDispatch(FView, [&] { controller->Cancel(); });
                return true;
            }
            SafeDispatch(FView, [&] {
                TCustomForm *form = FView->Control() ? FView->Control()->GetParentForm() : nullptr;
                taken = form && form->DialogKey(VK_ESCAPE);
            });
            return taken;
        default: return false;
        }
    }
    // A double click with a handler is the handler's and opens no cell editor: a picker's
    // double click closes its window, which would leave the row it picked being edited.
    void mouseDoubleClickEvent(QMouseEvent *Event) override
    {
        if (!FView || !FView->OnDblClick) {
            QTableView::mouseDoubleClickEvent(Event);
            return;
        }
        // The double-click trigger is taken out just for the base call, which reports the double
        // click and so runs the view's handler. The other triggers stay as they were.
        const EditTriggers triggers = editTriggers();
        const EditTriggers during = triggers & ~QAbstractItemView::DoubleClicked;
        setEditTriggers(during);
        // The handler may close the window and destroy this table, so self is checked before any
        // member is used again.
        QPointer<TcxGridSiteTable> self(this);
        QTableView::mouseDoubleClickEvent(Event);
        // If the handler caused a layout, UpdateSite has set triggers of its own. They are kept:
        // the old ones return only when nothing else changed them.
        if (self && editTriggers() == during)
            setEditTriggers(triggers);
    }

private:
    // Turns null when the view is destroyed, which is why the event handlers test it before use.
    QPointer<TcxCustomGridTableView> FView;
};

// CreateSite gives the filter box this name and UpdateSite finds it by the name, so no pointer to
// the box is kept.
const char *const FilterBoxName = "cxGridFilterBox";

// The band headers over a banded view's column headers: each band's caption over its columns.
class TcxGridBandHeader : public QWidget {
public:
    TcxGridBandHeader(TcxGridDBBandedTableView *View, QTableView *Table, QWidget *Parent)
        : QWidget(Parent), FView(View), FTable(Table)
    {
        setFixedHeight(Table->horizontalHeader()->sizeHint().height());
        // The band header stores no column positions. It reads them from the column header at each
        // paint, so it has to repaint whenever sections are resized or moved, the header's
        // geometry changes or the table scrolls sideways.
        auto update = [this] { this->update(); };
        QHeaderView *header = Table->horizontalHeader();
        QObject::connect(header, &QHeaderView::sectionResized, this, update);
        QObject::connect(header, &QHeaderView::sectionMoved, this, update);
        QObject::connect(header, &QHeaderView::geometriesChanged, this, update);
        QObject::connect(Table->horizontalScrollBar(), &QScrollBar::valueChanged, this, update);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!FView)
            return;
        QPainter painter(this);
        QHeaderView *header = FTable->horizontalHeader();
        // Section positions count from the column header's own left edge, which lies further right
        // when the row indicator is shown. The offset turns them into positions in this widget.
        const int offset = mapFromGlobal(header->mapToGlobal(QPoint(0, 0))).x(); // a sibling of the header
        for (int b = 0; b < FView->Bands()->Count(); ++b) {
            // Starts as an impossible span. A band without visible columns never narrows it, so
            // left stays above right and the band is skipped.
            int left = INT_MAX, right = INT_MIN;
            for (TcxCustomGridTableItem *item : FView->VisibleItemsInOrder()) {
                auto *column = dynamic_cast<TcxGridDBBandedColumn *>(item);
                if (!column || column->Position()->BandIndex() != b)
                    continue;
                // The band spans from its leftmost to its rightmost column. Columns at 0 with
                // width 64 and at 64 with width 100 give a band from 0 to 164.
                const int x = header->sectionViewportPosition(item->Index());
                left = std::min(left, x);
                right = std::max(right, x + header->sectionSize(item->Index()));
            }
            if (left >= right)
                continue;
            QStyleOptionHeader option;
            option.initFrom(this);
            option.rect = QRect(offset + left, 0, right - left, height());
            option.text = FView->Bands()->Items(b)->Caption();
            option.textAlignment = Qt::AlignCenter;
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

private:
    QPointer<TcxGridDBBandedTableView> FView;
    QTableView *FTable;
};

} // namespace

// ------------------------------------------------------------------ views

TcxCustomGridView::TcxCustomGridView(TComponent *AOwner)
    : TComponent(AOwner), FDataController(new TcxGridDBDataController(this))
{
}

TcxCustomGridView::~TcxCustomGridView()
{
    // The site goes first because its table shows the controller's model, and the controller is
    // freed last. In a table view the derived destructor has already deleted the site, so this
    // pointer is null and the line does nothing.
    delete FSite.data();
    if (FGrid)
        FGrid->RemoveView(this);
    delete FDataController;
}

TComponent *TcxCustomGridView::GetParentComponent() const { return FGrid; }

void TcxCustomGridView::SetParentComponent(TComponent *Value)
{
    // A parent that is no grid is ignored, so the view stays where it was; a column given a wrong
    // parent leaves its view instead.
    if (auto *grid = dynamic_cast<TcxGrid *>(Value))
        grid->AddView(this);
}

void TcxCustomGridView::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // A data source that goes leaves an empty view, not one that reads through it.
    if (Operation == opRemove && FDataController && AComponent == FDataController->DataSource())
        FDataController->SetDataSource(nullptr);
}

void TcxCustomGridView::SetFocus()
{
    if (FGrid)
        FGrid->SetFocus();
}

// The grid's focus counts just for the view it shows, so a view on a second level is not focused.
bool TcxCustomGridView::Focused() const { return FGrid && FGrid->Focused() && FGrid->ActiveView() == this; }

void TcxCustomGridView::FocusedRecordChanged(int, int) {}
void TcxCustomGridView::SelectionChanged() {}
void TcxCustomGridView::LayoutChanged() {}

TcxCustomGridTableView::TcxCustomGridTableView(TComponent *AOwner)
    : TcxCustomGridView(AOwner), FOptionsBehavior(new TcxGridTableOptionsBehavior),
      FOptionsData(new TcxGridTableOptionsData), FOptionsSelection(new TcxGridTableOptionsSelection),
      FOptionsView(new TcxGridTableOptionsView)
{
    // A change in any of the four option groups leads to a layout, except while loading, when the
    // columns and options may still be incomplete.
    for (TcxGridViewOptions *options : std::initializer_list<TcxGridViewOptions *>{
             FOptionsBehavior, FOptionsData, FOptionsSelection, FOptionsView})
        options->OnChanged = [this] {
            if (!IsLoading())
                LayoutChanged();
        };
}

TcxCustomGridTableView::~TcxCustomGridTableView()
{
    // Columns belong to their owner and can outlive the view. Clearing their back pointer keeps
    // their destructors from calling RemoveItem on a view that is gone.
    for (const QPointer<TcxCustomGridTableItem> &item : QList(FItems))
        if (item)
            item->FGridView = nullptr;
    FItems.clear();
    // Deleted here and not left to the base class, because the site's signal handlers read the
    // columns and options that go away with this class.
    delete FSite.data();
    delete FOptionsBehavior;
    delete FOptionsData;
    delete FOptionsSelection;
    delete FOptionsView;
}

TcxCustomGridTableItem *TcxCustomGridTableView::Items(int Index) const
{
    // An index out of range gives null, so the header handlers can pass on the section number they
    // get, even -1 for a click beside the columns.
    return Index >= 0 && Index < FItems.size() ? FItems[Index].data() : nullptr;
}

TcxCustomGridTableItem *TcxCustomGridTableView::GetColumnByFieldName(const QString &FieldName) const
{
    // Field names are compared without case. When several columns show the same field, the first
    // one in column order wins.
    for (const auto &item : FItems)
        if (item && item->DataBinding()->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

void TcxCustomGridTableView::AddItem(TcxCustomGridTableItem *Item)
{
    // The list may change only between these two calls, so that whatever shows the model learns of
    // the new column count together with the change.
    FDataController->Model()->BeginColumnsChange();
    FItems.append(Item);
    FDataController->Model()->EndColumnsChange();
    // A column can have got its sort order before it joined the view; the rows need sorting by it
    // now.
    if (Item->SortOrder() != soNone)
        SortChanged();
    LayoutChanged();
}

void TcxCustomGridTableView::RemoveItem(TcxCustomGridTableItem *Item)
{
    FDataController->Model()->BeginColumnsChange();
    FItems.removeAll(Item);
    FDataController->Model()->EndColumnsChange();
    // Filter conditions on this column would otherwise go on pointing at a column the view no
    // longer has.
    FDataController->Filter().RemoveItemsOf(Item);
    if (Item->SortOrder() != soNone)
        SortChanged();
    LayoutChanged();
}

void TcxCustomGridTableView::ItemChanged(TcxCustomGridTableItem *Item, bool Layout)
{
    // A column not in the list has index -1 and tells the model nothing. The signal makes the
    // header read the caption again.
    const int index = Item->Index();
    if (index >= 0)
        emit FDataController->Model()->headerDataChanged(Qt::Horizontal, index, index);
    if (Layout && index >= 0)
        LayoutChanged();
}

void TcxCustomGridTableView::BindingChanged(TcxCustomGridTableItem *Item)
{
    // A column bound to another field (or moved) shows other values.
    if (Item->Index() >= 0 && !IsLoading())
        FDataController->Refresh();
}

QList<TcxCustomGridTableItem *> TcxCustomGridTableView::SortedItems() const
{
    QList<TcxCustomGridTableItem *> sorted;
    for (const auto &item : FItems)
        if (item && item->SortOrder() != soNone)
            sorted << item;
    // The result runs from the main sort key to the last one. The sort is stable, so columns with
    // the same SortIndex keep their column order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](auto *a, auto *b) { return a->SortIndex() < b->SortIndex(); });
    return sorted;
}

// Makes the column the last sort key, or the sole one without Add. With A at 0 and B at 1, adding
// A again gives B 0 and A 1. An order of soNone takes the column out and leaves the others sorted
// when Add is set.
void TcxCustomGridTableView::SortByColumn(TcxCustomGridTableItem *Column, TcxDataSortOrder Order, bool Add)
{
    if (!Column || Column->GridView() != this)
        throw EListError(QStringLiteral("%1: the column is not one of the view's").arg(Name()));
    QList<TcxCustomGridTableItem *> sorted = SortedItems();
    sorted.removeAll(Column);
    if (!Add) {
        for (auto *item : sorted) {
            // The fields are written directly: the setters would refresh the data for each column,
            // while here one SortChanged at the end covers them all.
            item->FSortOrder = soNone;
            item->FSortIndex = -1;
        }
        sorted.clear();
    }
    Column->FSortOrder = Order;
    if (Order != soNone)
        sorted << Column;
    else
        Column->FSortIndex = -1;
    // Renumbers from 0 without gaps, whatever indexes the columns had before.
    for (int i = 0; i < sorted.size(); ++i)
        sorted[i]->FSortIndex = i;
    SortChanged();
}

void TcxCustomGridTableView::SortChanged()
{
    // Sorting waits until the columns and their fields have been read; Loaded picks up the flag.
    if (IsLoading()) {
        FSortChangedWhileLoading = true;
        return;
    }
    FDataController->Refresh();
}

QList<TcxCustomGridTableItem *> TcxCustomGridTableView::VisibleItemsInOrder() const
{
    QList<TcxCustomGridTableItem *> items;
    for (const auto &item : FItems)
        if (item && item->Visible())
            items << item;
    return items;
}

void TcxCustomGridTableView::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    for (const auto &item : FItems)
        if (item && item->Owner() == Root)
            Proc(item);
}

void TcxCustomGridTableView::Loaded()
{
    TcxCustomGridView::Loaded();
    // The exchange stands first so that the flag is cleared in every case. It also catches a sort
    // that was set and taken away again while loading, which SortedItems alone would miss.
    if (std::exchange(FSortChangedWhileLoading, false) || !SortedItems().isEmpty())
        FDataController->Refresh();
}

void TcxCustomGridTableView::DblClick() { TNotifyEvent::Call(OnDblClick, this); }

QTableView *TcxCustomGridTableView::TableSite() const
{
    // Null until CreateSite has run and again after the site is deleted, so callers test it before
    // touching the table.
    return FSite ? FSite->findChild<QTableView *>() : nullptr;
}

// Builds the widgets from top to bottom: band headers for a banded view, the table, then the
// filter box. It then connects what the user does to the data controller, and UpdateSite applies
// the options. All the widgets are children of the site, so deleting it frees them together.
QWidget *TcxCustomGridTableView::CreateSite(QWidget *Parent)
{
    auto *site = new QWidget(Parent);
    auto *layout = new QVBoxLayout(site);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *table = new TcxGridSiteTable(this, site);
    // Has to come before the connections below: setModel gives the table a new selection model,
    // and a connection to an earlier one would hear nothing.
    table->setModel(FDataController->Model());
    if (auto *banded = dynamic_cast<TcxGridDBBandedTableView *>(this)) {
        auto *bands = new TcxGridBandHeader(banded, table, site);
        bands->setObjectName(QStringLiteral("cxGridBandHeader"));
        layout->addWidget(bands);
    }
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    layout->addWidget(table, 1);

    // The filter box: what the filter keeps, and a button that clears it.
    auto *box = new QWidget(site);
    box->setObjectName(QLatin1String(FilterBoxName));
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(4, 2, 4, 2);
    auto *clear = new QToolButton(box);
    clear->setText(QStringLiteral("\u2715"));
    clear->setToolTip(cxGetResourceString(QStringLiteral("scxGridFilterClear")));
    boxLayout->addWidget(clear);
    boxLayout->addWidget(new QLabel(box), 1);
    layout->addWidget(box);
    // The view is the receiver of these connections, so they end when it is destroyed.
    QObject::connect(clear, &QToolButton::clicked, this, [this] {
        SafeDispatch(this, [this] { FDataController->Filter().Clear(); });
    });

    // Set before the final UpdateSite, which finds the table through FSite and would otherwise do
    // nothing.
    FSite = site;
    QObject::connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [this](const QModelIndex &current) {
                         // Moves made by FocusToSite also raise this signal. Without the test the
                         // controller's own change would come back to it as if the user had made
                         // it.
                         if (FUpdatingSite || !current.isValid())
                             return;
                         SafeDispatch(this, [&] { FDataController->SetFocusedRecordIndex(current.row(), true); });
                     });
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, table] {
        if (FUpdatingSite)
            return;
        // Sends the full set of selected rows and not the difference, so the controller needs no
        // earlier state to follow it.
        std::vector<int> rows;
        for (const QModelIndex &i : table->selectionModel()->selectedRows())
            rows.push_back(i.row());
        SafeDispatch(this, [&] { FDataController->SetSelectedRows(rows); });
    });
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        TcxCustomGridTableItem *item = Items(section);
        if (!item || !item->Options()->Sorting)
            return;
        const bool add = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        SafeDispatch(this, [&] {
            // An unsorted or descending column becomes ascending and an ascending one descending,
            // so clicks never remove the sort. With Shift held the column joins the present keys.
            SortByColumn(item, item->SortOrder() == soAscending ? soDescending : soAscending, add);
        });
    });
    // The column's filter menu: every value it holds, and all of them.
    table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(table->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this, table](const QPoint &pos) {
        TcxCustomGridTableItem *item = Items(table->horizontalHeader()->logicalIndexAt(pos));
        if (!item || !item->Options()->Filtering)
            return;
        QMenu menu(table);
        // The menu runs an event loop of its own, in which the column can be destroyed; the
        // guarded pointer is tested before the filter is set.
        QPointer<TcxCustomGridTableItem> guard = item;
        auto choose = [this, guard](const Variant &v) {
            if (guard)
                SafeDispatch(this, [&] { FDataController->FilterByValue(guard, v); });
        };
        // The entry for all values hands over Null where the other entries hand over one of the
        // column's values.
        QObject::connect(menu.addAction(cxGetResourceString(QStringLiteral("scxGridFilterAll"))), &QAction::triggered,
                         &menu, [choose] { choose(Variant::Null()); });
        SafeDispatch(this, [&] {
            for (const Variant &v : FDataController->ColumnValues(item->Index(), 200))
                QObject::connect(menu.addAction(VarToStr(v)), &QAction::triggered, &menu, [choose, v] { choose(v); });
        });
        // Blocks until the menu closes. The menu is local and is the context of its connections,
        // so they end with it.
        menu.exec(table->horizontalHeader()->mapToGlobal(pos));
    });
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only widths dragged by the user are kept. Sizes set by ApplyColumnsToSite or by
        // stretching would otherwise overwrite the column's own width. The field is written
        // directly, since SetWidth would lay the grid out again in the middle of a drag.
        if (FUpdatingSite || FOptionsView->ColumnAutoWidth)
            return;
        if (TcxCustomGridTableItem *item = Items(section))
            item->FWidth = size;
    });
    QObject::connect(table, &QTableView::doubleClicked, this, [this] { SafeDispatch(this, [this] { DblClick(); }); });
    UpdateSite();
    return site;
}

// Brings the widgets in line with the options, columns, filter, focus and selection. It starts
// from the present state each time, so it can be called after any change, and it returns at once
// when there is no site.
void TcxCustomGridTableView::UpdateSite()
{
    QTableView *table = TableSite();
    if (!table)
        return;
    // A counter and not a flag, because the calls nest: FocusToSite raises it from 1 to 2 and back
    // to 1, and the signals stay muted until this method ends. The guard lowers it on every way
    // out.
    ++FUpdatingSite;
    auto done = qScopeGuard([this] { --FUpdatingSite; });
    QHeaderView *header = table->horizontalHeader();
    header->setVisible(FOptionsView->Header);
    header->setSectionsClickable(true);
    table->verticalHeader()->setVisible(FOptionsView->Indicator);
    if (QWidget *bands = FSite->findChild<QWidget *>(QStringLiteral("cxGridBandHeader"))) {
        // The cast holds because CreateSite adds this widget for a banded view alone.
        auto *banded = static_cast<TcxGridDBBandedTableView *>(this);
        bands->setVisible(FOptionsView->BandHeaders && banded->Bands()->Count() > 0);
        bands->update();
    }
    table->verticalHeader()->setFixedWidth(FOptionsView->Indicator ? 14 : 0);
    table->setSelectionMode(FOptionsSelection->MultiSelect ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
    QAbstractItemView::EditTriggers triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed;
    // With incremental search on, a typed character must not open an editor; a double click or the
    // edit key still does.
    if (!FOptionsBehavior->IncSearch)
        triggers |= QAbstractItemView::AnyKeyPressed;
    table->setEditTriggers(FOptionsData->Editing ? triggers : QAbstractItemView::NoEditTriggers);
    // Columns come before the focus, because FocusToSite looks at which columns are hidden when it
    // chooses a cell.
    ApplyColumnsToSite();
    if (QWidget *box = FSite->findChild<QWidget *>(QLatin1String(FilterBoxName))) {
        const TcxDataFilterCriteria &filter = FDataController->Filter();
        // The box shows just while a filter is both switched on and not empty; an inactive filter
        // keeps its conditions without being displayed.
        box->setVisible(filter.Active() && !filter.IsEmpty());
        box->findChild<QLabel *>()->setText(filter.FilterText());
    }
    FocusToSite();
    SelectionToSite();
}

void TcxCustomGridTableView::ApplyColumnsToSite()
{
    QTableView *table = TableSite();
    QHeaderView *header = table->horizontalHeader();
    const QList<TcxCustomGridTableItem *> shown = VisibleItemsInOrder();
    for (int i = 0; i < ItemCount(); ++i) {
        TcxCustomGridTableItem *item = Items(i);
        // Asks the ordered list and not the column's Visible, since a banded view also leaves out
        // the columns of a hidden band.
        table->setColumnHidden(i, !shown.contains(item));
        if (!FOptionsView->ColumnAutoWidth)
            header->resizeSection(i, item->Width());
    }
    // Stretch shares the table's width among the columns, which is why their own widths are
    // applied only without ColumnAutoWidth.
    header->setSectionResizeMode(FOptionsView->ColumnAutoWidth ? QHeaderView::Stretch : QHeaderView::Interactive);
    // Fills the places from left to right. With sections 0, 1, 2 and the wanted order 2, 0, 1,
    // moving section 2 to the front already puts the other two right. Later moves take from
    // further right, so settled places stay put, and hidden columns end up last.
    for (int pos = 0; pos < shown.size(); ++pos) {
        const int logical = shown[pos]->Index();
        const int visual = header->visualIndex(logical);
        if (visual != pos && visual >= 0)
            header->moveSection(visual, pos);
    }
    const QList<TcxCustomGridTableItem *> sorted = SortedItems();
    header->setSortIndicatorShown(!sorted.isEmpty());
    // The header has room for one arrow, so it marks the main sort key even when several columns
    // sort.
    if (!sorted.isEmpty())
        header->setSortIndicator(sorted.first()->Index(),
                                 sorted.first()->SortOrder() == soAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TcxCustomGridTableView::FocusToSite()
{
    QTableView *table = TableSite();
    if (!table)
        return;
    ++FUpdatingSite;
    auto done = qScopeGuard([this] { --FUpdatingSite; });
    const int row = FocusedRecordIndex();
    // Without a focused record the table gets an invalid current index; NoUpdate leaves the
    // selection as it is.
    if (row < 0) {
        table->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    // Keeps the user in the same column when the record changes. If there is none, or it has been
    // hidden, the first shown column is taken, or 0 when none is shown.
    int column = table->currentIndex().isValid() ? table->currentIndex().column() : -1;
    if (column < 0 || table->isColumnHidden(column)) {
        const QList<TcxCustomGridTableItem *> shown = VisibleItemsInOrder();
        column = shown.isEmpty() ? 0 : shown.first()->Index();
    }
    const QModelIndex index = FDataController->Model()->index(row, column);
    // With multiple selection just the current cell moves, because SelectionToSite sets the
    // selected rows. With single selection the focused row is also the selected one, so both
    // change together.
    table->selectionModel()->setCurrentIndex(
        index, FOptionsSelection->MultiSelect ? QItemSelectionModel::NoUpdate
                                              : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(index);
}

void TcxCustomGridTableView::SelectionToSite()
{
    QTableView *table = TableSite();
    // With single selection FocusToSite has already selected the row, so there is nothing to do
    // here.
    if (!table || !FOptionsSelection->MultiSelect)
        return;
    ++FUpdatingSite;
    auto done = qScopeGuard([this] { --FUpdatingSite; });
    QItemSelection selection;
    const int columns = FDataController->Model()->columnCount();
    for (int i = 0; i < SelectedRecordCount(); ++i) {
        const int row = FDataController->SelectedRecordIndex(i);
        // A selected record with a negative row index has no row to mark and is left out. The
        // range runs from the first to the last model column, so the full row is marked.
        if (row >= 0 && columns > 0)
            selection.select(FDataController->Model()->index(row, 0), FDataController->Model()->index(row, columns - 1));
    }
    // One call replaces the old selection with the collected ranges, so the table does not pass
    // through a state for each row.
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TcxCustomGridTableView::FocusedRecordChanged(int Prev, int Focused)
{
    auto *model = FDataController->Model();
    // Both rows redraw their indicator, the one left and the one entered. Either can be -1, and
    // Prev can lie beyond the end when records have gone, so both are checked against the row
    // count.
    for (int row : {Prev, Focused})
        if (row >= 0 && row < model->rowCount())
            emit model->headerDataChanged(Qt::Vertical, row, row);
    FocusToSite();
    // The table is brought up to date even when the index is the same, but the event reports real
    // moves only, and none while loading.
    if (!IsLoading() && Prev != Focused)
        TcxGridFocusedRecordChangedEvent::Call(OnFocusedRecordChanged, this, Prev, Focused);
}

void TcxCustomGridTableView::SelectionChanged()
{
    // The table is updated first, so a handler finds it in step with the controller.
    SelectionToSite();
    if (!IsLoading())
        TNotifyEvent::Call(OnSelectionChanged, this);
}

void TcxCustomGridTableView::LayoutChanged() { UpdateSite(); }

TcxCustomGridTableItem *TcxGridDBTableView::CreateColumn()
{
    // The column belongs to the view's owner and not to the view, so destroying the view detaches
    // the column without freeing it.
    auto *column = new TcxGridDBColumn(Owner());
    column->SetGridView(this);
    return column;
}

// ------------------------------------------------------------------ bands

void TcxGridBand::Assign(TPersistent *Source)
{
    if (auto *s = dynamic_cast<TcxGridBand *>(Source)) {
        FCaption = s->FCaption;
        FVisible = s->FVisible;
        FWidth = s->FWidth;
        // The three fields are written directly, so the view lays out once for the whole copy.
        Changed(true);
    } else {
        TCollectionItem::Assign(Source);
    }
}

TcxGridBands::TcxGridBands(TcxGridDBBandedTableView *View)
    : TOwnedCollection(View, TcxGridBand::StaticClass()), FView(View)
{
}

void TcxGridBands::Update(TCollectionItem *)
{
    // Runs for a change in any band; the whole view is laid out, since one band's visibility can
    // move the columns of the others.
    FView->LayoutChanged();
}

TcxGridDBBandedTableView::TcxGridDBBandedTableView(TComponent *AOwner)
    : TcxGridDBTableView(AOwner), FBands(new TcxGridBands(this))
{
}

TcxGridDBBandedTableView::~TcxGridDBBandedTableView()
{
    // The band header in the site paints from Bands(), so the site has to go before the bands do.
    delete FSite.data();
    delete FBands;
    // The base destructors still run after this; a null pointer marks the bands as gone, and
    // VisibleItemsInOrder tests for it.
    FBands = nullptr;
}

TcxCustomGridTableItem *TcxGridDBBandedTableView::CreateColumn()
{
    auto *column = new TcxGridDBBandedColumn(Owner());
    column->SetGridView(this);
    return column;
}

QList<TcxCustomGridTableItem *> TcxGridDBBandedTableView::VisibleItemsInOrder() const
{
    // Starts from the visible columns in list order, drops those without a shown band, then sorts
    // by position. CreateSite's table and the band header both follow this order, which keeps a
    // band's columns side by side.
    QList<TcxCustomGridTableItem *> items = TcxGridDBTableView::VisibleItemsInOrder();
    auto position = [](TcxCustomGridTableItem *i) {
        auto *c = dynamic_cast<TcxGridDBBandedColumn *>(i);
        return c ? c->Position() : nullptr;
    };
    // A column of a band that is hidden or not there is not shown.
    items.removeIf([&](TcxCustomGridTableItem *i) {
        auto *pos = position(i);
        // A view without bands shows all its visible columns, and a column without a band position
        // is kept too.
        if (!pos || !FBands || FBands->Count() == 0)
            return false;
        return pos->BandIndex() < 0 || pos->BandIndex() >= FBands->Count() || !FBands->Items(pos->BandIndex())->Visible();
    });
    // Orders by band, then row, then column: (1,0,0), (0,0,1), (0,0,0) become (0,0,0), (0,0,1),
    // (1,0,0). RowIndex just affects the order here; a second row follows the first on the same
    // line. Equal positions keep list order.
    std::stable_sort(items.begin(), items.end(), [&](auto *a, auto *b) {
        auto *pa = position(a), *pb = position(b);
        if (!pa || !pb)
            return false;
        return std::tuple(pa->BandIndex(), pa->RowIndex(), pa->ColIndex()) <
               std::tuple(pb->BandIndex(), pb->RowIndex(), pb->ColIndex());
    });
    return items;
}

// ------------------------------------------------------------------ levels and grid

TcxGridLevel::~TcxGridLevel()
{
    // The level takes itself out so the grid does not go on showing the view of a level that is
    // gone.
    if (FGrid)
        FGrid->RemoveLevel(this);
}

void TcxGridLevel::SetGridView(TcxCustomGridView *Value)
{
    if (Value == FGridView)
        return;
    // Stored before the grid is told, because ActiveView reads this pointer to find the view to
    // show.
    FGridView = Value;
    if (FGrid)
        FGrid->ActiveViewChanged();
}

TComponent *TcxGridLevel::GetParentComponent() const { return FGrid; }

void TcxGridLevel::SetParentComponent(TComponent *Value)
{
    if (auto *grid = dynamic_cast<TcxGrid *>(Value))
        grid->AddLevelObject(this);
}

TcxGrid::TcxGrid(TComponent *AOwner) : TWinControl(AOwner)
{
    InitColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 250, 200);
}

TcxGrid::~TcxGrid()
{
    // Views and levels belong to their owner and can outlive the grid. With the back pointer
    // cleared, their destructors do not call a grid that is gone.
    for (const auto &view : FViews)
        if (view)
            view->FGrid = nullptr;
    for (const auto &level : FLevels)
        if (level)
            level->FGrid = nullptr;
}

void TcxGrid::AddView(TcxCustomGridView *View)
{
    if (View->FGrid == this)
        return;
    // A view sits in one grid at a time, so it leaves the old grid's list before it enters this
    // one.
    if (View->FGrid)
        View->FGrid->RemoveView(View);
    View->FGrid = this;
    FViews.append(View);
}

void TcxGrid::RemoveView(TcxCustomGridView *View)
{
    FViews.removeAll(View);
    View->FGrid = nullptr;
    // FShownView must not point at a view the grid no longer has; UpdatePeer and SetFocus both
    // read through it.
    if (FShownView == View)
        FShownView = nullptr;
}

void TcxGrid::AddLevelObject(TcxGridLevel *Level)
{
    if (Level->FGrid == this)
        return;
    Level->FGrid = this;
    FLevels.append(Level);
    // The new level may be the first one with a view, which then becomes the one shown.
    ActiveViewChanged();
}

void TcxGrid::RemoveLevel(TcxGridLevel *Level)
{
    FLevels.removeAll(Level);
    Level->FGrid = nullptr;
    ActiveViewChanged();
}

TcxCustomGridView *TcxGrid::CreateView(TClass ViewClass)
{
    // Checking the class first makes the cast below hold; a null class is refused by the same
    // exception, with an empty name in its text.
    if (!ViewClass || !ViewClass->InheritsFrom(TcxCustomGridView::StaticClass()))
        throw EListError(QStringLiteral("%1: not a grid view class").arg(ViewClass ? ViewClass->ClassName() : QString()));
    auto *view = static_cast<TcxCustomGridView *>(ViewClass->CreateComponent(Owner()));
    AddView(view);
    return view;
}

TcxGridLevel *TcxGrid::AddLevel()
{
    auto *level = new TcxGridLevel(Owner());
    AddLevelObject(level);
    return level;
}

// The first level that has a view decides, in the order the levels were added. Levels without a
// view are passed over, and with none at all the grid shows nothing.
TcxCustomGridView *TcxGrid::ActiveView() const
{
    for (const auto &level : FLevels)
        if (level && level->GridView())
            return level->GridView();
    return nullptr;
}

void TcxGrid::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    TWinControl::GetChildren(Proc, Root);
    // Hands out just the views and levels that Root owns; those of another owner are left to it.
    for (const auto &view : FViews)
        if (view && view->Owner() == Root)
            Proc(view);
    for (const auto &level : FLevels)
        if (level && level->Owner() == Root)
            Proc(level);
}

void TcxGrid::SetFocus()
{
    TWinControl::SetFocus();
    // The focus goes on to the table inside the site, because the record keys are handled there
    // and not in the surrounding widget.
    if (FShownView && FShownView->Site())
        if (auto *table = FShownView->Site()->findChild<QTableView *>())
            table->setFocus();
}

void TcxGrid::ActiveViewChanged()
{
    // Before the peer exists there is nothing to switch, and an unchanged active view keeps its
    // site with the user's scroll position.
    if (FPeer && ActiveView() != FShownView)
        UpdatePeer();
}

// Makes an empty holder without margins; UpdatePeer puts the site of the active view into it.
QWidget *TcxGrid::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *widget = new QWidget(ParentWidget);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

void TcxGrid::UpdatePeer()
{
    TWinControl::UpdatePeer();
    TcxCustomGridView *view = ActiveView();
    // Nothing to do while the same view still has its site. If the site has been destroyed in the
    // meantime, the test fails and a new one is built.
    if (view == FShownView && (!view || view->Site()))
        return;
    // A grid shows one site at a time. Deleting the old one also empties that view's FSite, so its
    // UpdateSite does nothing until it is shown again.
    if (FShownView)
        delete FShownView->FSite.data();
    FShownView = view;
    if (view) {
        QWidget *site = view->CreateSite(FPeer);
        FPeer->layout()->addWidget(site);
        // Focus given to the holder widget lands in the table, so tabbing into the grid makes its
        // keys work at once.
        FPeer->setFocusProxy(site->findChild<QTableView *>());
        // A child added to a parent that is already visible stays hidden until it is shown, as
        // when the active view changes at run time.
        site->show();
    }
}

void RegisterCxGridClasses()
{
    RegisterClasses<TcxGrid, TcxGridLevel, TcxGridDBTableView, TcxGridDBBandedTableView, TcxGridDBColumn,
                    TcxGridDBBandedColumn>();
}

} // namespace vel
