// The IDE option set in the options file and the settings store, its page "Десктоп", the
// interface language and the environment options dialog.
#include "OptionsFixture.h"
#include "engine/scripter/RunnerRegistry.h"
#include "project/app/KRApp.h"
#include "project/app/OptionSettings.h"
#include <QFile>
#include <QScopeGuard>
#include <QDir>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

// Helpers to set the options away from their defaults, to list them for a comparison in one step
// and to look into the test's own registry.
class IdeOptions : public OptionsFixture {
protected:
    // Each value here differs from its default. An option that is not saved or not loaded would
    // therefore show up as a difference after a round trip; equal values would hide it.
    static void SetNonDefaults(TIDEOptions &Set)
    {
        Set.OpenRootItem = false;
        Set.ShowAdmin = true;
        Set.OpenLastProject = true;
        Set.ConfirmOnClose = false;
        Set.StoreDebugInfo = false;
        Set.StoreDesktop = false;
        Set.ProjectsDir = "/srv/проекты/";
        Set.DefaultScript = "VBScript";
    }
    // The order is that of the assignments in SetNonDefaults, with booleans as "0" and "1".
    // LanguageExt is not in the list and has tests of its own.
    static QStringList Values(const TIDEOptions &Set)
    {
        return {QString::number(Set.OpenRootItem), QString::number(Set.ShowAdmin), QString::number(Set.OpenLastProject),
                QString::number(Set.ConfirmOnClose), QString::number(Set.StoreDebugInfo),
                QString::number(Set.StoreDesktop), Set.ProjectsDir, Set.DefaultScript};
    }
    TRegistry Registry() const { return TRegistry(Folders()); }
};

