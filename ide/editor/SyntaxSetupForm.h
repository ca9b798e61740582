#pragma once
// The syntax scheme dialog ("Схемы синтаксиса"): a scheme file for each script language,
// a sample of the chosen scheme, and the scheme editing dialog. Both dialogs go through
// the dialog service, so tests answer them.
#include "ide/editor/SyntaxSettings.h"
#include <QColor>
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vel {

class TEditorMemo;
class TSyntaxParser;

// Edits a scheme: its name and the font table (colours as #RRGGBB, flags B, I, U).
class TSchemeEditDialog : public QDialog {
    Q_OBJECT
public:
    TSchemeEditDialog(const TSyntaxScheme &Scheme, QWidget *Parent = nullptr);
    // The scheme as the dialog's controls hold it.
    TSyntaxScheme Scheme() const;
    QLineEdit *NameEdit() const { return FName; }
    QTableWidget *StyleTable() const { return FStyles; }
    // True on OK; the scheme then holds the edit.
    static bool Execute(TSyntaxScheme &Scheme, QWidget *Parent = nullptr);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The colour dialog for a colour cell; the chosen colour goes into the cell.
    void PickColour(int Row, int Column);
    // The row's style name drawn in the row's colours and face, its colour cells as swatches.
    void ShowStyle(int Row);
    // A colour cell's colour (invalid when empty), a face cell's tick.
    QColor ColourAt(int Row, int Column) const;
    bool Ticked(int Row, int Column) const;

    TSyntaxScheme FScheme;
    QLineEdit *FName;
    QTableWidget *FStyles;
};

class TSyntaxSetupForm : public QDialog {
    Q_OBJECT
public:
    TSyntaxSetupForm(const TSyntaxSettings &Settings, QWidget *Parent = nullptr);

    QTreeWidget *Tree() const { return FTree; }
    QComboBox *SCombo() const { return FCombo; }
    QPushButton *EditBtn() const { return FEditBtn; }
    TEditorMemo *Sample() const { return FSample; }
    TSyntaxParser *SyntaxParser() const { return FParser; }
    const QStringList &SchemeFiles() const { return FSchemeFiles; }
    // "language=file" pairs.
    QStringList Assignments() const;

    // Selects a language's tree entry (as a click there).
    void SelectLanguage(const QString &Language);
    // Chooses a combo position (-1: none), as the user would.
    void ChooseScheme(int Index);
    // The edit button: the scheme editing dialog on the chosen scheme.
    void EditScheme();
    // "Применить" and OK: the assignments to the settings file.
    void Apply();

private:
    void FillSchemes();
    void TreeChanged();
    void ComboChanged();
    QString SelectedLanguage() const;

    TSyntaxSettings FSettings;
    QTreeWidget *FTree;
    QComboBox *FCombo;
    QPushButton *FEditBtn;
    TEditorMemo *FSample;
    TSyntaxParser *FParser = nullptr;
    QStringList FSchemeFiles;
    QList<QPair<QString, QString>> FAssignments;
};

// Shows the dialog modally and applies it on OK; true on OK.
bool OpenSyntaxSetup(const TSyntaxSettings &Settings, QWidget *Parent = nullptr);

} // namespace vel
