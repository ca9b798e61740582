// TIDEOptions and its page "Десктоп" (TIDEOptForm), the user-interface language and the list of
// script languages.
#include "ide/options/IdeOpt.h"
#include "platform/forms/Application.h"
#include "engine/scripter/RunnerRegistry.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserLanguage.h"
#include "platform/settings/InterfaceLanguage.h"
#include "project/app/KRApp.h"
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <memory>

namespace vel {

// Holds the IDE's general options in one object, publishes them by name and builds the options
// page that edits them. IdeOptInitialize has to run before a page is created, since the page reads
// both IDEOptions and gEnvironment. On the page a check box writes its option at once, while the
// projects folder, the script language and the interface language wait for ApplyPage. The
// interface language is kept apart from the published options, as registry values named after the
// program's modules.
TIDEOptions *IDEOptions = nullptr;
// May be left empty; ApplyPage tests it before the call.
std::function<void(const QString &ProjectsDir)> OnProjectsDirChanged;

// LanguageExt is not published here: WriteUILanguage stores it, and IdeOptInitialize sets it after
// the other values are loaded.
VEL_PUBLISHED(TIDEOptions)
{
    p.Property("OpenRootItem", &TIDEOptions::OpenRootItem);
    p.Property("ShowAdmin", &TIDEOptions::ShowAdmin);
    p.Property("OpenLastProject", &TIDEOptions::OpenLastProject);
    p.Property("ConfirmOnClose", &TIDEOptions::ConfirmOnClose);
    p.Property("StoreDebugInfo", &TIDEOptions::StoreDebugInfo);
    p.Property("StoreDesktop", &TIDEOptions::StoreDesktop);
    p.Property("ProjectsDir", &TIDEOptions::ProjectsDir);
    p.Property("DefaultScript", &TIDEOptions::DefaultScript);
}
VEL_PUBLISHED(TButtonEdit) {}
VEL_PUBLISHED(TIDEOptForm) {}

namespace {

// Filled once by IdeOptInitialize. The language functions and the page take the program's path and
// the settings from here, so they must not run earlier.
TIdeOptEnvironment gEnvironment;

// The result ends in a path delimiter, so callers append a file name or a relative path directly.
QString ExecutableFolder(const QString &ExecutablePath)
{
    return IncludeTrailingPathDelimiter(ExtractFileDir(ExecutablePath));
}

// The "Projects" folder beside the program's folder where the installation has one the user
// may write to; otherwise one in the user's documents: a program's own folder is not the
// user's to write in, and a folder that is not there can neither hold a new project nor
// start a file dialog.
QString DefaultProjectsDir(const QString &ExecutablePath)
{
    // For "/opt/ide/bin/ide" this gives "/opt/ide/Projects": cleanPath resolves the ".." in the
    // text alone, without looking at the disk.
    const QString beside = QDir::cleanPath(ExecutableFolder(ExecutablePath) + QStringLiteral("../Projects"));
    if (const QFileInfo info(beside); info.isDir() && info.isWritable())
        return IncludeTrailingPathDelimiter(beside);
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt gives an empty text when it cannot determine the documents folder; the home folder then
    // takes its place, so the path never starts at the root by accident.
    if (documents.isEmpty())
        documents = QDir::homePath();
    return IncludeTrailingPathDelimiter(QDir::cleanPath(documents + QStringLiteral("/Velmora/Projects")));
}

} // namespace

// The qualified vel::DefaultScript is the global; the plain name would mean the field being
// initialised. An empty global gives "DelphiScript".
TIDEOptions::TIDEOptions(TComponent *AOwner, const QString &ExecutablePath)
    : TOptionExt(AOwner, QStringLiteral("IDE\\")), ProjectsDir(DefaultProjectsDir(ExecutablePath)),
      DefaultScript(vel::DefaultScript.isEmpty() ? QStringLiteral("DelphiScript") : vel::DefaultScript)
{
}

TIdeOptEnvironment TIdeOptEnvironment::FromProcess()
{
    TIdeOptEnvironment env;
    // On Linux this link points to the running program's file, so the path does not depend on how
    // the program was started or on the current folder.
    env.ExecutablePath = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return env;
}

const TIdeOptEnvironment &IdeOptEnvironment()
{
    return gEnvironment;
}

void IdeOptInitialize(const TIdeOptEnvironment &Environment)
{
    // A second call changes nothing: the first environment and the options already loaded stay in
    // force.
    if (IDEOptions)
        return;
    // The environment comes first because the page, created later from the registered function,
    // reads it. The constructor then sets the defaults before LoadValues runs, and the language is
    // settled last.
    gEnvironment = Environment;
    IDEOptions = new TIDEOptions(nullptr, Environment.ExecutablePath);
    IDEOptions->LoadValues();
    // The stored choice wins over the locale from here on; without one the page shows the
    // language the texts are shown in.
    const QString stored = UseStoredInterfaceLanguage(Environment.Settings, Environment.ExecutablePath);
    IDEOptions->LanguageExt = stored.isEmpty() ? ShownLanguageExtension() : stored;
    RegisterOptionsPage(1, QStringLiteral("Десктоп"), [](TComponent *Owner) { return new TIDEOptForm(Owner); });
}

void IdeOptFinalize()
{
    // The 1 is the number under which IdeOptInitialize registered the page; the two must stay the
    // same.
    FinalizeOptionSet(IDEOptions, {1});
    SetChosenLanguage(0);
}

// ------------------------------------------------------------------ interface language

void WriteUILanguage(const QString &Extension)
{
    const QString folder = ExecutableFolder(gEnvironment.ExecutablePath);
    TRegistry reg(gEnvironment.Settings);
    // Thrown before anything is written. When called from ApplyPage the exception also skips the
    // clearing of its flags, so the page still counts as changed.
    if (!reg.OpenKey(QLatin1Char('\\') + LocalesKey, true))
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(LocalesKey));
    // One value for the program and one for each of the two libraries beside it, named by full
    // path and holding the language extension. All three get the same one, so that the modules
    // agree on the language.
    for (const QString &module : {gEnvironment.ExecutablePath, folder + QStringLiteral("libvel_core.so"),
                                  folder + QStringLiteral("libvel_std.so")})
        reg.WriteString(module, Extension);
}

