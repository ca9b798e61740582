// The syntax scheme dialog ("Схемы синтаксиса") with its sample, and the scheme editing dialog.
#include "ide/editor/SyntaxSetupForm.h"
#include "ide/editor/SearchDialogs.h"
#include "ide/editor/ScriptEditor.h"
#include "ide/editor/SyntaxParser.h"
#include "ide/options/IdeOpt.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include <QComboBox>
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

QString ColorCell(const QColor &C)
{
    return C.isValid() ? C.name().toUpper() : QString();
}

} // namespace

// ---- the scheme editing dialog ----

TSchemeEditDialog::TSchemeEditDialog(const TSyntaxScheme &Scheme, QWidget *Parent) : QDialog(Parent), FScheme(Scheme)
{
    setWindowTitle(QStringLiteral("Схема синтаксиса"));
    FName = new QLineEdit(Scheme.Name, this);
    FStyles = new QTableWidget(int(Scheme.Styles.size()), 4, this);
    FStyles->setHorizontalHeaderLabels(
        {QStringLiteral("Стиль"), QStringLiteral("Цвет"), QStringLiteral("Фон"), QStringLiteral("Шрифт")});
    FStyles->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < Scheme.Styles.size(); ++i) {
        const TSchemeStyle &s = Scheme.Styles[i];
        auto *name = new QTableWidgetItem(s.Name);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        FStyles->setItem(i, 0, name);
        FStyles->setItem(i, 1, new QTableWidgetItem(ColorCell(s.Font)));
        FStyles->setItem(i, 2, new QTableWidgetItem(ColorCell(s.Background)));
        FStyles->setItem(i, 3, new QTableWidgetItem(QString(s.Bold ? "B" : "") + (s.Italic ? "I" : "") +
                                                    (s.Underline ? "U" : "")));
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Имя:"), FName);
    layout->addRow(FStyles);
    layout->addRow(buttons);
}

TSyntaxScheme TSchemeEditDialog::Scheme() const
{
    TSyntaxScheme s = FScheme;
    s.Name = FName->text().trimmed();
    for (int i = 0; i < s.Styles.size() && i < FStyles->rowCount(); ++i) {
        const QColor font(FStyles->item(i, 1)->text().trimmed());
        if (font.isValid())
            s.Styles[i].Font = font;
        s.Styles[i].Background = QColor(FStyles->item(i, 2)->text().trimmed());
        const QString flags = FStyles->item(i, 3)->text().toUpper();
        s.Styles[i].Bold = flags.contains(QLatin1Char('B'));
        s.Styles[i].Italic = flags.contains(QLatin1Char('I'));
        s.Styles[i].Underline = flags.contains(QLatin1Char('U'));
    }
    return s;
}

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
    FSample->setMarginWidth(1, 0);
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

    FillSchemes();
    auto *root = new QTreeWidgetItem(FTree, {QStringLiteral("Языки")});
    for (const QString &language : ScriptLanguages()) {
        new QTreeWidgetItem(root, {language});
        FAssignments << qMakePair(language, FSettings.SchemeFileOf(language));
    }
    root->setExpanded(true);
    FCombo->setCurrentIndex(-1);
    FTree->setCurrentItem(root);
}

QStringList TSyntaxSetupForm::Assignments() const
{
    QStringList pairs;
    for (const auto &[language, file] : FAssignments)
        pairs << language + QLatin1Char('=') + file;
    return pairs;
}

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
    FCombo->setCurrentIndex(-1);
}

QString TSyntaxSetupForm::SelectedLanguage() const
{
    const QTreeWidgetItem *entry = FTree->currentItem();
    return entry && entry->parent() ? entry->text(0) : QString();
}

void TSyntaxSetupForm::SelectLanguage(const QString &Language)
{
    const QList<QTreeWidgetItem *> found = FTree->findItems(Language, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty())
        FTree->setCurrentItem(found.first());
}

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
    if (file.isEmpty()) {
        FSample->setLexer(nullptr);
        FSample->clear();
        return;
    }
    const QString language = SelectedLanguage();
    if (!language.isEmpty())
        for (auto &pair : FAssignments)
            if (pair.first == language)
                pair.second = file;
    TSyntaxScheme scheme;
    scheme.LoadFromFile(FSettings.SchemePath(file));
    FParser->SetScheme(scheme);
    QFile sample(FSettings.SchemePath(QFileInfo(file).completeBaseName() + QStringLiteral(".txt")));
    FSample->setUpdatesEnabled(false);
    FSample->setLexer(FParser);
    FSample->setText(sample.open(QIODevice::ReadOnly) ? QString::fromUtf8(sample.readAll()) : QString());
    FSample->setUpdatesEnabled(true);
}

void TSyntaxSetupForm::EditScheme()
{
    if (SelectedLanguage().isEmpty() || !FSample->lexer())
        return;
    TSyntaxScheme scheme = FParser->Scheme();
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
    TreeChanged();
}

void TSyntaxSetupForm::Apply()
{
    for (const auto &[language, file] : FAssignments)
        FSettings.SetSchemeFileOf(language, file);
}

bool OpenSyntaxSetup(const TSyntaxSettings &Settings, QWidget *Parent)
{
    TSyntaxSetupForm form(Settings, Parent);
    const TModalResult result = ExecuteQtDialog(&form);
    if (result == mrOk)
        form.Apply();
    return result == mrOk;
}

} // namespace vel
