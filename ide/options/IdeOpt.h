#pragma once
// The IDE's own option set `TIDEOptions` (key "IDE\"), its page "Десктоп" (`TIDEOptForm`), the
// user-interface language and the list of script languages.
#include "ide/options/OptionFramework.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/UserLanguage.h"
#include "platform/settings/InterfaceLanguage.h"
#include <QList>

namespace vel {

class TIDEOptions : public TOptionExt {
    VEL_CLASS(TIDEOptions, TOptionExt)

public:
    // The executable's folder decides the default projects folder.
    TIDEOptions(TComponent *AOwner, const QString &ExecutablePath);

    bool OpenRootItem = true;
    bool ShowAdmin = false;
    bool OpenLastProject = false;
    bool ConfirmOnClose = true;
    bool StoreDebugInfo = true;
    bool StoreDesktop = true;
    QString ProjectsDir;    // full path with a trailing "/"
    QString DefaultScript;  // the process-wide DefaultScript when made
    // Not stored: the resource extension of the interface language ("ENU").
    QString LanguageExt;
};

// The one option set, from IdeOptInitialize to IdeOptFinalize.
extern TIDEOptions *IDEOptions;
// Told the new projects folder when the options page applies one (the main window gives it
// to its open and save dialogs).
extern std::function<void(const QString &ProjectsDir)> OnProjectsDirChanged;

// What the unit reads from the process; tests give their own.
struct TIdeOptEnvironment {
    QString ExecutablePath;
    TSettingsFolders Settings = TSettingsFolders::FromEnvironment();
    static TIdeOptEnvironment FromProcess();
};
// Unit start: makes IDEOptions, loads its saved values, registers the page "Десктоп" as
// options page 1. Unit end: saves the values and frees the set.
void IdeOptInitialize(const TIdeOptEnvironment &Environment = TIdeOptEnvironment::FromProcess());
void IdeOptFinalize();
const TIdeOptEnvironment &IdeOptEnvironment();

// The per-user locale override of the runtime (LocalesKey): one value per module file name.
// Writes the extension for the IDE executable and the two runtime packages beside it
// (libvel_core.so, libvel_std.so). No user-wide default entry is written.
void WriteUILanguage(const QString &Extension);
// The IDE executable's entry; "ENU" when there is none.
QString ReadUILanguage();
// Qt's own texts (its dialogs' buttons and labels) in the interface language of Extension
// ("RUS", "UKR", ...; Qt's built-in texts are English), from Qt's translation folder;
// replaces the ones loaded before. The Qt locale code loaded, or empty when none fits.
QString LoadQtTranslations(const QString &Extension);

// The languages the system's own texts come in (Russian, Ukrainian, English) and those for
// which a resource file named like the executable with the language's extension exists
// (either case), in the system's order (SystemLanguages).
QList<TSystemLanguage> AvailableUILanguages(const QString &ExecutablePath);

// The descriptions of the registered script runners, in registration order.
void ListScriptLanguages(TStrings *List);
QStringList ScriptLanguages();

// The warning after a change of the interface language.
inline const QString SRestartWarning =
    QStringLiteral("Изменения вступят в силу после перезапуска программы.\n\rНекоторые настройки могут измениться.");

// Browses for a folder: a folder dialog on a desktop, else an input asked through the
// dialog service (answerable by tests). True with Folder set on OK.
bool BrowseForFolder(const QString &Caption, QString &Folder);

// An edit with a browse button beside it ("..."); the button runs OnBrowse.
class TButtonEdit : public TEdit {
    VEL_CLASS(TButtonEdit, TEdit)

public:
    explicit TButtonEdit(TComponent *AOwner);
    void SetParent(TWinControl *AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TButton *Button() const { return FButton; }
    void ButtonClick();
    std::function<void()> OnBrowse;

private:
    TButton *FButton;
};

// The page "Десктоп".
class TIDEOptForm : public TOptionsPage {
    VEL_CLASS(TIDEOptForm, TOptionsPage)

public:
    explicit TIDEOptForm(TComponent *AOwner);
    void ApplyPage() override;

    bool Changed = false;
    bool LanguageChanged = false;

    TGroupBox *DesktopGroup = nullptr, *ProjectGroup = nullptr, *ExtraGroup = nullptr;
    TCheckBox *LPCheck = nullptr, *CCCheck = nullptr, *SDCheck = nullptr;
    TCheckBox *LMCheck = nullptr, *SACheck = nullptr, *DICheck = nullptr;
    TButtonEdit *DirEdit = nullptr;
    TComboBox *SCombo = nullptr, *LCombo = nullptr;

private:
    TCheckBox *BindCheck(TGroupBox *Group, const QString &Name, const QString &Caption, int Top, bool TIDEOptions::*Field);
    QList<TSystemLanguage> FLanguages;
};

} // namespace vel
