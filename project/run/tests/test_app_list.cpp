// The application list file, its window and entry editor, and the per-user file association.
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Screen.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/UserLanguage.h"
#include "platform/testing/TestFiles.h"
#include "project/run/UfrmProjectsFile.h"
#include "project/run/UfrmProjectsList.h"
#include "project/run/Uvelmora.h"
#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using vel::test::ReadText;

using namespace vel;

namespace {

// Replaces the file's whole content with the text as UTF-8. A failed open marks the test as failed
// but leaves only this helper, so the calling test runs on.
void WriteText(const QString &fileName, const QString &text)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Gives each test its own temporary folder and list file. The list's name, the dialog service, the
// launcher and the default locale are shared by the whole process, so SetUp puts them into a known
// state and TearDown takes back the name, the launcher and the locale.
class AppListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ListFile = Dir.filePath(QStringLiteral("VelmoraAppList.txt"));
        // Reading and saving both go to this file from here on, so a test never meets the list of
        // the user who runs it.
        SetAppListFileName(ListFile);
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        // The service is a single instance that outlives the test. An answer left queued by one
        // test would otherwise be given to the first question of the next, and its old questions
        // would spoil the counts.
        TDialogService::Instance().ClearAsked();
        TDialogService::Instance().ClearAnswers();
        RegisterFormsClasses();
    }
    void TearDown() override
    {
        SetAppListFileName(QString());
        // The launcher set by the Config test captures a local list by reference, so it must not
        // outlive that test.
        SetShellLaunch(nullptr);
        // The C locale gives Russian texts, which the tests that compare messages such as "Удалить
        // A?" count on.
        QLocale::setDefault(QLocale::c());
    }
    // Runs GetFile with Action done once the window is up.
    QString GetFileWith(const std::function<void(TfrmProjectsList *)> &Action)
    {
        // GetFile blocks until the window closes, so the action is queued first and fires inside
        // the window's modal loop. Action has to close the window itself, by Start or Cancel, or
        // GetFile does not return.
        QTimer::singleShot(0, [Action] {
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto *f = dynamic_cast<TfrmProjectsList *>(Screen->Forms(i))) {
                    Action(f);
                    return;
                }
        });
        return GetFile();
    }
    QTemporaryDir Dir;
    QString ListFile;
};

TEST_F(AppListTest, MissingKeysReadAsTheirStemsAndWritingReplacesTheSection)
{
    // Count alone decides how many entries are read: entry 1 has no keys at all and still appears,
    // filled with the stems. Entry 0 lacks only its Desc key.
    WriteText(ListFile, QStringLiteral("[Other]\nA=1\n[Projects]\nCount=2\nName0=Shop\nFile0=/apps/shop.vapp\n"));
    auto entries = ReadAppList(ListFile);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "Shop");
    EXPECT_EQ(entries[0].File, "/apps/shop.vapp");
    EXPECT_EQ(entries[0].Desc, "Desc");
    EXPECT_EQ(entries[1].Name, "Name");
    EXPECT_EQ(entries[1].File, "File");
    EXPECT_EQ(entries[1].Desc, "Desc");

    // A description may span lines although the file keeps one line per key. The break survives
    // the round trip, but CR LF comes back as a bare LF.
    entries[1].Desc = QStringLiteral("two\r\nlines");
    WriteAppList(ListFile, entries);
    const auto again = ReadAppList(ListFile);
    EXPECT_EQ(again[1].Desc, "two\nlines");
    TMemIniFile ini(ListFile);
    EXPECT_EQ(ini.ReadString("Other", "A", ""), "1");

    // Writing an empty list must also drop the old numbered keys, not just set Count to 0;
    // otherwise the entries would linger in the file.
    WriteAppList(ListFile, {});
    const QString text = ReadText(ListFile);
    EXPECT_TRUE(text.contains("Count=0"));
    EXPECT_FALSE(text.contains("Name0"));
    EXPECT_FALSE(text.contains("File0"));
    EXPECT_TRUE(ReadAppList(Dir.filePath("missing.txt")).empty());
}