QString ReadUILanguage()
{
    // The entry of the program alone is read, as WriteUILanguage gives all three modules the same
    // value. ENU is the answer when nothing is stored.
    const QString ext = StoredModuleLanguage(gEnvironment.Settings, gEnvironment.ExecutablePath);
    return ext.isEmpty() ? QStringLiteral("ENU") : ext;
}

QString LoadQtTranslations(const QString &Extension)
{
    static const QHash<QString, QString> Locales{
        {QStringLiteral("BGR"), QStringLiteral("bg")}, {QStringLiteral("CSY"), QStringLiteral("cs")},
        {QStringLiteral("DEU"), QStringLiteral("de")}, {QStringLiteral("FRA"), QStringLiteral("fr")},
        {QStringLiteral("HUN"), QStringLiteral("hu")}, {QStringLiteral("ITA"), QStringLiteral("it")},
        {QStringLiteral("PLK"), QStringLiteral("pl")}, {QStringLiteral("ROM"), QStringLiteral("ro")},
        {QStringLiteral("RUS"), QStringLiteral("ru")}, {QStringLiteral("UKR"), QStringLiteral("uk")},
        {QStringLiteral("LTH"), QStringLiteral("lt")}, {QStringLiteral("ENG"), QStringLiteral("en")},
        {QStringLiteral("ENU"), QStringLiteral("en")}};
    // The table's keys are in upper case, so "deu" is raised to "DEU" and gives "de". An extension
    // not in the table gives "ru".
    const QString locale = Locales.value(Extension.toUpper(), QStringLiteral("ru"));
    // An empty result tells the caller that no translation was installed, whatever locale was
    // picked.
    return InstallQtTranslation(locale) ? locale : QString();
}

QList<TSystemLanguage> AvailableUILanguages(const QString &ExecutablePath)
{
    QList<TSystemLanguage> out;
    for (const TSystemLanguage &language : SystemLanguages()) {
        // A language counts as available when it has its own texts or a resource file beside the
        // program. For "/opt/ide/bin/ide" and DEU the names tried are "ide.DEU" and "ide.deu";
        // both are needed because file names on Linux differ by case.
        const QString upper = ChangeFileExt(ExecutablePath, QLatin1Char('.') + language.Extension);
        const QString lower = ChangeFileExt(ExecutablePath, QLatin1Char('.') + language.Extension.toLower());
        if (HasOwnTexts(language) || QFileInfo(upper).isFile() || QFileInfo(lower).isFile())
            out << language;
    }
    return out;
}

// ------------------------------------------------------------------ script languages

QStringList ScriptLanguages()
{
    QStringList out;
    // The descriptions are the names by which a script language is chosen: the page lists them,
    // and ApplyPage stores the selected text as the default.
    for (TScriptRunClass runner : RegisteredScriptRunners())
        out << ScriptRunnerAttribute(runner, SRunnerDescription);
    return out;
}

void ListScriptLanguages(TStrings *List)
{
    List->Clear();
    List->AddStrings(ScriptLanguages());
}

// ------------------------------------------------------------------ folder edit

