#pragma once
// The project properties dialog "Свойства проекта": title, help file, main item name and
// start-up flags; the version texts (meta-information of the root); the runtime packages
// of the project's companion INI file.
#include "platform/forms/ComCtrls.h"
#include "platform/rtl/StringList.h"
#include "project/dialogs/CheckListBox.h"
#include "project/dialogs/DialogRun.h"

namespace vel {

class TRootItem;

class TProjectPropsForm : public TForm {
    VEL_CLASS(TProjectPropsForm, TForm)

public:
    explicit TProjectPropsForm(TComponent *AOwner);
    ~TProjectPropsForm() override;

    // Shows the dialog for Root; on OK stores everything and writes the package list. The
    // project is unlocked whatever happens; a failing write raises.
    void EditItemProps(TRootItem *Root);

    TPageControl *PageControl = nullptr;
    TTabSheet *GeneralSheet = nullptr, *VersionSheet = nullptr, *PackagesSheet = nullptr;
    TEdit *TitleEdit = nullptr, *HelpFileEdit = nullptr, *NameEdit = nullptr, *PassEdit = nullptr;
    TButton *HelpFileButton = nullptr;
    TCheckBox *SplashCheckBox = nullptr, *ProtectCheckBox = nullptr;
    TCheckBox *TrayCheckBox = nullptr, *HideMainCheckBox = nullptr;
    TEdit *ProductEdit = nullptr, *CompanyEdit = nullptr, *AuthorEdit = nullptr;
    TEdit *VersionEdit = nullptr, *DateEdit = nullptr;
    TMemo *Info = nullptr;
    TCheckListBox *PListBox = nullptr;
    TButton *AddPackageBtn = nullptr, *DelPackageBtn = nullptr, *DefaultBtn = nullptr;
    TLabel *PText = nullptr;
    TButton *OKButton = nullptr, *CancelButton = nullptr;

    // The package records shown (TPackageInfo objects, owned while the dialog runs).
    TStringList *Packages() { return &FPackages; }

    // The package tab's actions, as its buttons and the list run them.
    void AddPackageClick();
    // AddPackageClick with the file already chosen.
    void AddPackageFile(const QString &FileName);
    void DelPackageClick();
    void DefaultClick();
    void PackageClick(int Index);
    void PackageCheck(int Index);
    void HelpFileClick();

    void Fill(TRootItem *Root);
    void Apply(TRootItem *Root);

private:
    void ShowPackages();
    TStringList FPackages;
};

extern TProjectPropsForm *ProjectPropsForm;

// What a root's EditProps does: the dialog owned by the application for the call
// (ProjectPropsForm meanwhile), shown once and freed.
void ShowProjectProps(TRootItem *Root);

// What PassEdit shows while a password is stored (never the stored value itself).
extern const QString PasswordPlaceholder;

} // namespace vel