TEST_F(AppListTest, WindowTextsFollowTheUsersLanguage)
{
    const struct {
        QLocale::Language Language;
        const char *Start, *Config, *Caption;
    } cases[] = {
        {QLocale::Ukrainian, "Запустити", "Конфігуратор", "Перелік програм"},
        {QLocale::Russian, "Запустить", "Конфигуратор", "Список приложений"},
        {QLocale::Hungarian, "Indítás", "Beállítások", "Alkalmazáslista"},
        {QLocale::German, "Start", "Config", "Application List"},
        // No language chosen: the system's own, as every other text of it then is.
        {QLocale::C, "Запустить", "Конфигуратор", "Список приложений"},
    };
    // The locale is set before the window is built, because the texts are checked straight after
    // construction. German has no texts of its own and gets the English ones.
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(c.Language));
        TfrmProjectsList form(nullptr);
        EXPECT_EQ(form.cxButton1->Caption(), QString::fromUtf8(c.Start)) << c.Language;
        EXPECT_EQ(form.cxButton6->Caption(), QString::fromUtf8(c.Config)) << c.Language;
        EXPECT_EQ(form.Caption(), QString::fromUtf8(c.Caption)) << c.Language;
    }
    // The entry editor takes its texts by the same rule. The locale stays Ukrainian for the loop
    // below, so neither caption expected there can come from it.
    QLocale::setDefault(QLocale(QLocale::Ukrainian));
    TfrmProjectsFile editor(nullptr);
    EXPECT_EQ(editor.Label2->Caption(), QStringLiteral("І`мя файла"));
    EXPECT_EQ(editor.cxButton2->Caption(), QStringLiteral("Скасувати"));
    // A language chosen in the settings wins over the locale, as for every other text.
    for (const auto &[chosen, caption] :
         {std::pair{0x0409, "Application List"}, std::pair{0x0419, "Список приложений"}}) {
        // The low ten bits of a Windows language identifier are the primary language: 0x0419 gives
        // 25, which is LangRussian, while 0x0409 gives 9, which is none of the three listed
        // languages and so ends in the English texts.
        SetChosenLanguage(quint16(chosen));
        TfrmProjectsList form(nullptr);
        EXPECT_EQ(form.Caption(), QString::fromUtf8(caption)) << chosen;
    }
    // TearDown resets the locale but not this choice, so the test takes it back itself.
    SetChosenLanguage(0);
}

TEST_F(AppListTest, StartOnAMissingFileShowsTheErrorAndStillReturnsIt)
{
    // Only the list entry is written; gone.vapp is never created, which is what makes Start
    // complain.
    WriteAppList(ListFile, {{"Shop", Dir.filePath("gone.vapp"), "Point of sale"}});
    const QString file = GetFileWith([](TfrmProjectsList *f) { f->cxButton1->Click(); });
    EXPECT_EQ(file, Dir.filePath("gone.vapp"));
    const auto &asked = TDialogService::Instance().Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Request.Text, "File not found " + Dir.filePath("gone.vapp"));
    EXPECT_EQ(asked[0].Request.DlgType, mtError);

    // An existing file starts without a box; the word install comes back as it stands.
    WriteText(Dir.filePath("shop.vapp"), "x");
    // The second entry names no real file. Start must still hand the word back unchanged, since
    // RunProject acts on it.
    WriteAppList(ListFile, {{"Shop", Dir.filePath("shop.vapp"), ""}, {"Install", "install", ""}});
    TDialogService::Instance().ClearAsked();
    EXPECT_EQ(GetFileWith([](TfrmProjectsList *f) { f->cxButton1->Click(); }), Dir.filePath("shop.vapp"));
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty());
    EXPECT_EQ(GetFileWith([](TfrmProjectsList *f) {
                  // Rows count from 0. The run before shows that the focus starts on row 0, so
                  // without this line Start would return shop.vapp again.
                  f->cxTreeList1->SetFocusedRow(1);
                  f->cxButton1->Click();
              }),
              "install");
}

TEST_F(AppListTest, CancelStillWritesTheEditedListBack)
{
    WriteAppList(ListFile, {{"A", "/a.vapp", ""}, {"B", "/b.vapp", ""}});
    // Answers are used up in the order they are queued: the first delete click gets No and the
    // second Yes. Both clicks concern A, because the refused delete leaves it focused.
    TDialogService::Instance().QueueAnswer(mrNo);
    TDialogService::Instance().QueueAnswer(mrYes);
    const QString file = GetFileWith([](TfrmProjectsList *f) {
        f->cxButton5->Click();  // No: kept
        f->cxButton5->Click();  // Yes: A goes
        f->cxButton2->Click();
    });
    // Cancel affects only the returned name, which is empty; the deletion is still written to the
    // list file, as the entries read below show.
    EXPECT_TRUE(file.isEmpty());
    EXPECT_EQ(TDialogService::Instance().Asked().at(0).Request.Text, "Удалить A?");
    const auto entries = ReadAppList(ListFile);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "B");
}

