// The packages dialog ("Пакеты"): the package loader's list, each package added, removed, loaded
// and unloaded at once.
#include "ide/options/PackagesDlg.h"
#include "project/app/KRApp.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vel {

// Lists the loader's packages and passes each user action to the loader straight away. A row's
// position is the package's index in the loader, so the two have to stay in step. Adding, removing
// and checking run through Guarded, which reports an Exception and then rebuilds the list with
// Refill, so a refused change also disappears from the display. FFilling, shared by Refill and the
// itemChanged handler, keeps a rebuild from being taken for clicks. As changes take effect at
// once, closing has nothing to confirm, and ShowPackagesDialog writes the configuration
// afterwards.
TPackagesDlg::TPackagesDlg(TKRPackageLoader *Loader, QWidget *Parent) : QDialog(Parent), FLoader(Loader)
{
    setObjectName(QStringLiteral("PackagesDlg"));
    setWindowTitle(QStringLiteral("Пакеты"));
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("PackageList"));
    FList->setRootIsDecorated(false);
    FList->setHeaderLabels({QStringLiteral("Пакет"), QStringLiteral("Файл")});
    FList->header()->setStretchLastSection(true);
    auto *add = new QPushButton(QStringLiteral("&Добавить..."), this);
    FRemove = new QPushButton(QStringLiteral("&Удалить"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(add, &QPushButton::clicked, this, [this] { AddPackage(); });
    connect(FRemove, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *row = FList->currentItem())
            RemovePackage(FList->indexOfTopLevelItem(row));
    });
    // The Close button has the reject role, so its click arrives as rejected and is turned into an
    // accept.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    connect(FList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Row, int Column) {
        // The check box sits in column 0; without the FFilling test, each setCheckState in Refill
        // would call SetLoaded again.
        if (!FFilling && Column == 0)
            SetLoaded(FList->indexOfTopLevelItem(Row), Row->checkState(0) == Qt::Checked);
    });
    connect(FList, &QTreeWidget::currentItemChanged, this, [this] { FRemove->setEnabled(FList->currentItem()); });
    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(FRemove);
    side->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(FList, 1);
    row->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(560, 320);
    Refill();
}

void TPackagesDlg::Refill()
{
    FFilling = true;
    // Must be read before clear, which deletes the rows; -1 stands for no current row.
    const int current = FList->currentItem() ? FList->indexOfTopLevelItem(FList->currentItem()) : -1;
    FList->clear();
    for (int i = 0; i < FLoader->GetPackageCount(); ++i) {
        auto *row = new QTreeWidgetItem(FList, {FLoader->GetPackageDesc(i), FLoader->GetPackagePath(i)});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, FLoader->GetPackageLoaded(i) ? Qt::Checked : Qt::Unchecked);
    }
    // Keeps the selection at the same position where possible. After the last of 5 rows is
    // removed, current is 4 and qBound(0, 4, 3) selects row 3; with -1 the first row is selected.
    if (FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(qBound(0, current, FList->topLevelItemCount() - 1)));
    FRemove->setEnabled(FList->currentItem());
    FFilling = false;
}

// Returns false when Action threw an Exception, true otherwise. True does not mean that the loader
// did the work, so callers also test the loader's own result.
bool TPackagesDlg::Guarded(const std::function<void()> &Action)
{
    // A package that fails to load or unload is said so; the list shows what is.
    bool ok = true;
    try {
        Action();
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, {mbOK});
        ok = false;
    }
    Refill();
    return ok;
}

bool TPackagesDlg::AddPackage()
{
    QString file;
    // Cancelling the file prompt returns before the loader or the list is touched.
    if (!PromptForFileName(file, QStringLiteral("Пакеты (*.so)|*.so|Все файлы (*)|*"), QStringLiteral("so"),
                           QStringLiteral("Добавить пакет"), BinPath))
        return false;
    int index = -1;
    const bool ok = Guarded([&] { index = FLoader->RegisterPackage(file, true); });
    // Success takes both: no exception, and an index that is not negative.
    return ok && index >= 0;
}

bool TPackagesDlg::RemovePackage(int Row)
{
    if (Row < 0 || Row >= FLoader->GetPackageCount())
        return false;
    bool removed = false;
    // Guarded has to stand on the left of &&, because it runs the action that sets removed.
    return Guarded([&] { removed = FLoader->RemovePackage(Row); }) && removed;
}

// Unchecking a row comes here with Loaded false. When the loader refuses, the Refill in Guarded
// puts the check mark back to the loader's state.
bool TPackagesDlg::SetLoaded(int Row, bool Loaded)
{
    if (Row < 0 || Row >= FLoader->GetPackageCount())
        return false;
    bool done = false;
    return Guarded([&] { done = FLoader->SetPackageLoaded(Row, Loaded); }) && done;
}

void ShowPackagesDialog(QWidget *Parent)
{
    // Without a package loader there is nothing to list, and no dialog appears.
    if (!PackageLoader)
        return;
    TPackagesDlg dialog(PackageLoader, Parent);
    TDialogRequest request;
    request.Kind = TDialogRequest::dkForm;
    request.Caption = dialog.windowTitle();
    request.Form = &dialog;
    // The request runs the dialog through this callback; it captures the local dialog by
    // reference, so it must not be called after this function returns.
    request.Show = [&dialog] { return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel; };
    TDialogService::Instance().Ask(request);
    // Saves whatever the dialog's result was, since the changes are already made; a loader with no
    // file name is left unsaved.
    if (!PackageLoader->IniFile.isEmpty())
        PackageLoader->SaveConfig();
}

} // namespace vel
