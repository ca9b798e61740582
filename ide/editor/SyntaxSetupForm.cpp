// The syntax scheme dialog ("Схемы синтаксиса") with its sample, and the scheme editing dialog.
#include "ide/editor/SyntaxSetupForm.h"
#include "ide/editor/SearchDialogs.h"
#include "ide/editor/ScriptEditor.h"
#include "ide/editor/SyntaxParser.h"
#include "ide/options/IdeOpt.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include <QComboBox>
#include <QHash>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QStyle>
#include <QKeyEvent>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vel {

namespace {

// Runs two dialogs: one assigns scheme files to languages with a coloured sample, the other edits
// a scheme's name and font table. In the first, a tree or combo change ends in ComboChanged, which
// records the choice in FAssignments and reloads the sample; the settings are written only by
// Apply. EditScheme passes a copy of the shown scheme to the second dialog, saves the result,
// hands it to the live parsers and rebuilds the list. The editing dialog keeps its working state
// in the table cells, and Scheme() reads them back.
QString ColorCell(const QColor &C)
{
    return C.isValid() ? C.name().toUpper() : QString();
}

// The table's columns: the style (shown in its own colours and face), its text colour,
// its background (empty: the editor's), and its face.
enum { colStyle, colFont, colBackground, colBold, colItalic, colUnderline, colCount };

// What a person reads for the styles every scheme of ours has; other names as they stand.
QString StyleCaption(const QString &Name)
{
    // Only the display is translated: the scheme keeps its own style names, since blocks and word
    // lists refer to them. The lookup is case-sensitive, so "comment" would be shown unchanged.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("Default"), QStringLiteral("Обычный текст")},
        {QStringLiteral("Comment"), QStringLiteral("Комментарий")},
        {QStringLiteral("String"), QStringLiteral("Строка")},
        {QStringLiteral("Number"), QStringLiteral("Число")},
        {QStringLiteral("KeyWord"), QStringLiteral("Ключевое слово")},
        {QStringLiteral("Symbol"), QStringLiteral("Символ")},
        {QStringLiteral("Directive"), QStringLiteral("Директива")},
    };
    return captions.value(Name, Name);
}

