#pragma once
// The new-element dialogs of the main window's "new" commands: the item-class chooser
// "Создать элемент" (`TNewItemDlg`), the new application dialog "Новое приложение"
// (`TNewProjDlg`) and the new project item dialog "Новый элемент" (`TNewPrItemDlg`). They
// only collect and check input; the main window creates the project or item.
#include "ide/options/IdeOpt.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/DialogComponents.h"
#include "project/dialogs/ItemViews.h"
#include "project/model/ItemFactory.h"
#include <QIcon>
#include <optional>

namespace vel {

class TRootItem;

// "Создать элемент".
class TNewItemDlg : public TForm {
    VEL_CLASS(TNewItemDlg, TForm)

public:
    explicit TNewItemDlg(TComponent *AOwner);

    // Whether the main window has a current project; without one only root classes are listed.
    bool ProjectOpen = false;
    // The project browser's large item-class pictures by the classes' image index; a class
    // whose index has no picture gets its own resource picture.
    void SetImages(const QList<QIcon> &Images) { FImages = Images; }

    // Show: selects the tab "Новый" and fills the list.
    void DoShow() override;
    void FillList();
    void TabChange();
    void ListChange();
    void ListDblClick();
    // The classes of the rows.
    const QList<TItemFactory *> &Classes() const { return FClasses; }

    TItemFactory *ItemClass = nullptr;
    TPageControl *TabControl = nullptr;
    TTabSheet *NewTab = nullptr;
    TItemList *ListView = nullptr;
    TButton *OKBtn = nullptr, *CancelBtn = nullptr;

protected:
    void Resize() override;

private:
    QList<QIcon> FImages;
    QList<TItemFactory *> FClasses;
};

// A file-name edit with a save dialog behind its button.
class TFileNameEdit : public TButtonEdit {
    VEL_CLASS(TFileNameEdit, TButtonEdit)

public:
    explicit TFileNameEdit(TComponent *AOwner);
    TSaveDialog *Dialog() const { return FDialog; }

private:
    TSaveDialog *FDialog;
};

// "Новое приложение".
class TNewProjDlg : public TForm {
    VEL_CLASS(TNewProjDlg, TForm)

public:
    explicit TNewProjDlg(TComponent *AOwner);

    // What the main window sets before showing: the languages preselect DefaultScript, the file
    // edit's dialog gets the project file filter with the class's entry, the class's extension
    // and ProjectsDir; the caption and the name come from the class.
    void Prepare(TItemFactory *RootClass, const QString &ProjectsDir, const QString &DefaultScript);
    // Any of the four fields changed: OK is enabled exactly when all are non-empty.
    void FieldChange();

    TEdit *CEdit = nullptr, *NEdit = nullptr;
    TFileNameEdit *FEdit = nullptr;
    TLabel *LLabel = nullptr;
    TComboBox *LCombo = nullptr;
    TButton *OKBtn = nullptr, *CancelBtn = nullptr;
};

// "Новый элемент".
class TNewPrItemDlg : public TForm {
    VEL_CLASS(TNewPrItemDlg, TForm)

public:
    explicit TNewPrItemDlg(TComponent *AOwner);

    // What the main window sets: the class and the parent folder; the folder edit shows its
    // path, the name and caption are made unique among its children, the type label shows the
    // class's caption.
    void Prepare(TItemFactory *Class, TProjectItem *Parent);
    // A change of the name or the caption: OK when caption, folder text and name are non-empty.
    void FieldChange();
    // The folder edit's button: the folder picker over the project of Folder.
    void BrowseFolder();
    // The project browser's small item-class pictures for the folder picker.
    void SetImages(const QList<QIcon> &Images) { FImages = Images; }

    TProjectItem *Folder = nullptr;
    TItemFactory *ItemClass = nullptr;
    TEdit *NEdit = nullptr, *CEdit = nullptr;
    TButtonEdit *FEdit = nullptr;
    TLabel *TypeLabel = nullptr;
    TButton *OKBtn = nullptr, *CancelBtn = nullptr;

private:
    QList<QIcon> FImages;
};

// ------------------------------------------------------------------ for the main window

// "Создать...": the chosen item class, or nullptr when cancelled or none was chosen.
TItemFactory *ChooseItemClass(bool ProjectOpen, const QList<QIcon> &LargeImages = {});

struct TNewProjectAnswer {
    QString Caption;
    QString Name;
    QString FileName;   // as typed; NewProjectFileName makes it the project file's name
    QString Language;
};
std::optional<TNewProjectAnswer> AskNewProject(TItemFactory *RootClass, const QString &ProjectsDir,
                                               const QString &DefaultScript);
// The project file of a new project: ProjectsDir in front of a name without a folder, the
// extension replaced by the class's extension key in lower case.
QString NewProjectFileName(const QString &Entered, const QString &ProjectsDir, const QString &ExtKey);
// The save dialog's filter for project files: one entry per root class ("<plural> (*.ext)"),
// and first the entry for all project kinds when WithAll is set. RootKindIndex is the
// 1-based position of the class's entry in the filter without that first entry.
QString ProjectFileFilter(bool WithAll);
int RootKindIndex(const QString &ExtKey);

struct TNewItemAnswer {
    QString Name;
    QString Caption;
    TProjectItem *Folder = nullptr;
};
std::optional<TNewItemAnswer> AskNewItem(TItemFactory *Class, TProjectItem *Parent,
                                         const QList<QIcon> &SmallImages = {});

} // namespace vel
