// The script component's error path: who decides, what the user sees, what
// the notifiers hear and what the error log gets.
#include "ScripterFixture.h"
#include "platform/forms/Forms.h"
#include <QCoreApplication>
#include <thread>

namespace vel::test {

namespace {

const QString FailScript = QStringLiteral("fail Boom 0 4 Division by zero");

} // namespace

// One row of the decision table: the fields up to BoxAnswer set the scene, the rest say what must
// follow.
struct TDecisionCase {
    const char *Name;
    int Handler;          // 0 none, 1 OnError, 2 GlobalScriptErrorHandler
    bool HandlerAnswer;   // what the handler sets
    bool UseExceptions;
    int BoxAnswer;        // mrOk or mrCancel when the box is shown
    // expected
    bool Raised;
    bool Continued;       // the script went on ("after")
    int Boxes;
    QList<int> Flags;     // notifier flags in order
    int LogEntries;
};

// Runs the same failing script under every row and compares the exception, the result, the box,
// the notifiers and the log.
TEST_F(ScripterTest, TheErrorDecisionTable)
{
    // A handler of either kind settles the error alone, with no box, notice or log entry, even
    // when exceptions are on. With no handler the log gets one entry, and the notifiers hear flag
    // 0; after OK in the box they also hear flag 1.
    const TDecisionCase cases[] = {
        {"OnError continues", 1, true, false, 0, false, true, 0, {}, 0},
        {"OnError stops", 1, false, false, 0, false, false, 0, {}, 0},
        {"OnError wins over exceptions", 1, true, true, 0, false, true, 0, {}, 0},
        {"global continues", 2, true, false, 0, false, true, 0, {}, 0},
        {"global stops", 2, false, true, 0, false, false, 0, {}, 0},
        {"box OK", 0, false, false, mrOk, false, true, 1, {0, 1}, 1},
        {"box Cancel", 0, false, false, mrCancel, false, false, 1, {0}, 1},
        {"exceptions", 0, false, true, 0, true, false, 0, {0}, 1},
    };
    for (const TDecisionCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new scripter for each row, so no handler, failure mark or loaded script carries over.
        // The fixture's S is replaced, not shadowed.
        S->Free();
        S = new TDCScripter(nullptr);
        S->SetLanguage(QStringLiteral("TestScript"));
        S->SetUseExceptions(c.UseExceptions);
        SetText(FailScript);
        Notices.clear();
        TDialogService::Instance().ClearAsked();
        FlushErrorLog();  // each case a run of its own: the same error in the last one is no repeat
        // The log is not emptied between rows, so entries are counted as a difference; each one
        // holds "Unit [" once.
        const qsizetype logBefore = LogBytes().count("Unit [");
        QList<QPair<int, int>> positions;
        // One handler serves both places and records the position it is given, which lets the end
        // of the row compare the two ways of counting.
        TMethod handler = TScriptErrorHandler::FromFunction(
            [&](TObject *Sender, const EXCEPINFO &E, qint32 CharNo, qint32 LineNo, bool &Handled) {
                EXPECT_EQ(Sender, S);
                EXPECT_EQ(E.bstrDescription, QStringLiteral("Division by zero"));
                positions.append({LineNo, CharNo});
                Handled = c.HandlerAnswer;
            });
        if (c.Handler == 1)
            S->OnError = handler;
        if (c.Handler == 2)
            GlobalScriptErrorHandler = handler;
        // The answer is queued before the call, because the box appears in the middle of it.
        if (c.BoxAnswer)
            TDialogService::Instance().QueueAnswer(c.BoxAnswer);
        Variant result;
        bool raised = false;
        try {
            // The routine returns "after" if the script went on past the error. If an exception
            // leaves the call, result stays empty.
            result = S->CallNoParamsMethod(QStringLiteral("Boom"));
        } catch (const Exception &e) {
            raised = true;
            EXPECT_EQ(e.Message(), QStringLiteral("TestScript\r\nDivision by zero\r\n Строка:1, Столбец:5. "));
        }
        // The lambda refers to locals of this pass and the global handler is not part of S, so it
        // has to be cleared before the pass ends.
        GlobalScriptErrorHandler = TMethod();
        EXPECT_EQ(raised, c.Raised);
        EXPECT_EQ(result == Variant("after"), c.Continued);
        // A raised error ends the call before anything is marked.
        EXPECT_EQ(S->RunFailed(), !c.Continued && !c.Raised);
        EXPECT_EQ(TDialogService::Instance().Asked().size(), c.Boxes);
        // Gathers the flags in order, so {0, 1} also checks that the error is announced before the
        // continuation.
        QList<int> flags;
        for (const TNotice &n : Notices) {
            flags << n.Flag;
            EXPECT_EQ(n.LineNo, 0);  // 0-based to the notifiers
            EXPECT_EQ(n.CharNo, 4);
        }
        EXPECT_EQ(flags, c.Flags);
        EXPECT_EQ(LogBytes().count("Unit [") - logBefore, c.LogEntries);
        // OnError sees 1-based positions, the global handler the runner's own.
        if (c.Handler == 1) {
            EXPECT_EQ(positions, (QList<QPair<int, int>>{{1, 5}}));
        } else if (c.Handler == 2) {
            EXPECT_EQ(positions, (QList<QPair<int, int>>{{0, 4}}));
        }
    }
}

TEST_F(ScripterTest, TheBoxAsksWhetherToContinue)
{
    // A script read from a file and a module with a name each add a line to the box text, which
    // the other tests without them do not show.
    const QString file = WriteScript(QStringLiteral("unit1.tst"), FailScript);
    S->SetFileName(file);
    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    S->SetModule(form);
    TDialogService::Instance().QueueAnswer(mrOk);
    S->CallNoParamsMethod(QStringLiteral("Boom"));
    const TDialogRecord &box = TDialogService::Instance().LastAsked();
    EXPECT_EQ(box.Request.Text, QStringLiteral("TestScript\r\nDivision by zero\r\nФайл : ") + file +
                                    QStringLiteral("\r\nUnit Form1\r\n Строка:1, Столбец:5. \r\n\r\nПродолжить выполнение?"));
    EXPECT_EQ(box.Request.DlgType, mtError);
    EXPECT_EQ(box.Request.Buttons, mbOKCancel);
    // The mark that a box is open must be down again once the box has been answered.
    EXPECT_FALSE(S->InErrorBox());
    // Stopped before the form is freed, while the scripter's module still exists.
    S->Stop();
    form->Free();
}

TEST_F(ScripterTest, AnErrorAfterACancelledErrorOfTheSameCallStopsWithoutABox)
{
    // The hook is native code run inside one script call, so both errors it reports belong to the
    // same call.
    FakeHooks()[QStringLiteral("Twice")] = [&](TFakeRunner *r) {
        EXCEPINFO e;
        e.bstrDescription = QStringLiteral("first");
        // Starts as true, so the false checked below must have been written by ScriptError itself.
        bool handled = true;
        r->ScriptError(r, e, 0, 0, handled);
        EXPECT_FALSE(handled);
        e.bstrDescription = QStringLiteral("second");
        handled = true;
        r->ScriptError(r, e, 1, 1, handled);
        EXPECT_FALSE(handled);
        // The runner still records the text and line of the second error, although no box is shown
        // for it.
        EXPECT_EQ(r->ErrorMessage, QStringLiteral("second"));
        EXPECT_EQ(r->ErrorLine, 1);
    };
    SetText(QStringLiteral("hook Twice"));
    // One answer is queued, for the first error. The second must be refused without asking again.
    TDialogService::Instance().QueueAnswer(mrCancel);
    S->CallNoParamsMethod(QStringLiteral("Twice"));
    EXPECT_EQ(TDialogService::Instance().Asked().size(), 1);
    // The second error is not logged, but the notifiers do hear it, as the two notices below show.
    EXPECT_EQ(LogBytes().count("Unit ["), 1);
    // An assertion that ends the test, because Notices[1] is read next.
    ASSERT_EQ(Notices.size(), 2);
    EXPECT_EQ(Notices[1].Description, QStringLiteral("second"));
    EXPECT_EQ(Notices[1].Flag, 0);
    // RunFailed lasts until the next call.
    S->Run();
    EXPECT_FALSE(S->RunFailed());
}

TEST_F(ScripterTest, ACancelledErrorLeavesAHostsModuleAlone)
{
    auto *form = new TForm(nullptr);
    S->SetModule(form);
    SetText(FailScript);
    // Loads the script without an error first, so the cancel below meets a script that is already
    // running with the host's form.
    S->Run();
    TDialogService::Instance().QueueAnswer(mrCancel);
    // The form was given by SetModule, so the scripter does not count it as its own.
    EXPECT_FALSE(S->ModuleCreated());
    S->CallNoParamsMethod(QStringLiteral("Boom"));
    EXPECT_EQ(form->ModalResult(), mrNone);  // not made by the scripter: left alone
    S->Stop();
    form->Free();
}

// Compares the whole log, once with neither file nor module and once with both.
TEST_F(ScripterTest, LogLinesAreByteExactInBothLayouts)
{
    SetText(FailScript);
    S->SetUseExceptions(true);
    EXPECT_THROW(S->CallNoParamsMethod(QStringLiteral("Boom")), Exception);
    // With no file and no module their places stay empty, but the tabs around them remain. The
    // line ends in CR CR LF, and the date is the one the log clock gives.
    const QByteArray bare = "18.12.2026\tUnit [\t]\t\tTestScript\r\nDivision by zero\r\n Строка:1, Столбец:5. \r\r\n";
    EXPECT_EQ(LogBytes(), bare);

    auto *form = new TForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    S->SetModule(form);
    const QString file = WriteScript(QStringLiteral("u.tst"), FailScript);
    S->SetFileName(file);
    // A second date proves that the clock is asked again for each entry, and 2 January shows day
    // before month, padded to 02.01.2027.
    SetErrorLogClock([] { return EncodeDate(2027, 1, 2); });
    EXPECT_THROW(S->CallNoParamsMethod(QStringLiteral("Boom")), Exception);
    const QByteArray f = file.toUtf8();
    const QByteArray withModule = "02.01.2027\tUnit [\t" + f + "\t]\tForm1\tTestScript\r\nDivision by zero\r\n"
                                  "Файл : " + f + "\r\nUnit Form1\r\n Строка:1, Столбец:5. \r\r\n";
    // The first entry must still be there unchanged, as new ones are appended.
    EXPECT_EQ(LogBytes(), bare + withModule);
    S->Stop();
    form->Free();
}

TEST_F(ScripterTest, AnUnwritableLogNeverReplacesTheScriptError)
{
    // No folder can be made under /proc, so writing the log has to fail.
    qputenv("VELMORA_LOG_DIR", "/proc/velmora-no-such-folder");
    SetText(FailScript);
    S->SetUseExceptions(true);
    try {
        S->CallNoParamsMethod(QStringLiteral("Boom"));
        FAIL();
    } catch (const Exception &e) {
        // The caller must get the script's own error, not the one from the failed log write.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Division by zero")));
    }
    // A direct call does raise. This proves that the folder really is unwritable and that the
    // error path above held the failure back.
    EXPECT_THROW(AppendErrorLog(QStringLiteral("x")), EInOutError);
}

TEST_F(ScripterTest, TheLogFolderFollowsTheSetting)
{
    EXPECT_EQ(ErrorLogPath(), LogDir.path() + QStringLiteral("/velmora_log.txt"));
    // Without the variable the folder comes from a default: either the application's own folder or
    // one named velmora is accepted.
    qunsetenv("VELMORA_LOG_DIR");
    const QString folder = ErrorLogFolder();
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder == QCoreApplication::applicationDirPath() || folder.endsWith(QStringLiteral("/velmora")));
}

// Four threads append 50 entries each. Every entry repeats its own short text 20 times, so a torn
// or mixed line shows up as a wrong count.
TEST_F(ScripterTest, ConcurrentLogWritersAppendWholeEntries)
{
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                AppendErrorLog(QStringLiteral("entry %1 %2 ").arg(t).arg(i).repeated(20) + QStringLiteral("\r\n"));
        });
    // The log may be read when the writers have ended, and a std::thread that is still joinable
    // would end the program on destruction.
    for (auto &w : writers)
        w.join();
    const QList<QByteArray> lines = LogBytes().split('\n');
    // 4 times 50 entries make 200 lines; the split adds an empty piece after the last line feed.
    EXPECT_EQ(lines.size(), 201);
    for (int i = 0; i < 200; ++i) {
        // In "entry 2 17 " the second number starts at index 8, so the first space from there ends
        // the head "entry 2 17". That head must occur 20 times in its line.
        const QByteArray head = lines[i].left(lines[i].indexOf(' ', 8));
        EXPECT_EQ(lines[i].count(head), 20) << lines[i].constData();
    }
}

} // namespace vel::test
