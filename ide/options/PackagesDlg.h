#pragma once
// "Пакеты" ("&Пакеты / ActiveX" of the Options menu): the run-time packages of the package
// loader, its [Packages] list of "VelmoraIDE.ini". A package is added, removed, loaded and
// unloaded at once through the loader; closing the dialog writes the list.
#include "platform/forms/Dialogs.h"
#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace vel {

class TKRPackageLoader;

class TPackagesDlg : public QDialog {
public:
    explicit TPackagesDlg(TKRPackageLoader *Loader, QWidget *Parent = nullptr);

    QTreeWidget *List() const { return FList; }
    // The rows: the check is the loaded state, then the description and the path.
    void Refill();
    // "Добавить...": a package file through the open dialog, registered and loaded.
    bool AddPackage();
    // "Удалить": the row's package unloaded and taken out of the list.
    bool RemovePackage(int Row);
    // The check of a row: loads or unloads; false when the unload was refused or failed
    // (the check shows the state the package has).
    bool SetLoaded(int Row, bool Loaded);

private:
    bool Guarded(const std::function<void()> &Action);
    TKRPackageLoader *FLoader;
    QTreeWidget *FList;
    QPushButton *FRemove;
    bool FFilling = false;
};

// The dialog over the process's loader (through the dialog service); the list is saved
// when it closes. Nothing without a loader.
void ShowPackagesDialog(QWidget *Parent = nullptr);

} // namespace vel
