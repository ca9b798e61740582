// The grid's columns editor ("Редактор ко&лонок..."): columns listed, added, deleted, ordered and
// edited on a copy that OK writes back.
#include "kernel/DBGridColumnsEditor.h"
#include "kernel/DBControls.h"
#include "platform/forms/Dialogs.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vel {

namespace {

// Lets a person edit a grid's columns in a modal dialog without touching the grid until OK. The
// constructor copies the columns into a list, and the controls work on that list through the row
// selected in the list widget. Changes to one column go through Edit, while adding, deleting and
// moving change the list and then call Fill, which rebuilds the rows, selects one and has
// ShowCurrent load it. A shared flag keeps those loads from being taken for edits. Once the dialog
// is accepted, Apply replaces the grid's columns with the list.
struct TColumnCopy {
    QString FieldName, Caption;
    int Width = 64;
    bool Visible = true;
};

class TColumnsEditorDialog : public QDialog {
public:
    // Grid is read at once for its name and columns, so it must not be null, and it must stay
    // alive until Apply has run.
    TColumnsEditorDialog(TDBGrid *Grid, QWidget *Parent) : QDialog(Parent), FGrid(Grid)
    {
        setObjectName(QStringLiteral("DBGridColumnsEditor"));
        setWindowTitle(QStringLiteral("Колонки: %1").arg(Grid->Name()));
        for (int i = 0; i < Grid->Columns()->Count(); ++i) {
            TColumn *c = Grid->Columns()->Items(i);
            FColumns.push_back({c->FieldName(), c->Title()->Caption(), c->Width(), c->Visible()});
        }
        FList = new QListWidget(this);
        FList->setObjectName(QStringLiteral("Columns"));
        FField = new QComboBox(this);
        FField->setObjectName(QStringLiteral("FieldName"));
        // Editable, so a field name can be typed even when the grid has no data set to list names
        // from.
        FField->setEditable(true);
        FField->addItems(FieldNames());
        FCaption = new QLineEdit(this);
        FCaption->setObjectName(QStringLiteral("Caption"));
        FWidth = new QSpinBox(this);
        FWidth->setObjectName(QStringLiteral("Width"));
        FWidth->setRange(0, 10000);
        FVisible = new QCheckBox(QStringLiteral("Види&мая"), this);
        FVisible->setObjectName(QStringLiteral("Visible"));
        auto *details = new QFormLayout;
        details->addRow(QStringLiteral("&Поле:"), FField);
        details->addRow(QStringLiteral("&Заголовок:"), FCaption);
        details->addRow(QStringLiteral("&Ширина:"), FWidth);
        details->addRow(QString(), FVisible);
        auto *commands = new QVBoxLayout;
        const auto command = [&](const QString &Caption, void (TColumnsEditorDialog::*Action)()) {
            auto *b = new QPushButton(Caption, this);
            // Keeps Enter from pressing one of these command buttons when it has the focus.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, Action);
            commands->addWidget(b);
        };
        command(QStringLiteral("&Добавить"), &TColumnsEditorDialog::AddColumn);
        command(QStringLiteral("&Удалить"), &TColumnsEditorDialog::DeleteColumn);
        command(QStringLiteral("В&верх"), &TColumnsEditorDialog::MoveUp);
        command(QStringLiteral("В&низ"), &TColumnsEditorDialog::MoveDown);
        command(QStringLiteral("Все по&ля"), &TColumnsEditorDialog::AddAllFields);
        commands->addStretch();
        auto *top = new QHBoxLayout;
        top->addWidget(FList, 1);
        top->addLayout(commands);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addLayout(details);
        layout->addWidget(buttons);
        connect(FList, &QListWidget::currentRowChanged, this, &TColumnsEditorDialog::ShowCurrent);
        // The combo box, spin box and check box also signal when the program sets them, so these
        // connections rely on the FFilling test in Edit; textEdited on the caption fires for
        // typing only.
        connect(FField, &QComboBox::currentTextChanged, this, [this](const QString &v) { Edit([&](TColumnCopy &c) { c.FieldName = v; }); });
        connect(FCaption, &QLineEdit::textEdited, this, [this](const QString &v) { Edit([&](TColumnCopy &c) { c.Caption = v; }); });
        connect(FWidth, &QSpinBox::valueChanged, this, [this](int v) { Edit([&](TColumnCopy &c) { c.Width = v; }); });
        connect(FVisible, &QCheckBox::toggled, this, [this](bool v) { Edit([&](TColumnCopy &c) { c.Visible = v; }); });
        Fill(FColumns.isEmpty() ? -1 : 0);
    }

    // What OK writes back.
    void Apply() const
    {
        // Rebuilds the collection from nothing in list order, so a column's position in FColumns
        // becomes its position in the grid.
        TDBGridColumns *columns = FGrid->Columns();
        columns->BeginUpdate();
        columns->Clear();
        for (const TColumnCopy &c : FColumns) {
            TColumn *column = columns->Add();
            column->SetFieldName(c.FieldName);
            column->Title()->SetCaption(c.Caption);
            column->SetWidth(c.Width);
            column->SetVisible(c.Visible);
        }
        columns->EndUpdate();
    }

private:
    QStringList FieldNames() const
    {
        QStringList names;
        // A grid without a data source, or a source without a data set, gives an empty list.
        TDataSet *ds = FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
        for (int i = 0; ds && i < ds->FieldCount(); ++i)
            names << ds->Fields()->Fields(i)->FieldName();
        return names;
    }