// The cell text is the stored value that ColourAt parses later, so typing is switched off and only
// the colour dialog or the delete keys change it. The table takes ownership of the item in
// setItem.
QTableWidgetItem *ColourItem(const QColor &C)
{
    auto *item = new QTableWidgetItem(ColorCell(C));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The state lives in the check box; the cell has no text and cannot be edited as text, but can
// still be ticked.
QTableWidgetItem *FaceItem(bool On)
{
    auto *item = new QTableWidgetItem;
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

// ---- the scheme editing dialog ----

TSchemeEditDialog::TSchemeEditDialog(const TSyntaxScheme &Scheme, QWidget *Parent) : QDialog(Parent), FScheme(Scheme)
{
    setWindowTitle(QStringLiteral("Схема синтаксиса"));
    FName = new QLineEdit(Scheme.Name, this);
    // Row i stands for Scheme.Styles[i]. Scheme() writes the cells back by that index, so rows
    // must not be sorted, added or removed.
    FStyles = new QTableWidget(int(Scheme.Styles.size()), colCount, this);
    FStyles->setHorizontalHeaderLabels({QStringLiteral("Стиль"), QStringLiteral("Цвет"), QStringLiteral("Фон"),
                                        QStringLiteral("Жирный"), QStringLiteral("Курсив"),
                                        QStringLiteral("Подчёркнутый")});
    FStyles->setSelectionMode(QAbstractItemView::SingleSelection);
    FStyles->verticalHeader()->hide();
    for (int i = 0; i < Scheme.Styles.size(); ++i) {
        const TSchemeStyle &s = Scheme.Styles[i];
        auto *name = new QTableWidgetItem(StyleCaption(s.Name));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        FStyles->setItem(i, colStyle, name);
        FStyles->setItem(i, colFont, ColourItem(s.Font));
        FStyles->setItem(i, colBackground, ColourItem(s.Background));
        FStyles->setItem(i, colBold, FaceItem(s.Bold));
        FStyles->setItem(i, colItalic, FaceItem(s.Italic));
        FStyles->setItem(i, colUnderline, FaceItem(s.Underline));
        // Called directly because itemChanged is not connected yet; the row's six cells are in
        // place by now.
        ShowStyle(i);
    }
    // A colour is picked in the colour dialog (double click, Enter or Space on its cell);
    // Delete takes a background away.
    connect(FStyles, &QTableWidget::cellDoubleClicked, this, &TSchemeEditDialog::PickColour);
    // Connected after the table is filled, so that building it does not repaint half-made rows.
    // From here on a tick or a new colour text refreshes its row.
    connect(FStyles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *Item) { ShowStyle(Item->row()); });
    // Key presses go to the table, not the dialog, so they have to be caught there.
    FStyles->installEventFilter(this);
    FStyles->resizeColumnsToContents();
    FStyles->setColumnWidth(colStyle, FStyles->columnWidth(colStyle) + 24);
    // Room for the widest colour text beside its swatch, whatever colour is picked later.
    const int colourWidth = FStyles->fontMetrics().horizontalAdvance(QStringLiteral("#DDDDDD")) +
                            FStyles->style()->pixelMetric(QStyle::PM_SmallIconSize) +
                            3 * FStyles->fontMetrics().averageCharWidth() + 16;
    // Only widens: a column whose header needs more room than a colour text keeps its own width.
    for (int c : {colFont, colBackground})
        FStyles->setColumnWidth(c, std::max(FStyles->columnWidth(c), colourWidth));
    // Adds up frame, header, columns and rows so that the whole font table fits without scrolling.
    // This must follow the width changes above.
    int width = 2 * FStyles->frameWidth();
    for (int c = 0; c < colCount; ++c)
        width += FStyles->columnWidth(c);
    int height = 2 * FStyles->frameWidth() + FStyles->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < FStyles->rowCount(); ++r)
        height += FStyles->rowHeight(r);
    // Leaves room for a vertical scroll bar, so that its appearance would not cover the last
    // column.
    FStyles->setMinimumSize(width + FStyles->verticalScrollBar()->sizeHint().width(), height);
    FStyles->horizontalHeader()->setStretchLastSection(true);
    auto *buttons = OkCancelButtons(this);
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Имя:"), FName);
    layout->addRow(FStyles);
    layout->addRow(buttons);
}