// The list installed beside the program is not the user's to write: an edited list is kept in
// the user's settings folder and read from there afterwards; an unchanged one is not copied.
TEST_F(AppListTest, AnEditedListIsKeptInTheUsersSettingsFolder)
{
    // Takes back the fixture's redirection so that the real rules for choosing the file are
    // tested. The settings folder is moved into the temporary folder below instead.
    SetAppListFileName(QString());
    const QString installed = QCoreApplication::applicationDirPath() + "/VelmoraAppList.txt";
    // A list beside the test program would be read as the installed one, and its entries would
    // break the counts further down.
    ASSERT_FALSE(QFileInfo::exists(installed)) << "the build folder holds a list of its own";
    // An unset variable comes back as a null array, which lets the guard unset it again instead of
    // leaving it set but empty.
    const QByteArray kept = qgetenv("XDG_CONFIG_HOME");
    // A scope guard is used because a failed ASSERT returns from the middle of the test, and the
    // variable must be restored then too.
    const auto restore =
        qScopeGuard([&] { kept.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", kept); });
    qputenv("XDG_CONFIG_HOME", Dir.filePath("config").toUtf8());
    const QString user = Dir.filePath("config/velmora/VelmoraAppList.txt");

    // Opening and cancelling without an edit must leave no file, or the user's copy would hide
    // later changes to the installed list.
    GetFileWith([](TfrmProjectsList *f) { f->cxButton2->Click(); });
    EXPECT_FALSE(QFileInfo::exists(user)) << "an unchanged list was copied";

    GetFileWith([](TfrmProjectsList *f) {
        // Clicking Add does not return until the entry editor closes, so the code that fills in
        // the editor is queued before that click and runs in the editor's own modal loop.
        QTimer::singleShot(0, [] {
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto *e = dynamic_cast<TfrmProjectsFile *>(Screen->Forms(i))) {
                    e->Name1->SetText("Gate");
                    e->File1->SetText("/gate.vapp");
                    e->cxButton1->Click();
                }
        });
        f->cxButton3->Click();
        // Reached only after the editor has closed. Cancel is enough here, as an edited list is
        // saved either way.
        f->cxButton2->Click();
    });
    EXPECT_FALSE(QFileInfo::exists(installed));
    ASSERT_EQ(ReadAppList(user).size(), 1u);
    // Now that the user's file exists, it takes precedence over the installed name.
    EXPECT_EQ(AppListFileName(), user);
    QStringList shown;
    GetFileWith([&](TfrmProjectsList *f) {
        // Column 0 holds the entry's name. Reopening the window proves that it reads the saved
        // copy, not just that the copy was written.
        for (int i = 0; i < f->cxTreeList1->Count(); ++i)
            shown << f->cxTreeList1->Text(i, 0);
        f->cxButton2->Click();
    });
    EXPECT_EQ(shown, QStringList{"Gate"});
}

TEST_F(AppListTest, AddAndEditGoThroughTheEntryEditor)
{
    WriteAppList(ListFile, {});
    // Each step runs after the editor's modal loop has looked at the previous click.
    auto editor = [] {
        // The editor is looked up afresh at each step, because it does not exist yet when this
        // lambda is defined.
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto *e = dynamic_cast<TfrmProjectsFile *>(Screen->Forms(i)))
                return e;
        // The cast gives both returns the same type, which the deduction of a lambda's return type
        // requires.
        return static_cast<TfrmProjectsFile *>(nullptr);
    };
    // Capturing by reference is sound here: the nested timers all fire within modal loops that end
    // before GetFileWith returns, while the lookup lambda is still alive.
    GetFileWith([&](TfrmProjectsList *f) {
        QTimer::singleShot(0, [&] {
            editor()->cxButton1->Click();  // empty name: refused, stays open
            QTimer::singleShot(0, [&] {
                editor()->Name1->SetText("Gate");
                editor()->cxButton1->Click();  // empty file: refused
                QTimer::singleShot(0, [&] {
                    editor()->File1->SetText("/gate.vapp");
                    editor()->Desc1->SetText("Turnstiles");
                    editor()->cxButton1->Click();
                });
            });
        });
        f->cxButton3->Click();
        // The added entry takes the focus; in a list that was empty, that is row 0.
        EXPECT_EQ(f->cxTreeList1->FocusedRow(), 0);
        f->cxButton2->Click();
    });
    const auto &asked = TDialogService::Instance().Asked();
    // Two refusals make two messages, the name being checked before the file. The third click
    // passes without a box.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].Request.Text, "Укажите название проекта!");
    EXPECT_EQ(asked[1].Request.Text, "Укажите файл проекта!");
    const auto entries = ReadAppList(ListFile);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "Gate");
    EXPECT_EQ(entries[0].File, "/gate.vapp");
    EXPECT_EQ(entries[0].Desc, "Turnstiles");
}

