// The runner registry and how a script component picks its runner.
#include "ScripterFixture.h"
#include "engine/scripter/FileSystems.h"
#include <QBuffer>

namespace vel::test {

namespace {

// Behaves just like the fake runner and differs in its class alone, so a lookup can show which of
// two registered runners it picked.
class TOtherRunner : public TFakeRunner {
    VEL_CLASS(TOtherRunner, TFakeRunner)
public:
    using TFakeRunner::TFakeRunner;
};

// Builds the class description on the first call and returns that same one afterwards, with no
// members added to it.
TClass TOtherRunner::StaticClass()
{
    static const TClass meta = TClassBuilder<TOtherRunner>::Build("TOtherRunner", [](TClassBuilder<TOtherRunner> &) {});
    return meta;
}

// Adds a second language and extension to the registry for the lookup tests.
void RegisterOther()
{
    // The static initialiser runs the registration once in the process, so a repeated call does
    // not register the runner a second time.
    static const bool done = [] {
        RegisterScriptRunner(RunnerClassOf<TOtherRunner>(), QStringLiteral("vbx"), QStringLiteral("OtherScript"));
        return true;
    }();
    (void)done;
}

} // namespace

// One lookup: what the scripter is set to, then either the runner class expected or the error
// text.
struct TLookupCase {
    // An unset language or file is written as an empty string, not nullptr, because the trace text
    // builds a std::string from it.
    const char *Language;
    const char *ScriptFile;
    TScriptRunClass (*Expected)();  // nullptr: an error
    const char *Error;
    // Whether the failure is offered to OnError before the exception leaves.
    bool ThroughOnError;
};

// Walks the choice of runner through a table: by language if one is set, else by extension, with
// the error for each way to fail.
TEST_F(ScripterTest, TheLanguageWinsOverTheFileExtension)
{
    RegisterOther();
    auto fake = [] { return FakeRunnerClass(); };
    auto other = [] { return RunnerClassOf<TOtherRunner>(); };
    // Case is ignored in both names, and OtherScript beats a .tst file. A set but unknown language
    // is not rescued by a known extension (Perl with a.tst), and a part of a name does not match
    // (Test). For noext the type is empty, hence the two spaces in the message.
    const TLookupCase cases[] = {
        {"TestScript", "", fake, nullptr, false},
        {"testSCRIPT", "a.vbx", fake, nullptr, false},
        {"OtherScript", "a.tst", other, nullptr, false},
        {"", "dir.x/a.VBX", other, nullptr, false},
        {"", "a.tst", fake, nullptr, false},
        {"Perl", "a.tst", nullptr, "Ни одного обработчика скрипта не зарегистрировано для Perl языка", true},
        {"Test", "", nullptr, "Ни одного обработчика скрипта не зарегистрировано для Test языка", true},
        {"", "", nullptr, "Язык скрипта не определен", false},
        {"", "a.pl", nullptr, "Ни одного обработчика скрипта не зарегистрировано для pl типа файла", true},
        {"", "noext", nullptr, "Ни одного обработчика скрипта не зарегистрировано для  типа файла", true},
    };
    for (const TLookupCase &c : cases) {
        SCOPED_TRACE(std::string(c.Language) + " / " + c.ScriptFile);
        // Both values are set on every row, since the rows share one scripter and an earlier
        // language would win over the next row's file.
        S->SetLanguage(QString::fromUtf8(c.Language));
        S->SetFileName(QString::fromUtf8(c.ScriptFile));
        QStringList offered;
        // The handler leaves its last argument alone, so the error still reaches the caller as an
        // exception. Both positions are -1 because the error belongs to no place in a script.
        S->OnError = TScriptErrorHandler::FromFunction(
            [&](TObject *, const EXCEPINFO &E, qint32 CharNo, qint32 LineNo, bool &) {
                offered << E.bstrDescription;
                EXPECT_EQ(CharNo, -1);
                EXPECT_EQ(LineNo, -1);
            });
        if (c.Expected) {
            EXPECT_EQ(S->GetScriptRunClass(), c.Expected());
            continue;
        }
        try {
            S->GetScriptRunClass();
            // Records the failure without leaving the test, so the count below is still checked.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Error));
        }
        // With neither language nor file the exception comes without OnError being asked; the
        // other failing rows ask it once.
        EXPECT_EQ(offered.size(), c.ThroughOnError ? 1 : 0);
    }
    // A failed lookup is no script error: neither the notifiers nor the log may have got anything
    // from the whole table.
    EXPECT_TRUE(Notices.isEmpty());
    EXPECT_TRUE(LogBytes().isEmpty());
}

// A registered language gives its runner's extension, tst, even for a .pas file. With an unknown
// or empty language the file decides, and of a.b.pas the last part counts.
TEST_F(ScripterTest, TheCodeDesignerExtensionFollowsTheLanguageThenTheFile)
{
    S->SetFileName(QStringLiteral("a.b.pas"));
    EXPECT_EQ(S->CodeDesignerExtension(), QStringLiteral("tst"));
    S->SetLanguage(QStringLiteral("Unknown"));
    EXPECT_EQ(S->CodeDesignerExtension(), QStringLiteral("pas"));
    S->SetLanguage(QString());
    EXPECT_EQ(S->CodeDesignerExtension(), QStringLiteral("pas"));
}

TEST_F(ScripterTest, AHandledRaiseEndsSilently)
{
    S->SetLanguage(QStringLiteral("Nope"));
    S->OnError = TScriptErrorHandler::FromFunction(
        [](TObject *, const EXCEPINFO &, qint32, qint32, bool &Handled) { Handled = true; });
    // A handler that sets Handled turns the error into EAbort, so the lookup still ends by an
    // exception and gives no class.
    EXPECT_THROW(S->GetScriptRunClass(), EAbort);
    // Through a call: the error reaches the caller and nothing stays loaded.
    S->OnError = TMethod();
    EXPECT_THROW(S->Run(), Exception);
    EXPECT_EQ(S->ScriptRun(), nullptr);
    EXPECT_TRUE(LoadedScripters().isEmpty() || !LoadedScripters().contains(S));
}

TEST_F(ScripterTest, FileCanBeExecutedByExtension)
{
    // Case is ignored and the last extension counts, so a.pas.bak is judged by bak. A name with no
    // extension, or ending in a dot, is refused.
    const std::pair<const char *, bool> cases[] = {
        {"a.tst", true}, {"A.TST", true}, {"/x.y/a.tst", true}, {"a", false}, {"a.", false}, {"a.pas.bak", false},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(FileCanBeExecuted(QString::fromUtf8(name)), expected) << name;
    EXPECT_EQ(GetScriptRunnerClass(QStringLiteral("TST")), FakeRunnerClass());
    // The start of a registered extension is no match, and an unknown one gives nullptr instead of
    // an exception.
    EXPECT_EQ(GetScriptRunnerClass(QStringLiteral("ts")), nullptr);
    EXPECT_EQ(ScriptRunnerAttribute(FakeRunnerClass(), SRunnerDescription), QStringLiteral("TestScript"));
}

TEST_F(ScripterTest, AScriptFileIsReadAtLoad)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/unit1.tst");
    TStringList text;
    text.SetText(QStringLiteral("main 11"));
    text.SaveToFile(file);
    // The language is cleared so that the .tst extension picks the runner.
    S->SetLanguage(QString());
    S->SetFileName(file);
    EXPECT_EQ(S->UnitName(), QStringLiteral("unit1"));
    // The text comes from the file on disk: its "main 11" makes the main block return 11.
    EXPECT_EQ(S->Run(), Variant(11));
    EXPECT_TRUE(S->ModuleCreated());  // set even when no module file exists
    EXPECT_TRUE(S->HookAllEvents());
    EXPECT_EQ(S->Module(), nullptr);
    // The load fails on the missing file, and the runner of the earlier file must not stay behind.
    S->SetFileName(dir.path() + QStringLiteral("/missing.tst"));
    EXPECT_THROW(S->Run(), Exception);
    EXPECT_EQ(S->ScriptRun(), nullptr);
}

} // namespace vel::test