bool BrowseForFolder(const QString &Caption, QString &Folder)
{
    // The system's folder dialog opens only in an interactive session with no answers pending;
    // otherwise the folder is asked for as a line of text.
    if (TDialogService::Instance().Interactive() && TDialogService::Instance().PendingAnswers() == 0) {
        const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), Caption, Folder);
        if (chosen.isEmpty())
            return false;
        Folder = IncludeTrailingPathDelimiter(chosen);
        return true;
    }
    // The query edits a copy, so a cancelled or empty answer leaves the caller's Folder as it was.
    // On success both ways return a path with a trailing delimiter.
    QString value = Folder;
    if (!InputQuery(Caption, Caption, value) || value.isEmpty())
        return false;
    Folder = IncludeTrailingPathDelimiter(value);
    return true;
}

// The button belongs to the edit's owner, or to the edit itself when it has none, so it always has
// an owner to free it.
TButtonEdit::TButtonEdit(TComponent *AOwner) : TEdit(AOwner), FButton(new TButton(AOwner ? AOwner : this))
{
    FButton->SetCaption(QStringLiteral("..."));
    FButton->OnClick = TNotifyEvent::FromFunction([this](TObject *) { ButtonClick(); });
}

void TButtonEdit::SetParent(TWinControl *AParent)
{
    TEdit::SetParent(AParent);
    // The button is a sibling of the edit, not its child, so it has to follow each change of
    // parent. SetBounds relies on this: it places both in the same coordinates.
    FButton->SetParent(AParent);
}

void TButtonEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The given bounds cover edit and button together. With left 12, width 400 and height 21 the
    // button is 21 wide at 391, and the edit is 377 wide and ends at 389, which leaves a gap of 2.
    // The limit of half the width keeps a narrow control from being all button.
    const int button = std::min(AHeight, AWidth / 2);
    TEdit::SetBounds(ALeft, ATop, AWidth - button - 2, AHeight);
    if (FButton)
        FButton->SetBounds(ALeft + AWidth - button, ATop, button, AHeight);
}

void TButtonEdit::ButtonClick()
{
    if (OnBrowse)
        OnBrowse();
}

// ------------------------------------------------------------------ the page

TIDEOptForm::TIDEOptForm(TComponent *AOwner) : TOptionsPage(AOwner)
{
    SetName(QStringLiteral("IDEOptForm"));
    SetCaption(QStringLiteral("IDE Options"));
    SetBounds(0, 0, 440, 310);
    // All groups share the left edge and the width; the callers give top and height. Tops 4, 90
    // and 176 with heights 82, 82 and 128 leave gaps of 4 and end at 304, inside the page's 310,
    // so a taller group means moving those below it.
    const auto group = [this](const QString &Name, const QString &Caption, int Top, int Height) {
        auto *g = new TGroupBox(this);
        g->SetName(Name);
        g->SetParent(this);
        g->SetCaption(Caption);
        g->SetBounds(8, Top, 424, Height);
        return g;
    };
    DesktopGroup = group(QStringLiteral("DesktopGroup"), QStringLiteral("Десктоп"), 4, 82);
    LPCheck = BindCheck(DesktopGroup, QStringLiteral("LPCheck"), QStringLiteral("Открывать последний проект"), 18,
                        &TIDEOptions::OpenLastProject);
    CCCheck = BindCheck(DesktopGroup, QStringLiteral("CCCheck"), QStringLiteral("Запрос на сохранение изменений"),
                        38, &TIDEOptions::ConfirmOnClose);
    SDCheck = BindCheck(DesktopGroup, QStringLiteral("SDCheck"), QStringLiteral("Сохранять положение окон"), 58,
                        &TIDEOptions::StoreDesktop);
    ProjectGroup = group(QStringLiteral("ProjectGroup"), QStringLiteral("Проект"), 90, 82);
    LMCheck = BindCheck(ProjectGroup, QStringLiteral("LMCheck"),
                        QStringLiteral("Открывать главный элемент после загрузки"), 18, &TIDEOptions::OpenRootItem);
    SACheck = BindCheck(ProjectGroup, QStringLiteral("SACheck"), QStringLiteral("Открывать администратор после загрузки"),
                        38, &TIDEOptions::ShowAdmin);
    DICheck = BindCheck(ProjectGroup, QStringLiteral("DICheck"), QStringLiteral("Сохранять отладочную информацию"),
                        58, &TIDEOptions::StoreDebugInfo);

    ExtraGroup = group(QStringLiteral("ExtraGroup"), QStringLiteral("Дополнительно"), 176, 128);
    const auto label = [this](const QString &Caption, int Left, int Top) {
        auto *l = new TLabel(this);
        l->SetParent(ExtraGroup);
        l->SetCaption(Caption);
        l->SetBounds(Left, Top, 190, 13);
    };
    label(QStringLiteral("Папка проектов:"), 12, 18);
    DirEdit = new TButtonEdit(this);
    DirEdit->SetName(QStringLiteral("DirEdit"));
    DirEdit->SetParent(ExtraGroup);
    DirEdit->SetBounds(12, 34, 400, 21);
    DirEdit->SetText(IDEOptions->ProjectsDir);
    DirEdit->OnBrowse = [this] {
        // A copy, so the text in the edit changes only when a folder was really chosen.
        QString folder = DirEdit->Text();
        if (BrowseForFolder(QStringLiteral("Папка проектов"), folder))
            DirEdit->SetText(folder);
    };
    label(QStringLiteral("Интерпретатор по умолчанию:"), 12, 64);
    SCombo = new TComboBox(this);
    SCombo->SetName(QStringLiteral("SCombo"));
    SCombo->SetParent(ExtraGroup);
    SCombo->SetStyle(csDropDownList);
    SCombo->SetBounds(12, 80, 190, 21);
    ListScriptLanguages(SCombo->Items());
    // Looked up after the list is filled, since the index refers to its items. The global is used,
    // so the page shows the default in force; one that is not in the list gives -1, which selects
    // nothing.
    SCombo->SetItemIndex(SCombo->Items()->IndexOf(vel::DefaultScript));
    label(QStringLiteral("Язык интерфейса:"), 222, 64);
    LCombo = new TComboBox(this);
    LCombo->SetName(QStringLiteral("LCombo"));
    LCombo->SetParent(ExtraGroup);
    LCombo->SetStyle(csDropDownList);
    LCombo->SetBounds(222, 80, 190, 21);
    // Kept in a field because the combo box holds names only; ApplyPage goes through this list
    // again to turn the chosen name into its extension.
    FLanguages = AvailableUILanguages(gEnvironment.ExecutablePath);
    for (const TSystemLanguage &language : FLanguages) {
        LCombo->Items()->Add(language.Name);
        // Compared in upper case, since the stored extension may be written either way. Count
        // minus 1 is the item just added.
        if (language.Extension.toUpper() == IDEOptions->LanguageExt.toUpper())
            LCombo->SetItemIndex(LCombo->Items()->Count() - 1);
    }

    // Bound after filling, so that filling sets no flag.
    const TMethod changed = TNotifyEvent::FromFunction([this](TObject *) { Changed = true; });
    DirEdit->OnChange = changed;
    SCombo->OnChange = changed;
    // The language has a second flag, so that ApplyPage rewrites the registry and shows its
    // message only when this box was touched.
    LCombo->OnChange = TNotifyEvent::FromFunction([this](TObject *) { Changed = LanguageChanged = true; });
}