// Returning true consumes the key, so Enter on a colour cell opens the colour dialog and goes no
// further. Keys on other columns take the normal path, which leaves Space free to toggle a tick.
bool TSchemeEditDialog::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FStyles && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        const int row = FStyles->currentRow(), column = FStyles->currentColumn();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            (column == colFont || column == colBackground)) {
            PickColour(row, column);
            return true;
        }
        // Only the background can be cleared, as a style needs a text colour. The row check
        // matters because the current row is -1 when no cell is current.
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && column == colBackground && row >= 0) {
            // Changing the text fires itemChanged, and ShowStyle then removes the swatch and the
            // name's background.
            FStyles->item(row, column)->setText(QString());
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TSchemeEditDialog::PickColour(int Row, int Column)
{
    // Double clicks arrive from every column, and the keyboard path may pass row -1, so both are
    // filtered here.
    if (Row < 0 || (Column != colFont && Column != colBackground))
        return;
    QTableWidgetItem *item = FStyles->item(Row, Column);
    QColor start = ColourAt(Row, Column);
    // An empty cell still needs a starting colour: black for text, white for a background.
    if (!start.isValid())
        start = Column == colFont ? QColor(Qt::black) : QColor(Qt::white);
    const QString what = FStyles->item(Row, colStyle)->text();
    const QColor chosen = QColorDialog::getColor(
        start, this, (Column == colFont ? QStringLiteral("Цвет текста: ") : QStringLiteral("Цвет фона: ")) + what);
    // A cancelled colour dialog returns an invalid colour, and the cell then keeps its value.
    // Otherwise setText fires itemChanged, which redraws the row.
    if (chosen.isValid())
        item->setText(ColorCell(chosen));
}

// A missing cell and an empty text both give an invalid colour, which the callers take as "not
// set".
QColor TSchemeEditDialog::ColourAt(int Row, int Column) const
{
    const QTableWidgetItem *cell = FStyles->item(Row, Column);
    return cell ? QColor(cell->text().trimmed()) : QColor();
}

bool TSchemeEditDialog::Ticked(int Row, int Column) const
{
    const QTableWidgetItem *cell = FStyles->item(Row, Column);
    return cell && cell->checkState() == Qt::Checked;
}

// Paints the style name in the row's own colours and face and puts a swatch beside each colour
// text. It changes only how cells look, never the texts or ticks that Scheme() reads.
void TSchemeEditDialog::ShowStyle(int Row)
{
    QTableWidgetItem *name = FStyles->item(Row, colStyle);
    if (!name || !FStyles->item(Row, colFont) || !FStyles->item(Row, colBackground))
        return;
    // Setting data, brushes or fonts on an item fires itemChanged, which calls this method again;
    // without the blocker it would recurse.
    const QSignalBlocker quiet(FStyles);
    for (int column : {colFont, colBackground}) {
        const QColor c = ColourAt(Row, column);
        // An empty QVariant takes the old swatch away when a colour has been cleared.
        FStyles->item(Row, column)->setData(Qt::DecorationRole, c.isValid() ? QVariant(c) : QVariant());
    }
    const QColor font = ColourAt(Row, colFont), background = ColourAt(Row, colBackground);
    // An empty brush returns the cell to the table's normal colours, so a removed background
    // leaves no trace.
    name->setForeground(font.isValid() ? QBrush(font) : QBrush());
    name->setBackground(background.isValid() ? QBrush(background) : QBrush());
    QFont face = FStyles->font();
    face.setBold(Ticked(Row, colBold));
    face.setItalic(Ticked(Row, colItalic));
    face.setUnderline(Ticked(Row, colUnderline));
    name->setFont(face);
}

// Starts from the scheme passed in, so what the dialog does not show (blocks, words, number
// prefixes, editor font) comes through unchanged.
TSyntaxScheme TSchemeEditDialog::Scheme() const
{
    TSyntaxScheme s = FScheme;
    s.Name = FName->text().trimmed();
    for (int i = 0; i < s.Styles.size() && i < FStyles->rowCount(); ++i) {
        // The two colours differ on purpose: an unset text colour keeps the old one, while an
        // unset background is stored as such. With "#0000C0" and an empty background cell, the
        // style becomes that text colour on the memo's own background.
        if (const QColor font = ColourAt(i, colFont); font.isValid())
            s.Styles[i].Font = font;
        s.Styles[i].Background = ColourAt(i, colBackground);
        s.Styles[i].Bold = Ticked(i, colBold);
        s.Styles[i].Italic = Ticked(i, colItalic);
        s.Styles[i].Underline = Ticked(i, colUnderline);
    }
    return s;
}

// The caller's scheme is replaced only on OK with a name. A name of blanks is trimmed to nothing
// and counts as a cancel, since EditScheme builds the file name from it.
bool TSchemeEditDialog::Execute(TSyntaxScheme &Scheme, QWidget *Parent)
{
    TSchemeEditDialog dialog(Scheme, Parent);
    if (ExecuteQtDialog(&dialog) != mrOk)
        return false;
    const TSyntaxScheme edited = dialog.Scheme();
    if (edited.Name.isEmpty())
        return false;
    Scheme = edited;
    return true;
}

// ---- the scheme dialog ----

TSyntaxSetupForm::TSyntaxSetupForm(const TSyntaxSettings &Settings, QWidget *Parent)
    : QDialog(Parent), FSettings(Settings)
{
    setWindowTitle(QStringLiteral("Схемы синтаксиса"));
    FTree = new QTreeWidget(this);
    FTree->setHeaderHidden(true);
    FCombo = new QComboBox(this);
    FEditBtn = new QPushButton(QStringLiteral("Редактировать схему..."), this);
    FEditBtn->setEnabled(false);
    FSample = new TEditorMemo(this);
    FSample->setReadOnly(true);
    FSample->setUtf8(true);
    // Width 0 hides margin 1 of the editor.
    FSample->setMarginWidth(1, 0);
    // One parser serves the sample for the dialog's whole life; ComboChanged gives it new schemes
    // rather than creating others. It starts as plain text.
    FParser = new TSyntaxParser(TSyntaxScheme::Default(QString()), this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *apply = new QPushButton(QStringLiteral("Применить"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    connect(ok, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(apply, &QPushButton::clicked, this, &TSyntaxSetupForm::Apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FEditBtn, &QPushButton::clicked, this, &TSyntaxSetupForm::EditScheme);
    connect(FTree, &QTreeWidget::currentItemChanged, this, &TSyntaxSetupForm::TreeChanged);
    // The activated signal comes only from the user's own choice, not from setCurrentIndex, so
    // TreeChanged and ChooseScheme call ComboChanged themselves.
    connect(FCombo, &QComboBox::activated, this, &TSyntaxSetupForm::ComboChanged);

    auto *right = new QVBoxLayout;
    right->addWidget(FCombo);
    right->addWidget(FEditBtn);
    right->addWidget(FSample, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(FTree, 1);
    top->addLayout(right, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(apply);
    bottom->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(560, 360);

    // The file list and the assignments must be ready before setCurrentItem below, whose signal
    // runs TreeChanged, and that reads both.
    FillSchemes();
    auto *root = new QTreeWidgetItem(FTree, {QStringLiteral("Языки")});
    for (const QString &language : ScriptLanguages()) {
        new QTreeWidgetItem(root, {language});
        // Holds the stored choices as a working copy; edits stay here until Apply, so Cancel
        // simply drops them.
        FAssignments << qMakePair(language, FSettings.SchemeFileOf(language));
    }
    root->setExpanded(true);
    FCombo->setCurrentIndex(-1);
    FTree->setCurrentItem(root);
}

// Gives one "language=file" text per language, for example "VBScript=VBScript.sch"; a language
// without a scheme ends at the equals sign.
QStringList TSyntaxSetupForm::Assignments() const
{
    QStringList pairs;
    for (const auto &[language, file] : FAssignments)
        pairs << language + QLatin1Char('=') + file;
    return pairs;
}

// Combo entry i and FSchemeFiles[i] must describe the same scheme. A file that does not load is
// therefore left out of both, and the two lists are cleared together.
void TSyntaxSetupForm::FillSchemes()
{
    FCombo->clear();
    FSchemeFiles.clear();
    for (const QString &file : FSettings.SchemeFiles()) {
        TSyntaxScheme scheme;
        if (!scheme.LoadFromFile(FSettings.SchemePath(file)))
            continue;
        FCombo->addItem(scheme.Name);
        FSchemeFiles << file;
    }
    // Adding the first entry to an empty combo box selects it, so the selection is removed again.
    FCombo->setCurrentIndex(-1);
}

// Only the language entries have a parent; the root, or no current entry, gives an empty string.
QString TSyntaxSetupForm::SelectedLanguage() const
{
    const QTreeWidgetItem *entry = FTree->currentItem();
    return entry && entry->parent() ? entry->text(0) : QString();
}

// The search must be recursive because the languages sit below the root. An unknown name leaves
// the selection alone.
void TSyntaxSetupForm::SelectLanguage(const QString &Language)
{
    const QList<QTreeWidgetItem *> found = FTree->findItems(Language, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty())
        FTree->setCurrentItem(found.first());
}

// Shows the scheme assigned to the current entry. The root matches no language, and a file absent
// from the list gives -1 from indexOf; both leave the combo box empty.
void TSyntaxSetupForm::TreeChanged()
{
    const QString language = FTree->currentItem() ? FTree->currentItem()->text(0) : QString();
    int index = -1;
    for (const auto &[lang, file] : FAssignments)
        if (lang == language)
            index = file.isEmpty() ? -1 : FSchemeFiles.indexOf(file);
    FCombo->setCurrentIndex(index);
    ComboChanged();
}

// Makes the same choice from code as a user would in the combo box, including the recorded
// assignment.
void TSyntaxSetupForm::ChooseScheme(int Index)
{
    FCombo->setCurrentIndex(Index);
    ComboChanged();
}

void TSyntaxSetupForm::ComboChanged()
{
    const int index = FCombo->currentIndex();
    const QString file = index >= 0 ? FSchemeFiles.value(index) : QString();
    FEditBtn->setEnabled(!file.isEmpty());
    // With no scheme to show, the method returns before touching FAssignments, so merely visiting
    // a language whose file is not listed does not erase its assignment.
    if (file.isEmpty()) {
        FSample->setLexer(nullptr);
        FSample->clear();
        return;
    }
    const QString language = SelectedLanguage();
    // With the root selected there is no language, so choosing a scheme only previews it.
    if (!language.isEmpty())
        for (auto &pair : FAssignments)
            if (pair.first == language)
                pair.second = file;
    TSyntaxScheme scheme;
    scheme.LoadFromFile(FSettings.SchemePath(file));
    FParser->SetScheme(scheme);
    // The sample shares the scheme file's base name: "VBScript.sch" goes with "VBScript.txt". If
    // it cannot be opened, the memo is left empty.
    QFile sample(FSettings.SchemePath(QFileInfo(file).completeBaseName() + QStringLiteral(".txt")));
    // Painting is held back so that the new lexer and the new text appear together.
    FSample->setUpdatesEnabled(false);
    FSample->setLexer(FParser);
    FSample->setText(sample.open(QIODevice::ReadOnly) ? QString::fromUtf8(sample.readAll()) : QString());
    FSample->setUpdatesEnabled(true);
}

void TSyntaxSetupForm::EditScheme()
{
    // The lexer is set only while a scheme is shown, so a null one means there is nothing to edit.
    if (SelectedLanguage().isEmpty() || !FSample->lexer())
        return;
    TSyntaxScheme scheme = FParser->Scheme();
    // Taken before the dialog, because an edit may change the name and the open parsers still
    // carry the old one.
    const QString oldName = scheme.Name;
    if (!TSchemeEditDialog::Execute(scheme, this))
        return;
    scheme.SaveToFile(FSettings.SchemePath(scheme.Name + QStringLiteral(".sch")));
    // Every memo showing the scheme by its old name takes the edit.
    for (TSyntaxParser *parser : TSyntaxParser::Parsers())
        if (parser->Scheme().Name == oldName)
            parser->SetScheme(scheme);
    const QString language = SelectedLanguage();
    FillSchemes();
    SelectLanguage(language);
    // Needed even after SelectLanguage: choosing the entry that is already current sends no
    // signal, while FillSchemes has just emptied the combo box.
    TreeChanged();
}

// Stores every language's choice, including empty ones, and leaves the dialog open.
void TSyntaxSetupForm::Apply()
{
    for (const auto &[language, file] : FAssignments)
        FSettings.SetSchemeFileOf(language, file);
}

// Returns true only when the dialog was closed with OK. Assignments stored earlier by the Apply
// button remain stored after a cancel.
bool OpenSyntaxSetup(const TSyntaxSettings &Settings, QWidget *Parent)
{
    TSyntaxSetupForm form(Settings, Parent);
    const TModalResult result = ExecuteQtDialog(&form);
    if (result == mrOk)
        form.Apply();
    return result == mrOk;
}

} // namespace vel