namespace vel::test {

namespace {

// Files held in memory under a filer id of their own.
class TMemoryFileSystem : public TDCFileSystem {
public:
    // Keys are compared exactly, so a file is found just by the spelling it was inserted with.
    QHash<QString, QByteArray> Files;
    bool FileExists(const QString &FileName) override { return Files.contains(FileName); }
    // Hands the caller an opened device that it owns and that carries the file's bytes with it.
    std::unique_ptr<QIODevice> OpenFileRead(const QString &FileName) override
    {
        // Without this check value() would return an empty array, and a missing file would read as
        // an empty script.
        if (!Files.contains(FileName))
            throw EFOpenError(QStringLiteral("no ") + FileName);
        auto buffer = std::make_unique<QBuffer>();
        // The data goes in before open, as QBuffer does not accept setData while it is open.
        buffer->setData(Files.value(FileName));
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
};

} // namespace

TEST_F(ScripterTest, AScriptFileIsReadThroughItsFileSystem)
{
    auto fs = std::make_shared<TMemoryFileSystem>();
    // Starts with the three bytes of a UTF-8 byte order mark and ends in CR LF. Neither may
    // disturb the script, which must still return 21.
    fs->Files.insert(QStringLiteral("unit2.tst"), QByteArray("\xEF\xBB\xBFmain 21\r\n"));
    // The byte FF cannot occur in UTF-8, so reading this file has to raise EReadError instead of
    // running a damaged text.
    fs->Files.insert(QStringLiteral("bad.tst"), QByteArray("main \xFF"));
    RegisterFileSystem(QStringLiteral("Project1"), fs);
    S->SetLanguage(QString());
    // The id is registered as Project1, asked for as PROJECT1 and removed as project1, so case
    // must not matter in any of the three.
    S->SetFilerID(QStringLiteral("PROJECT1"));
    S->SetFileName(QStringLiteral("unit2.tst"));
    EXPECT_EQ(S->Run(), Variant(21));
    S->SetFileName(QStringLiteral("bad.tst"));
    EXPECT_THROW(S->Run(), EReadError);
    // The scripter keeps its id after the file system is gone. The next run must then fail, even
    // for a file name that worked before.
    UnregisterFileSystem(QStringLiteral("project1"));
    S->SetFileName(QStringLiteral("unit2.tst"));
    try {
        S->Run();
        FAIL();
    } catch (const EFOpenError &e) {
        // The message carries the id as the scripter spells it.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("PROJECT1")));
    }
}

} // namespace vel::test
