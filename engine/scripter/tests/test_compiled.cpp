// The compiled-script stream (layout, round trip, refusals) and evaluation
// beside a running script, over a test language whose runner can save.
#include "ScripterFixture.h"
#include "engine/scripter/CompiledScript.h"
#include "platform/vcl/FilerValues.h"
#include <QBuffer>
#include <QDataStream>

namespace vel::test {

namespace {

// The test language with a compiled form: the payload is "TSC1", the text's
// length (32 bits) and the text, compiled again when loaded.
class TStreamRunner : public TFakeRunner {
    VEL_CLASS(TStreamRunner, TFakeRunner)
public:
    using TFakeRunner::TFakeRunner;
    // Keeps the source before compiling it, because SaveToStream writes that text and not the
    // compiled form.
    bool ParseScript(const QString &Text) override
    {
        FText = Text;
        return TFakeRunner::ParseScript(Text);
    }
    void SaveToStream(QIODevice &Stream) override
    {
        // The length written below counts UTF-8 bytes, not characters, so the text is converted
        // first and its size taken from the result.
        const QByteArray text = FText.toUtf8();
        QDataStream out(&Stream);
        out.setByteOrder(QDataStream::LittleEndian);
        // writeRawData puts the bytes down as they are; the stream operator for a QByteArray would
        // add a length of its own and break the layout that LoadFromStream reads.
        out.writeRawData("TSC1", 4);
        out << qint32(text.size());
        out.writeRawData(text.constData(), int(text.size()));
    }
    void LoadFromStream(QIODevice &Stream) override
    {
        if (Stream.read(4) != "TSC1")
            throw EReadError(QStringLiteral("not a compiled test script"));
        // The magic was read from the device itself, and QDataStream keeps no read-ahead, so the
        // length is taken from here and the text can again be read straight from the device.
        QDataStream in(&Stream);
        in.setByteOrder(QDataStream::LittleEndian);
        qint32 size = -1;
        in >> size;
        const QByteArray text = Stream.read(size);
        // A device may return fewer bytes than asked for. With a stored length of 23 and 21 bytes
        // left, the sizes differ and the load is refused before anything is compiled.
        if (size < 0 || text.size() != size)
            throw EReadError(QStringLiteral("compiled test script cut short"));
        // Counted after both checks, so a refused payload does not show up in the total.
        ++Loads;
        TFakeRunner::ParseScript(QString::fromUtf8(text));
    }
    // Static because a test counts loads across runners, not within one; SetUp puts it back to
    // zero.
    static inline int Loads = 0;

private:
    QString FText;
};

inline TClass TStreamRunner::StaticClass()
{
    static const TClass meta =
        TClassBuilder<TStreamRunner>::Build("TStreamRunner", [](TClassBuilder<TStreamRunner> &) {});
    return meta;
}

void RegisterStreamRunner()
{
    // The registrations belong to the process and outlive a single test, so the static local makes
    // them once however often SetUp runs.
    static const bool done = [] {
        RegisterScriptRunner(RunnerClassOf<TStreamRunner>(), QStringLiteral("tsc"), QStringLiteral("StreamScript"));
        // The test language's expression is a procedure returning it; "@" makes it the hook Calculate.
        RegisterTemplateFun(QStringLiteral("StreamScript"), [](const QString &E) {
            // "3" becomes "proc Calculate 3", which returns the integer 3, while "@" becomes a
            // hook, so that a test can run its own code inside the evaluated function.
            return E.startsWith(QLatin1Char('@')) ? QStringLiteral("hook Calculate") : QStringLiteral("proc Calculate ") + E;
        });
        // The same language in other letter case. If this later registration replaced the first
        // one, templates would come out as "never" and the template test would fail.
        RegisterTemplateFun(QStringLiteral("streamscript"), [](const QString &) { return QStringLiteral("never"); });
        return true;
    }();
    (void)done;
}

// Stops at the first zero byte, so expected data with zeros in it has to be built with QByteArray
// and an explicit length.
QByteArray Bytes(const char *Text)
{
    return QByteArray(Text);
}

} // namespace

class CompiledTest : public ScripterTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it creates S and clears the hooks and counters that the
        // lines below and the tests rely on.
        ScripterTest::SetUp();
        RegisterStreamRunner();
        TStreamRunner::Loads = 0;
        S->SetLanguage(QStringLiteral("StreamScript"));
    }
    // Gives back what the scripter wrote; an empty result means that not even the magic was
    // written.
    QByteArray Save(TDCScripter *From)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        From->SaveCompiledScriptToStream(buffer);
        return bytes;
    }
    void Load(TDCScripter *Into, const QByteArray &Bytes)
    {
        // QBuffer needs an array it may modify, so the const argument is copied.
        QByteArray copy = Bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        Into->LoadCompiledScriptFromStream(buffer);
    }
    // Used units as the stream names them: the script uses them through hooks at run time.
    void UseUnitsOnLoad(TDCScripter *Target, const QStringList &Units)
    {
        FakeHooks()[QStringLiteral("UseAll")] = [Target, Units](TFakeRunner *) {
            for (const QString &u : Units)
                Target->UseUnit(u);
        };
    }
};