    static QString RowText(int Index, const TColumnCopy &c)
    {
        // A row is named by its caption, then its field, then "TColumn". A hidden column at index
        // 2 with no caption and field NAME reads "2 - NAME (скрыта)".
        const QString shown = c.Caption.isEmpty() ? c.FieldName : c.Caption;
        return QStringLiteral("%1 - %2%3").arg(Index).arg(shown.isEmpty() ? QStringLiteral("TColumn") : shown,
                                                         c.Visible ? QString() : QStringLiteral(" (скрыта)"));
    }

    void Fill(int Current)
    {
        // Clearing the list can signal a change of current row, and ShowCurrent must not answer
        // while the rows and FColumns are out of step.
        FFilling = true;
        FList->clear();
        for (int i = 0; i < FColumns.size(); ++i)
            FList->addItem(RowText(i, FColumns.at(i)));
        FFilling = false;
        FList->setCurrentRow(Current);
        // Called directly as well, because setCurrentRow signals nothing when the row is already
        // the current one, as with -1 on an empty list; the editors would then stay enabled.
        ShowCurrent(Current);
    }

    void ShowCurrent(int Row)
    {
        if (FFilling)
            return;
        const bool has = Row >= 0 && Row < FColumns.size();
        for (QWidget *w : std::initializer_list<QWidget *>{FField, FCaption, FWidth, FVisible})
            w->setEnabled(has);
        FFilling = true;
        // With no row selected the editors are disabled and show the defaults: empty texts, width
        // 64, visible.
        const TColumnCopy c = has ? FColumns.at(Row) : TColumnCopy{};
        FField->setEditText(c.FieldName);
        FCaption->setText(c.Caption);
        // The spin box limits what it shows to 0..10000, but the copy keeps its own number: a
        // width of 12000 shows as 10000 and stays 12000 until the width is edited.
        FWidth->setValue(c.Width);
        FVisible->setChecked(c.Visible);
        FFilling = false;
    }

    void Edit(const std::function<void(TColumnCopy &)> &Change)
    {
        const int row = FList->currentRow();
        // Drops signals raised while ShowCurrent loads the editors, which would otherwise write
        // half-loaded values back into the row.
        if (FFilling || row < 0 || row >= FColumns.size())
            return;
        Change(FColumns[row]);
        // Only the text of this row is renewed; a full Fill would reload the editor while the
        // person is typing in it.
        FList->item(row)->setText(RowText(row, FColumns.at(row)));
    }

    void AddColumn()
    {
        FColumns.push_back({});
        Fill(int(FColumns.size()) - 1);
    }
    void DeleteColumn()
    {
        const int row = FList->currentRow();
        if (row < 0)
            return;
        FColumns.removeAt(row);
        // Selects the row that moved into the gap, or the new last one: deleting row 2 of 3
        // selects min(2, 1) = 1, and deleting the only row gives -1, no selection.
        Fill(qMin(row, int(FColumns.size()) - 1));
    }
    void MoveUp() { Move(-1); }
    void MoveDown() { Move(1); }
    void Move(int By)
    {
        const int row = FList->currentRow(), to = row + By;
        // The test on row is needed beside the one on the target: with nothing selected, moving
        // down gives -1 + 1 = 0, which looks like a valid place.
        if (row < 0 || to < 0 || to >= FColumns.size())
            return;
        FColumns.swapItemsAt(row, to);
        Fill(to);
    }
    void AddAllFields()
    {
        TDataSet *ds = FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
        for (int i = 0; ds && i < ds->FieldCount(); ++i) {
            TField *f = ds->Fields()->Fields(i);
            // Width and visibility are left out and take the defaults of TColumnCopy, 64 and true.
            FColumns.push_back({f->FieldName(), f->DisplayLabel()});
        }
        Fill(FColumns.isEmpty() ? -1 : 0);
    }

    TDBGrid *FGrid;
    // Index i here is row i of FList, so a change in the number or order of columns has to be
    // followed by Fill.
    QList<TColumnCopy> FColumns;
    QListWidget *FList;
    QComboBox *FField;
    QLineEdit *FCaption;
    QSpinBox *FWidth;
    QCheckBox *FVisible;
    // True while the program itself writes the list or the editors; ShowCurrent and Edit do
    // nothing then.
    bool FFilling = false;
};

} // namespace

bool EditDBGridColumns(TDBGrid *Grid)
{
    // The dialog lives on the stack, so its copy of the columns is still there for Apply after it
    // has closed. Any answer but mrOk leaves the grid as it was.
    TColumnsEditorDialog dialog(Grid, QApplication::activeWindow());
    if (ExecuteQtDialog(&dialog) != mrOk)
        return false;
    dialog.Apply();
    return true;
}

} // namespace vel