TEST_F(AppListTest, ConfigOpensTheFileInTheIdeOrTheIdeAlone)
{
    WriteText(Dir.filePath("shop.vapp"), "x");
    WriteAppList(ListFile, {{"Shop", Dir.filePath("shop.vapp"), ""}, {"Gone", "/nowhere.vapp", ""}});
    QStringList launched;
    // Records the call instead of starting a program. Only the base name is kept, so the
    // expectation does not depend on the folder the tests run from.
    SetShellLaunch([&](const QString &program, const QStringList &args) {
        launched << QFileInfo(program).fileName() + ' ' + args.join(' ');
    });
    GetFileWith([](TfrmProjectsList *f) {
        // Config leaves the list open, which is why a second row can be tried before Cancel.
        f->cxButton6->Click();
        f->cxTreeList1->SetFocusedRow(1);
        f->cxButton6->Click();
        f->cxButton2->Click();
    });
    // The second item ends in a space because the file of the focused entry does not exist: the
    // environment is launched with no arguments, and the joined list adds nothing after the
    // separator.
    EXPECT_EQ(launched, QStringList({"velmoraide " + Dir.filePath("shop.vapp"), "velmoraide "}));
}

TEST_F(AppListTest, InstallWritesThePerUserAssociationAndUninstallRemovesIt)
{
    const QString home = Dir.filePath("share");
    qputenv("XDG_DATA_HOME", home.toUtf8());
    QDir().mkpath(home + "/applications");
    // A default for a foreign type is already there. Installing has to merge into this file, and
    // uninstalling may remove only its own key.
    WriteText(home + "/applications/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n");

    // The folder contains a space, so the paths must be quoted as a whole. The %f placeholder for
    // the opened file stays outside the quotes.
    VelInstall(QStringLiteral("/opt/vel mora/bin/"));
    const QString desktop = ReadText(home + "/applications/velmora.desktop");
    EXPECT_TRUE(desktop.contains("Exec=\"/opt/vel mora/bin/velmora\" %f\n"));
    EXPECT_TRUE(desktop.contains("[Desktop Action Edit]\nName=Редактировать\nExec=\"/opt/vel mora/bin/velmoraide\" %f\n"));
    EXPECT_TRUE(desktop.contains("MimeType=application/x-velmora-application;"));
    EXPECT_TRUE(ReadText(home + "/mime/packages/velmora.xml").contains("<glob pattern=\"*.vapp\"/>"));
    TMemIniFile apps(home + "/applications/mimeapps.list");
    EXPECT_EQ(apps.ReadString("Default Applications", "application/x-velmora-application", ""), "velmora.desktop");

    VelUnInstall();
    VelUnInstall();  // twice is no error
    EXPECT_FALSE(QFile::exists(home + "/applications/velmora.desktop"));
    EXPECT_FALSE(QFile::exists(home + "/mime/packages/velmora.xml"));
    // TMemIniFile holds the content it loaded in memory, so a new object is needed to see the file
    // as it is after the uninstall.
    TMemIniFile after(home + "/applications/mimeapps.list");
    // The default "-" tells a removed key from one left behind with an empty value.
    EXPECT_EQ(after.ReadString("Default Applications", "application/x-velmora-application", "-"), "-");
    EXPECT_EQ(after.ReadString("Default Applications", "text/plain", ""), "editor.desktop");
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(AppListTest, ExecArgumentsEscapeWhatTheQuotingReserves)
{
    const QString home = Dir.filePath("share2");
    qputenv("XDG_DATA_HOME", home.toUtf8());
    VelInstall(QStringLiteral("/opt/a\"b$c/"));
    // Two layers of escaping meet here. Quoting puts a backslash before the quote and the dollar
    // sign, and the desktop file's string rules then double each backslash. The folder a"b$c
    // therefore stands in the file as a\\"b\\$c, and the C++ literal escapes that once more.
    EXPECT_TRUE(ReadText(home + "/applications/velmora.desktop").contains("Exec=\"/opt/a\\\\\"b\\\\$c/velmora\" %f"));
    VelUnInstall();
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