// The projects folder is the one beside the program's folder where the installation has one
// the user may write to, else one in the user's documents (never a folder that is not there
// beside a program the user cannot write to).
TEST_F(IdeOptions, DefaultsFollowTheExecutablesFolderOrTheUsersDocuments)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    {
        // There is no Projects folder beside bin yet, so the path falls back to the documents
        // folder.
        TIDEOptions set(nullptr, Exe());
        EXPECT_EQ(Values(set),
                  (QStringList{"1", "0", "0", "1", "1", "1", documents + "/Velmora/Projects/", "DelphiScript"}));
        EXPECT_EQ(set.Key(), "IDE\\");
    }
    ASSERT_TRUE(QDir().mkpath(Path("Projects")));
    // The folder is looked for beside the program's folder, not in it: bin/velmoraide leads to
    // Projects/ next to bin/. The path ends in a slash, as in the fallback case.
    EXPECT_EQ(TIDEOptions(nullptr, Exe()).ProjectsDir, Path("Projects") + "/");
    // One the user may not write to is passed over (root may write anywhere).
    if (geteuid() != 0) {
        QFile::setPermissions(Path("Projects"), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(TIDEOptions(nullptr, Exe()).ProjectsDir, documents + "/Velmora/Projects/");
        QFile::setPermissions(Path("Projects"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(IdeOptions, RoundTripThroughTheOptionsFileAndTheSettingsStore)
{
    for (const TOptionStore &store : {FileStore(), SettingsStore()}) {
        SCOPED_TRACE(store.InFile ? "options file" : "settings store");
        TIDEOptions saved(nullptr, Exe());
        SetNonDefaults(saved);
        saved.SaveValues(store);
        // The second object starts with the defaults, so agreement with the saved one can only
        // come from the store.
        TIDEOptions loaded(nullptr, Exe());
        loaded.LoadValues(store);
        EXPECT_EQ(Values(loaded), Values(saved));
    }
    // Where the values went: section [IDE] of the options file, booleans as 0 and 1; the key
    // IDE below the IDE branch, booleans as integers.
    TMemIniFile ini(FileStore().FileName);
    // The files are read directly here, since a round trip alone would also succeed if saving and
    // loading shared a wrong name or format.
    EXPECT_EQ(ini.ReadString("IDE", "ShowAdmin", "?"), "1");
    EXPECT_EQ(ini.ReadString("IDE", "ProjectsDir", "?"), "/srv/проекты/");
    // Name is a published property too, but one inherited from TComponent; storing it would mix
    // component data into the options.
    EXPECT_FALSE(ini.ValueExists("IDE", "Name")) << "only the set's own properties are stored";
    TRegistry reg = Registry();
    // The leading backslash makes the path start at the root of the hive.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Velmora\\Version 1.2.4.12\\IDE"));
    EXPECT_EQ(reg.GetDataType("OpenRootItem"), rdInteger);
    EXPECT_EQ(reg.ReadInteger("OpenRootItem"), 0);
    EXPECT_EQ(reg.ReadString("DefaultScript"), "VBScript");
}

TEST_F(IdeOptions, MissingOrUnreadableValuesKeepTheDefaults)
{
    // One value that is no number, one that is valid, and the rest missing. The bad "yes" must not
    // count as true, the 0 must be taken over, and the missing OpenRootItem keeps its default of
    // true.
    WriteFile(FileStore().FileName, "[IDE]\r\nShowAdmin=yes\r\nStoreDesktop=0\r\n");
    TIDEOptions set(nullptr, Exe());
    set.LoadValues(FileStore());
    EXPECT_FALSE(set.ShowAdmin);
    EXPECT_FALSE(set.StoreDesktop);
    EXPECT_TRUE(set.OpenRootItem);
    // Nothing stored at all.
    TIDEOptions fresh(nullptr, Exe());
    // A settings key that does not exist is no error; the set simply stays as it was built.
    fresh.LoadValues(SettingsStore());
    EXPECT_EQ(Values(fresh), Values(TIDEOptions(nullptr, Exe())));
}

TEST_F(IdeOptions, TheUnitLoadsAtStartAndSavesAtItsEnd)
{
    // SetUp has already started the unit. Ending it saves the set and clears the pointer, so
    // IDEOptions may not be used until the unit is started again.
    ASSERT_NE(IDEOptions, nullptr);
    IDEOptions->ShowAdmin = true;
    IdeOptFinalize();
    EXPECT_EQ(IDEOptions, nullptr);
    EXPECT_EQ(TMemIniFile(OptionsFileName).ReadString("IDE", "ShowAdmin", "?"), "1");
    TIdeOptEnvironment env;
    env.ExecutablePath = Exe();
    env.Settings = Folders();
    // Nothing stored: the language the texts are shown in, Russian where no locale chooses one.
    const QByteArray kept = qgetenv("LC_ALL");
    // A null value means that the variable was not set. It is then removed again, since an empty
    // LC_ALL is not the same as none.
    const auto restore = qScopeGuard([&] { kept.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", kept); });
    // The language is settled while the unit starts, so the locale has to be in place before that
    // call.
    qputenv("LC_ALL", "C");
    IdeOptInitialize(env);
    EXPECT_TRUE(IDEOptions->ShowAdmin);
    EXPECT_EQ(IDEOptions->LanguageExt, "RUS");
    bool registered = false;
    // Other pages may be registered as well; one entry with both the index and the caption is
    // enough.
    for (const TOptionsPageEntry &page : RegisteredOptionsPages())
        registered |= page.Index == 1 && page.Caption == "Десктоп";
    EXPECT_TRUE(registered);
}

TEST_F(IdeOptions, ScriptLanguagesInRegistrationOrder)
{
    // The expected list is read from the runner registry itself, so the test holds for whatever
    // languages are registered and checks their order.
    QStringList expected;
    for (TScriptRunClass runner : RegisteredScriptRunners())
        expected << ScriptRunnerAttribute(runner, SRunnerDescription);
    EXPECT_TRUE(expected.contains("DelphiScript"));
    TStringList list;
    // The entry must be gone afterwards: the function replaces the content of the list and does
    // not add to it.
    list.Add("old");
    ListScriptLanguages(&list);
    EXPECT_EQ(list.Text().split("\r\n", Qt::SkipEmptyParts).join('|'), expected.join('|'));
}

TEST_F(IdeOptions, CheckBoxesWriteTheirOptionAtOnce)
{
    TIDEOptForm page(nullptr);
    // Filling the controls from the options while the page is built must not count as a change by
    // the user.
    EXPECT_FALSE(page.Changed);
    EXPECT_EQ(page.DirEdit->Text(), IDEOptions->ProjectsDir);
    EXPECT_EQ(page.SCombo->Text(), "DelphiScript");
    // Pairs each check box with the member it controls, so that one loop can test them all; a box
    // wired to a neighbour's option would fail.
    const std::pair<TCheckBox *, bool TIDEOptions::*> bindings[] = {
        {page.LPCheck, &TIDEOptions::OpenLastProject}, {page.CCCheck, &TIDEOptions::ConfirmOnClose},
        {page.SDCheck, &TIDEOptions::StoreDesktop},    {page.LMCheck, &TIDEOptions::OpenRootItem},
        {page.SACheck, &TIDEOptions::ShowAdmin},       {page.DICheck, &TIDEOptions::StoreDebugInfo}};
    for (const auto &[check, field] : bindings) {
        SCOPED_TRACE(check->Name().toStdString());
        EXPECT_EQ(check->Checked(), IDEOptions->*field);
        // Cleared for each box, otherwise the flag set by the first one would stand for the rest.
        page.Changed = false;
        check->SetChecked(!check->Checked());
        // ApplyPage has not been called: the option set follows the click at once, while the
        // runtime's own values wait for the apply.
        EXPECT_EQ(IDEOptions->*field, check->Checked());
        EXPECT_TRUE(page.Changed);
    }
}

TEST_F(IdeOptions, ApplyOnlyAfterAChange)
{
    // The runtime value and the option are set apart on purpose. Applying copies the option into
    // the runtime value, so ConfirmOnClose shows whether an apply took place.
    ConfirmOnClose = true;
    IDEOptions->ConfirmOnClose = false;
    TIDEOptForm page(nullptr);
    page.ApplyPage();
    EXPECT_TRUE(ConfirmOnClose) << "nothing changed: nothing applied";
    EXPECT_FALSE(QFile::exists(OptionsFileName));

    QString told;
    OnProjectsDirChanged = [&](const QString &Dir) { told = Dir; };
    // Editing the folder marks the page as changed, and that alone makes the next apply do its
    // work.
    page.DirEdit->SetText(Path("work") + "/");
    EXPECT_TRUE(page.Changed);
    EXPECT_FALSE(page.LanguageChanged);
    page.ApplyPage();
    // The whole set is applied, not just the edited field: ConfirmOnClose takes over the false
    // that was set before the page was built.
    EXPECT_FALSE(ConfirmOnClose);
    EXPECT_EQ(IDEOptions->ProjectsDir, Path("work") + "/");
    EXPECT_EQ(told, Path("work") + "/");
    EXPECT_EQ(DefaultScript, "DelphiScript");
    // The flag is cleared by the apply, so a second one without further edits has nothing to do.
    EXPECT_FALSE(page.Changed);
    TMemIniFile saved(OptionsFileName);
    EXPECT_EQ(saved.ReadString("IDE", "ProjectsDir", "?"), Path("work") + "/");
    EXPECT_EQ(saved.ReadString("IDE", "ConfirmOnClose", "?"), "0");
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty()) << "no language change, no warning";
}

TEST_F(IdeOptions, TheFolderButtonAsksForAFolder)
{
    TIDEOptForm page(nullptr);
    // The answer is queued without a slash at its end; the page adds one, the form the folder has
    // elsewhere.
    TDialogService::Instance().QueueAnswer(mrOk, Path("elsewhere"));
    page.DirEdit->Button()->Click();
    EXPECT_EQ(page.DirEdit->Text(), Path("elsewhere") + "/");
    EXPECT_TRUE(page.Changed);
}

// The list offers the languages the system's own texts come in and those with a resource
// file beside the executable, in the system's order; a choice is stored for the IDE and its
// runtime packages and wins over the locale at the next start.
TEST_F(IdeOptions, TheLanguageListOffersTheSystemsLanguagesAndTheChoiceWinsAtTheNextStart)
{
    const QByteArray kept = qgetenv("LC_ALL");
    const auto restore = qScopeGuard([&] { kept.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", kept); });
    // The variable affects only a new start of the unit. SetUp has already started it under the
    // earlier locale, so it is ended and started again below.
    qputenv("LC_ALL", "uk_UA.UTF-8");
    TIdeOptEnvironment env;
    env.ExecutablePath = Exe();
    env.Settings = Folders();
    IdeOptFinalize();
    IdeOptInitialize(env); // started on a Ukrainian system
    {
        TIDEOptForm page(nullptr);
        // No language file lies beside the executable yet, so these three are the languages of the
        // system's own texts.
        EXPECT_EQ(page.LCombo->Items()->Text(), "Английский (США)\r\nРусский\r\nУкраинский\r\n");
        EXPECT_EQ(page.LCombo->Text(), "Украинский") << "nothing chosen: the language the texts are shown in";
        // Without a change the apply would return early and the check below would prove nothing.
        // The folder is edited so that an apply runs with the language untouched.
        page.DirEdit->SetText("/x/");
        page.ApplyPage();
        TRegistry reg = Registry();
        EXPECT_FALSE(reg.KeyExists("\\" + LocalesKey)) << "no language change, nothing stored";
    }
    // The extension is accepted in lower case and adds German to the list. XYZ is no known
    // language, and its file is passed over.
    WriteFile(Bin() + "velmoraide.deu", "");
    WriteFile(Bin() + "velmoraide.XYZ", "");
    TIDEOptForm page(nullptr);
    EXPECT_EQ(page.LCombo->Items()->Text(), "Немецкий (Германия)\r\nАнглийский (США)\r\nРусский\r\nУкраинский\r\n");
    // With German added, index 1 is English (USA). Change is called for the handler that sets
    // LanguageChanged.
    page.LCombo->SetItemIndex(1);
    page.LCombo->Change();
    EXPECT_TRUE(page.LanguageChanged);
    page.ApplyPage();
    EXPECT_EQ(IDEOptions->LanguageExt, "ENU");
    EXPECT_EQ(ReadUILanguage(), "ENU");
    // The arguments are the Russian, Ukrainian and English texts. The choice is already stored,
    // but the running IDE stays with the Ukrainian of its start.
    EXPECT_EQ(UserLanguageText("да", "так", "yes"), "так") << "the choice takes effect at the next start";
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, SRestartWarning);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.DlgType, mtWarning);

    // The IDE's own entries, none for every program of the user.
    TRegistry reg = Registry();
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + LocalesKey));
    TStringList names;
    reg.GetValueNames(names);
    // One value for each of the three modules, with the module's full path as its name. The value
    // without a name, which is not tied to a module, must be missing.
    EXPECT_EQ(names.Count(), 3);
    EXPECT_FALSE(reg.ValueExists(""));
    for (const QString &module : {Exe(), Bin() + "libvel_core.so", Bin() + "libvel_std.so"})
        EXPECT_EQ(reg.ReadString(module), "ENU") << module.toStdString();

    // The next start: the page shows the choice, and the texts follow it, not the locale.
    IdeOptFinalize();
    // LC_ALL still names Ukrainian, so the English text below can come only from the stored
    // choice.
    IdeOptInitialize(env);
    EXPECT_EQ(IDEOptions->LanguageExt, "ENU");
    EXPECT_EQ(UserLanguageText("да", "так", "yes"), "yes");
    TIDEOptForm again(nullptr);
    EXPECT_EQ(again.LCombo->Text(), "Английский (США)");
    IdeOptFinalize();
    EXPECT_EQ(UserLanguageText("да", "так", "yes"), "так") << "the choice lasts while the IDE runs";
    // Started again so that TearDown finds the unit running, as SetUp left it.
    IdeOptInitialize(env);
}

TEST_F(IdeOptions, TheDialogShowsPagesInOrderAndAppliesThemOnOk)
{
    // Counts its applies in a variable of the test, because the page belongs to the dialog and the
    // count is read after the dialog has closed.
    struct Probe : TOptionsPage {
        explicit Probe(TComponent *Owner, int *Applied) : TOptionsPage(Owner), Applied(Applied) {}
        void ApplyPage() override { ++*Applied; }
        int *Applied;
    };
    int applied5 = 0, applied3 = 0;
    // Registered with 5 before 3, so the tabs come in the order expected below only if they are
    // sorted by index.
    RegisterOptionsPage(5, "Пятая", [&](TComponent *Owner) { return new Probe(Owner, &applied5); });
    RegisterOptionsPage(3, "Третья", [&](TComponent *Owner) { return new Probe(Owner, &applied3); });
    // The page factories refer to local variables of this test, so they must be unregistered
    // before it ends. The guard is declared after the counters and therefore runs while they still
    // exist, also when an assertion leaves early.
    auto cleanup = qScopeGuard([] {
        UnregisterOptionsPage(3);
        UnregisterOptionsPage(5);
    });

    // The step is queued first and runs inside ShowEnvironmentOptions, on the open dialog.
    Answer<TEnvironmentOptionsDlg>(mrOk, [](TEnvironmentOptionsDlg *d) {
        QStringList captions;
        for (int i = 0; i < d->PageControl->PageCount(); ++i)
            captions << d->PageControl->Pages(i)->Caption();
        // In order of their indexes 1, 3, 5 and 8.
        EXPECT_EQ(captions, (QStringList{"Десктоп", "Третья", "Пятая", "Справка"}));
        EXPECT_NE(dynamic_cast<TIDEOptForm *>(d->PageByIndex(1)), nullptr);
        EXPECT_NE(dynamic_cast<TKRHlpOptForm *>(d->PageByIndex(8)), nullptr);
    });
    // The help page rewrites the contents file on every apply.
    WriteFile(ContentsFile(), ":Base VelmoraIDE.hlp\r\n");
    EXPECT_EQ(ShowEnvironmentOptions(), mrOk);
    EXPECT_EQ(applied3, 1);
    EXPECT_EQ(applied5, 1);

    // The list passed below picks pages by index. Nothing is registered under 4, which is passed
    // over, so three numbers give two pages.
    Answer<TEnvironmentOptionsDlg>(mrCancel, [](TEnvironmentOptionsDlg *d) { EXPECT_EQ(d->PageCount(), 2); });
    EXPECT_EQ(ShowEnvironmentOptions(nullptr, {3, 4, 5}), mrCancel);
    EXPECT_EQ(applied3, 1) << "Cancel applies nothing";

    // "Применить" applies and leaves the dialog open.
    Answer<TEnvironmentOptionsDlg>(mrNone, [](TEnvironmentOptionsDlg *d) {
        // Raises applied3 from 1 to 2 while the result stays mrNone, so the dialog is still open.
        // The cancel that follows closes it but does not undo what was applied.
        d->ApplyBtn->Click();
        EXPECT_EQ(d->ModalResult(), mrNone);
        d->CancelBtn->Click();
    });
    EXPECT_EQ(ShowEnvironmentOptions(nullptr, {3}), mrCancel);
    EXPECT_EQ(applied3, 2);
}

} // namespace

// Qt's own dialogs speak the interface language: its translations come from Qt's folder.
TEST_F(IdeOptions, QtsOwnTextsFollowTheInterfaceLanguage)
{
    // Translators are shared by the whole process, so English is put back whichever way the test
    // ends.
    const auto english = qScopeGuard([] { LoadQtTranslations(QStringLiteral("ENG")); });
    const struct {
        const char *Extension, *Locale;
    } cases[] = {{"RUS", "ru"}, {"UKR", "uk"}};
    QStringList seen;
    for (const auto &c : cases) {
        // The function returns the locale it loaded. The texts are only worth looking at if that
        // is the right one, so the test stops here otherwise.
        ASSERT_EQ(LoadQtTranslations(QString::fromLatin1(c.Extension)), QString::fromLatin1(c.Locale)) << c.Extension;
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        // Only the script is checked, not the wording, which belongs to Qt and may change with its
        // release.
        for (const QString &t : {cancel, lookIn})
            EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("\\p{Cyrillic}")))) << c.Extension << ": " << t.toStdString();
        seen << lookIn;
    }
    EXPECT_NE(seen.value(0), seen.value(1)) << "Ukrainian is not Russian";
    // Qt's own texts are English.
    LoadQtTranslations(QStringLiteral("ENU"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    // Russian is loaded once more and then replaced by English. If the earlier translator stayed
    // installed, the Russian text would still come back.
    LoadQtTranslations(QStringLiteral("RUS"));
    LoadQtTranslations(QStringLiteral("ENG"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:")) << "the last one replaced";
}