// Field is a pointer to a member of TIDEOptions, which lets one function serve all six check
// boxes. The value goes into IDEOptions on the click itself; ApplyPage then only has to pass the
// options on.
TCheckBox *TIDEOptForm::BindCheck(TGroupBox *Group, const QString &Name, const QString &Caption, int Top,
                                  bool TIDEOptions::*Field)
{
    auto *check = new TCheckBox(this);
    check->SetName(Name);
    check->SetParent(Group);
    check->SetCaption(Caption);
    check->SetBounds(12, Top, 400, 17);
    check->SetChecked(IDEOptions->*Field);
    // Set after SetChecked, so that showing the present value does not mark the page as changed.
    check->OnClick = TNotifyEvent::FromFunction([this, check, Field](TObject *) {
        IDEOptions->*Field = check->Checked();
        Changed = true;
    });
    return check;
}

void TIDEOptForm::ApplyPage()
{
    if (!Changed)
        return;
    IDEOptions->DefaultScript = SCombo->Text();
    // The script default and ConfirmOnClose exist both as options and as globals; the globals are
    // updated here so that they match the options without a restart.
    vel::DefaultScript = SCombo->Text();
    vel::ConfirmOnClose = IDEOptions->ConfirmOnClose;
    IDEOptions->ProjectsDir = DirEdit->Text();
    // Called on every apply that has a change, even when the folder is the same, so the receiver
    // must accept a repeated value.
    if (OnProjectsDirChanged)
        OnProjectsDirChanged(IDEOptions->ProjectsDir);
    if (LanguageChanged) {
        // The name leads back to its extension. The loop stops at the first match, so the registry
        // is written and the message shown once.
        for (const TSystemLanguage &language : FLanguages)
            if (language.Name == LCombo->Text()) {
                IDEOptions->LanguageExt = language.Extension;
                WriteUILanguage(language.Extension);
                MessageDlg(SRestartWarning, mtWarning, {mbOK});
                break;
            }
    }
    // Comes after all fields have their new values, so Apply sees the complete set. The flags are
    // cleared last: if a step before throws, the next call does the work again.
    IDEOptions->Apply();
    Changed = LanguageChanged = false;
}

} // namespace vel