TEST_F(CompiledTest, TheStreamHoldsTheMagicTheUsedUnitsAndThePayload)
{
    SetText(QStringLiteral("main 5"));
    const QByteArray bytes = Save(S);
    // The string list ends the line with CR LF, so "main 5" is stored as 6 + 2 = 8 bytes, which is
    // the 08 in the length.
    const QByteArray payload = Bytes("TSC1") + QByteArray("\x08\x00\x00\x00", 4) + Bytes("main 5\r\n");
    // With no units the list is still written, as a string of length zero: the type byte 06
    // followed by the length byte 00.
    EXPECT_EQ(bytes, Bytes("DCsc3.11") + QByteArray("\x06\x00", 2) + payload);
}

TEST_F(CompiledTest, UsedUnitsAreWrittenOneALineWithALongLengthPast255Bytes)
{
    // Each name takes 6 characters plus CR LF, 8 bytes. Two names make 16, hex 10, which fits the
    // one-byte length after 06; forty make 320, hex 140, which needs type 0c and a four-byte
    // little-endian length.
    struct Case {
        int Units;
        QByteArray Head;
    } cases[] = {
        {2, QByteArray("\x06\x10", 2)},               // "unit00\r\nunit01\r\n"
        {40, QByteArray("\x0c\x40\x01\x00\x00", 5)},  // 40 x 8 = 320 bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Units);
        QTemporaryDir dir;
        QStringList units;
        // The units must exist as files in the folder of main.tsc, since loading the stream also
        // loads the units it names.
        for (int i = 0; i < c.Units; ++i) {
            const QString name = QStringLiteral("unit%1").arg(i, 2, 10, QLatin1Char('0'));
            units << name;
            TStringList text;
            text.SetText(QStringLiteral("main 0"));
            text.SaveToFile(dir.path() + QLatin1Char('/') + name + QStringLiteral(".tsc"));
        }
        // A scripter for this case alone, without a SetLanguage call; the tsc extension of its
        // file is what points to the language.
        auto *s = new TDCScripter(nullptr);
        TStringList main;
        main.SetText(QStringLiteral("main 1"));
        main.SaveToFile(dir.path() + QStringLiteral("/main.tsc"));
        s->SetFileName(dir.path() + QStringLiteral("/main.tsc"));
        // The units come as a compiled stream names them; ProcessUses loads them.
        QByteArray stream = Bytes("DCsc3.11");
        {
            // The inner block ends the buffer's use of the array before Load reads it.
            QBuffer b(&stream);
            b.open(QIODevice::Append);
            TValueWriter w(b);
            w.WriteString(units.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
            // The size is given because the literal contains zero bytes: 4 for the magic, 4 for
            // the length and 6 for the text make 14.
            b.write("TSC1\x06\x00\x00\x00main 1", 14);
        }
        Load(s, stream);
        EXPECT_EQ(s->UsedUnits(), units);
        EXPECT_EQ(s->UsedScripters().size(), c.Units);
        const QByteArray saved = Save(s);
        // The first 8 bytes are the magic, so the unit list's type and length start at offset 8
        // and the first name follows directly after them.
        EXPECT_EQ(saved.mid(8, c.Head.size()), c.Head);
        EXPECT_EQ(saved.mid(8 + c.Head.size(), 8), Bytes("unit00\r\n"));
        s->Free();
    }
}

TEST_F(CompiledTest, ASavedScriptRunsFromTheStreamInAFreshScripterWithItsUnits)
{
    // The program comes from a file here, while the scripter that loads it gets neither file nor
    // text, so the 5 and the 10 below can only come from the stream.
    WriteScript(QStringLiteral("main.tsc"), QStringLiteral("main 5\nproc Twice 10"));
    auto *from = new TDCScripter(nullptr);
    from->SetFileName(ScriptDir.path() + QStringLiteral("/main.tsc"));
    const QByteArray bytes = Save(from);
    from->Free();

    auto *into = new TDCScripter(nullptr);
    into->SetLanguage(QStringLiteral("StreamScript"));
    Load(into, bytes);
    EXPECT_EQ(TStreamRunner::Loads, 2);  // checked, then loaded
    // The stream is not kept once the load has succeeded.
    EXPECT_EQ(into->CompiledStream(), nullptr);
    EXPECT_EQ(into->Run(), Variant(5));
    EXPECT_EQ(into->CallNoParamsMethod(QStringLiteral("Twice")), Variant(10));
    EXPECT_FALSE(into->ScriptChanged());
    into->Free();
}

TEST_F(CompiledTest, AStreamNamingUnitsLoadsThemBesideTheScriptFile)
{
    WriteScript(QStringLiteral("common.tsc"), QStringLiteral("main 0\nproc FromUnit 9"));
    const QString file = WriteScript(QStringLiteral("main.tsc"), QStringLiteral("main 5"));
    // Built by hand: 06 08 announces the 8 bytes of "common" with its CR LF, and the payload's
    // length 6 covers "main 7", which has no line end.
    QByteArray stream = Bytes("DCsc3.11") + QByteArray("\x06\x08", 2) + Bytes("common\r\n") + Bytes("TSC1") +
                        QByteArray("\x06\x00\x00\x00", 4) + Bytes("main 7");
    S->SetFileName(file);
    Load(S, stream);
    EXPECT_EQ(S->UsedUnits(), QStringList{QStringLiteral("common")});
    ASSERT_EQ(S->UsedScripters().size(), 1);
    EXPECT_NE(S->ScriptRun()->FindItem(QStringLiteral("common")), nullptr);
    EXPECT_EQ(S->Run(), Variant(7));  // the stream's program, not the file's
}

TEST_F(CompiledTest, ABadStreamLeavesTheRunningScriptAsItWas)
{
    SetText(QStringLiteral("main 5\nvar Counter 1"));
    S->Run();
    // The compiled text gives Counter the value 1, so a 42 read later proves that the script was
    // neither compiled again nor swapped.
    S->SetScriptVar(QStringLiteral("Counter"), Variant(42));
    TScriptRunner *runner = S->ScriptRun();
    const QByteArray good = Save(S);
    struct Case {
        const char *What;
        // The good stream has its magic in bytes 0 to 7, the empty unit list in bytes 8 and 9 and
        // the payload from byte 10. So left(9) loses the list's length byte, and left(10) keeps
        // the header whole, which leaves the runner itself to refuse the payload.
        QByteArray Bytes;
    } cases[] = {
        {"wrong magic", Bytes("DCsc3.10") + good.mid(8)},
        {"cut in the magic", good.left(5)},
        {"cut in the unit list", good.left(9)},
        {"corrupt payload", good.left(10) + Bytes("XXXX")},
        {"payload cut short", good.left(good.size() - 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_THROW(Load(S, c.Bytes), EReadError);
        // Same runner object and same variable after every refusal: the stream has to be checked
        // in full before the old script is given up.
        EXPECT_EQ(S->ScriptRun(), runner);
        EXPECT_EQ(S->GetScriptVar(QStringLiteral("Counter")), Variant(42));
    }
    // Loaded once more for the message, which EXPECT_THROW cannot show; the first case above
    // already demands that this stream throws.
    try {
        Load(S, Bytes("DCsc3.10") + good.mid(8));
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid stream format"));
    }
}

TEST_F(CompiledTest, LoadingIsRefusedWhileTheScriptRuns)
{
    SetText(QStringLiteral("main 5\nhook Inside"));
    const QByteArray good = Save(S);
    TScriptRunner *runner = S->ScriptRun();
    bool refused = false;
    FakeHooks()[QStringLiteral("Inside")] = [&](TFakeRunner *) {
        // The exception is caught inside the hook, so it does not travel through the running call
        // and the script can finish normally.
        try {
            Load(S, good);
        } catch (const EInvalidOperation &) {
            refused = true;
        }
    };
    S->CallNoParamsMethod(QStringLiteral("Inside"));
    EXPECT_TRUE(refused);
    EXPECT_EQ(S->ScriptRun(), runner);
}

TEST_F(CompiledTest, ARunnerWithoutACompiledFormWritesNothing)
{
    S->SetLanguage(QStringLiteral("TestScript"));
    SetText(QStringLiteral("main 5"));
    QByteArray bytes("kept");
    QBuffer buffer(&bytes);
    // Append keeps the bytes already there, so a header written before the refusal would show up
    // after "kept".
    buffer.open(QIODevice::Append);
    try {
        S->SaveCompiledScriptToStream(buffer);
        ADD_FAILURE() << "saved";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не реализовано"));
    }
    EXPECT_EQ(bytes, Bytes("kept"));
    // Loading one is refused the same way, before the scripter changes.
    S->Stop();
    S->SetLanguage(QStringLiteral("StreamScript"));
    // A well-formed stream of the other language, so that the refusal below is about the runner
    // and not about the bytes.
    const QByteArray good = Save(S);
    S->SetLanguage(QStringLiteral("TestScript"));
    TScriptRunner *runner = S->ScriptRun();
    EXPECT_THROW(Load(S, good), Exception);
    EXPECT_EQ(S->ScriptRun(), runner);
}

TEST_F(CompiledTest, AScriptThatDoesNotCompileWritesNothing)
{
    S->OnError = TScriptErrorHandler::FromFunction(
        [](TObject *, const EXCEPINFO &, qint32, qint32, bool &Handled) { Handled = false; });
    // ParseScript reports this line through OnError and returns false. Saving then ends without an
    // exception, and the result must lack even the magic, so compiling has to come before the
    // first write.
    SetText(QStringLiteral("syntax 1 1 bad"));
    EXPECT_TRUE(Save(S).isEmpty());
}

TEST_F(CompiledTest, SavingAndLoadingThroughAFile)
{
    SetText(QStringLiteral("main 6"));
    const QString path = ScriptDir.path() + QStringLiteral("/saved.dcs");
    S->SaveCompiledScriptToFile(path);
    auto *into = new TDCScripter(nullptr);
    into->SetLanguage(QStringLiteral("StreamScript"));
    into->LoadCompiledScriptFromFile(path);
    EXPECT_EQ(into->CompiledStream(), nullptr);
    EXPECT_EQ(into->Run(), Variant(6));
    EXPECT_THROW(into->LoadCompiledScriptFromFile(path + QStringLiteral(".none")), EFOpenError);
    into->Free();
}

// ---------------------------------------------------------------- evaluation

TEST_F(CompiledTest, TheTemplatesWrapAnExpressionOrAStatement)
{
    struct Case {
        QString Language;
        QString Text;
    } cases[] = {
        {QStringLiteral("delphiscript"), QStringLiteral("function Calculate : integer;\r\nbegin\r\nresult := 1+2;\r\nend;")},
        {QStringLiteral("VBScript"), QStringLiteral("function Calculate()\r\nCalculate = 1+2\r\nEnd Function")},
        {QStringLiteral("StreamScript"), QStringLiteral("proc Calculate 1+2")},  // the first registration holds
    };
    // The text is compared whole, line ends included, because this is what gets compiled for an
    // evaluation.
    for (const Case &c : cases) {
        TTemplateFun f = FindTemplateFun(c.Language);
        ASSERT_TRUE(f) << qPrintable(c.Language);
        EXPECT_EQ(f(QStringLiteral("1+2")), c.Text);
    }
    EXPECT_FALSE(FindTemplateFun(QStringLiteral("Perl")));
    // A statement has no value of its own, so the function ends with a result of 0.
    EXPECT_EQ(StatementTemplate(QStringLiteral("x := 1")),
              QStringLiteral("function Calculate : integer;\r\nbegin\r\nx := 1;\r\nresult:=0;\r\nend;"));
}

TEST_F(CompiledTest, EvaluateLeavesTheScriptItsTextAndItsRunner)
{
    SetText(QStringLiteral("main 5\nvar Counter 1"));
    const QString text = S->Script()->Text();
    // The script has not been loaded yet; this first evaluation loads it, which is why a runner
    // exists on the next line.
    EXPECT_EQ(S->Evaluate(QStringLiteral("3")), Variant(3));
    TScriptRunner *runner = S->ScriptRun();
    ASSERT_NE(runner, nullptr);
    // The new value differs from the declared 1, so the second evaluation would be caught if it
    // compiled the script again.
    S->SetScriptVar(QStringLiteral("Counter"), Variant(42));
    EXPECT_EQ(S->Evaluate(QStringLiteral("4")), Variant(4));
    EXPECT_EQ(S->Script()->Text(), text);
    EXPECT_EQ(S->ScriptRun(), runner);
    EXPECT_FALSE(S->ScriptChanged());
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("Counter")), Variant(42));
    EXPECT_TRUE(S->Evaluate(QString()).IsEmpty());
}

TEST_F(CompiledTest, EvaluateWithoutATemplateGivesUnassignedAndTouchesNothing)
{
    S->SetLanguage(QStringLiteral("TestScript"));
    SetText(QStringLiteral("main 5"));
    EXPECT_TRUE(S->Evaluate(QStringLiteral("1+2")).IsEmpty());
    EXPECT_EQ(S->ScriptRun(), nullptr);
    // The counter covers the script as well as the evaluated text: without a template the call has
    // to return before it loads anything.
    EXPECT_EQ(Fake().Compiles, 0);
}

TEST_F(CompiledTest, EvaluateInsideAStoppedRoutineSeesTheScriptAndTheScriptGoesOn)
{
    SetText(QStringLiteral("main 5\nvar Counter 1\nhook Paused"));
    QList<Variant> seen;
    // Evaluates from within a running procedure, as happens when a routine is stopped and an
    // expression is looked at.
    FakeHooks()[QStringLiteral("Paused")] = [&](TFakeRunner *) {
        seen << S->Evaluate(QStringLiteral("3"));
        seen << Variant(S->IsRunning());
    };
    // The evaluated function reaches the script's own names through the scratch module.
    FakeHooks()[QStringLiteral("Calculate")] = [&](TFakeRunner *R) {
        // The script is offered to the scratch module as a named item. Finding Counter through its
        // dispatch object shows that the evaluated code can reach the script's globals.
        IDispatch *script = R->FindItem(QStringLiteral("@@Script"));
        DISPID id = DISPID_UNKNOWN;
        const QString name = QStringLiteral("Counter");
        seen << Variant(script && script->GetIDsOfNames(IID_NULL, &name, 1, 0, &id) == S_OK);
        seen << Variant(R != S->ScriptRun());
    };
    S->Run();
    S->SetScriptVar(QStringLiteral("Counter"), Variant(42));
    // Taken after Run, so the script's own compile is already counted and the difference is what
    // the evaluation adds.
    const int compiles = Fake().Compiles;
    S->CallNoParamsMethod(QStringLiteral("Paused"));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], Variant(3));
    EXPECT_EQ(seen[1], Variant(true));
    EXPECT_EQ(Fake().Compiles, compiles + 1);  // the scratch module only
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("Counter")), Variant(42));
    EXPECT_EQ(S->Run(), Variant(5));

    // A statement runs inside Calculate of the scratch module.
    FakeHooks()[QStringLiteral("Paused")] = [&](TFakeRunner *) {};
    seen.clear();
    // Here the template yields the hook, so Calculate runs and adds two entries; the "3" evaluated
    // earlier was a plain procedure and left the hook alone.
    S->Evaluate(QStringLiteral("@"));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], Variant(true));
    EXPECT_EQ(seen[1], Variant(true));
}

TEST_F(CompiledTest, AnEvaluationThatDoesNotCompileIsReportedAndGivesUnassigned)
{
    int errors = 0;
    S->OnError = TScriptErrorHandler::FromFunction(
        [&](TObject *, const EXCEPINFO &, qint32, qint32, bool &Handled) { ++errors; Handled = true; });
    SetText(QStringLiteral("main 5"));
    S->Run();
    // The template is put before the whole text, giving "proc Calculate x" and then the syntax
    // line. The second line fails the compile, and the error must arrive once and leave this
    // runner in place.
    TScriptRunner *runner = S->ScriptRun();
    // The test language's compile error line.
    EXPECT_TRUE(S->Evaluate(QStringLiteral("x\nsyntax 1 1 broken")).IsEmpty());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(S->ScriptRun(), runner);
}

} // namespace vel::test
