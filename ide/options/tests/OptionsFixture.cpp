/*
 * Gives each options test an installation of its own and takes it down again. SetUp saves
 * process-wide option values, points the options at the test's folder and starts the two option
 * units with the executable's path. TearDown ends those units first and only then puts the saved
 * values back. FileStore and SettingsStore describe the two places an option set can be stored in,
 * both inside that folder.
 */
#include "OptionsFixture.h"
#include "ide/options/HelpViewer.h"
#include "project/app/KRApp.h"
#include "project/app/OptionSettings.h"
#include <QDir>
#include <QFile>

namespace vel::test {

void OptionsFixture::SetUp()
{
    ProjectFixture::SetUp();
    FStoreInFile = StoreOptionsInFile;
    FOptionsFile = OptionsFileName;
    FDefaultScript = DefaultScript;
    // SetUp does not change this one, but applying the desktop page does, so it is saved with the
    // others.
    FConfirm = ConfirmOnClose;
    for (const char *folder : {"bin", "Help", "user", "machine"})
        ASSERT_TRUE(QDir().mkpath(Path(folder)));
    WriteFile(Exe(), "#!/bin/true\n");
    StoreOptionsInFile = true;
    OptionsFileName = Bin() + "VelmoraIDE.opt";
    DefaultScript = "DelphiScript";
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    TDialogService::Instance().ClearAnswers();
    TDialogService::Instance().ClearAsked();
    Settings = std::make_unique<TMemIniFile>(Bin() + "VelmoraIDE.ini");
    TIdeOptEnvironment env;
    env.ExecutablePath = Exe();
    env.Settings = Folders();
    IdeOptInitialize(env);
    KRHlpOptInitialize(Exe());
}

void OptionsFixture::TearDown()
{
    // The units end in reverse order of their start, while OptionsFileName still names the test's
    // file: IdeOptFinalize saves the options there, and with the old name restored first it would
    // write outside the test.
    KRHlpOptFinalize();
    IdeOptFinalize();
    HelpManager().SetContentsFile({});
    EXPECT_EQ(TDialogService::Instance().PendingAnswers(), 0) << "a queued answer was not taken";
    TDialogService::Instance().ClearAnswers();
    Settings.reset();
    StoreOptionsInFile = FStoreInFile;
    OptionsFileName = FOptionsFile;
    DefaultScript = FDefaultScript;
    ConfirmOnClose = FConfirm;
    OnProjectsDirChanged = nullptr;
    ProjectFixture::TearDown();
}

TSettingsFolders OptionsFixture::Folders() const
{
    return {Path("user"), Path("machine")};
}

TOptionStore OptionsFixture::FileStore() const
{
    TOptionStore store;
    store.InFile = true;
    store.FileName = Bin() + "VelmoraIDE.opt";
    store.Settings = Folders();
    return store;
}

TOptionStore OptionsFixture::SettingsStore() const
{
    TOptionStore store;
    store.InFile = false;
    store.Settings = Folders();
    return store;
}

void OptionsFixture::WriteFile(const QString &FileName, const QString &Text)
{
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << FileName.toStdString();
    f.write(Text.toUtf8());
}

QString OptionsFixture::ReadFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace vel::test
