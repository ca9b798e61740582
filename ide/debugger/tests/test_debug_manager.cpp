// The debug manager and the break display against an application of the test's own making
// (a local server speaking the debug protocol): a second stop while one is shown goes on
// unseen, watches are evaluated one at a time with the time limit, a stop that comes while
// an evaluation waits is taken after it; and the parts without an application: the
// parser's position map, the language numbers, the lists kept with the project.
#include "DebuggerFixture.h"
#include "ide/debugger/DebugDialogs.h"
#include "platform/rtl/IniFiles.h"
#include "project/app/OptionSettings.h"
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel::ide::test {
namespace {

using axdebug::TMessage;
using axdebug::TMsg;

// Plays the debugged application inside the test's own process: it listens on a socket, announces
// itself with one document, and records whatever the debugger sends. Both ends share one thread
// and its event loop, so messages travel only while the test handles events, as WaitFor does.
class TFakeApplication {
public:
    TFakeApplication(const QString &Folder, const QString &ProjectFile, const QString &Text)
    {
        QDir().mkpath(Folder);
        QFile::setPermissions(Folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = Folder + QStringLiteral("/%1.sock").arg(::getpid());
        // A socket file left at this path would make listen fail; the test of the refused first
        // try leaves one on purpose.
        QLocalServer::removeServer(path);
        EXPECT_TRUE(FServer.listen(path));
        // The connection comes after the constructor has returned, so the file name and text are
        // captured by value.
        QObject::connect(&FServer, &QLocalServer::newConnection, [this, ProjectFile, Text] {
            FPeer = FServer.nextPendingConnection();
            QObject::connect(FPeer, &QLocalSocket::readyRead, [this] {
                // One read may end in the middle of a message or bring several. The bytes collect
                // in FBuffer, and whole messages are taken from it until none is left.
                FBuffer += FPeer->readAll();
                while (auto m = axdebug::TakeMessage(FBuffer))
                    Received << *m;
            });
            // The greeting comes first and creates the application's node; the document sent next
            // becomes its child. SetUp waits for exactly this pair.
            TMessage hello;
            hello.Kind = TMsg::Hello;
            hello.A = ::getpid();
            hello.S1 = QStringLiteral("fake.vapp");
            Send(hello);
            TMessage doc;
            doc.Kind = TMsg::DocumentAdded;
            // The same number appears in the frame that Stop sends, which ties the stop to this
            // document.
            doc.A = 1;
            doc.S1 = QStringLiteral("Hello");
            doc.S2 = ProjectFile;
            doc.S3 = QStringLiteral("DelphiScript");
            doc.S4 = Text;
            Send(doc);
        });
    }
    void Send(const TMessage &M)
    {
        FPeer->write(axdebug::Encode(M));
        // Written out at once, without waiting for the event loop to come round.
        FPeer->flush();
    }
    void Stop(int Line)
    {
        TMessage m;
        m.Kind = TMsg::Stop;
        m.A = axdebug::srBreakpoint;
        m.C = -1;
        m.Frames = {{QStringLiteral("Button1Click"), 1, Line, 0}};
        Send(m);
    }
    // Request is field A of the Evaluate message being answered; the debugger matches answers by
    // it, so a wrong or outdated number reaches no watch.
    void Answer(int32_t Request, const QString &Text)
    {
        TMessage r;
        r.Kind = TMsg::EvaluateResult;
        r.A = Request;
        r.S1 = Text;
        Send(r);
    }
    // The copies keep their order of arrival: first() is the oldest message of the kind and last()
    // the newest.
    QList<TMessage> Of(TMsg Kind) const
    {
        QList<TMessage> out;
        for (const TMessage &m : Received)
            if (m.Kind == Kind)
                out << m;
        return out;
    }
    bool Connected() const { return FPeer != nullptr; }
    QList<TMessage> Received;

private:
    QLocalServer FServer;
    QLocalSocket *FPeer = nullptr;
    QByteArray FBuffer;
};

class FakeDebuggee : public DebuggerTest {
protected:
    void SetUp() override
    {
        DebuggerTest::SetUp();
        File = CopySample(QStringLiteral(VEL_HELLO_VAPP));
        Project = LoadProject(File);
        ASSERT_TRUE(Project);
        // Loaded before the application is made, because the project's script text is sent as the
        // document's text.
        Host.LoadItem(Project);
        // This is the folder the manager scans below XDG_RUNTIME_DIR, which the base fixture has
        // pointed at the test's own directory.
        App = std::make_unique<TFakeApplication>(Dir.filePath("run/velmora/debug"), File, Project->ScriptText());
        DebugManager->Connect();
        ASSERT_TRUE(WaitFor([&] { return App->Connected() && DebugManager->NodeCount() == 1 &&
                                         DebugManager->Nodes(0)->ChildCount() == 1; }));
        // The node belongs to the manager; the tests only look at it.
        Doc = DebugManager->Nodes(0)->Children(0);
        // The document was linked to the open project through the project file name it announced.
        ASSERT_EQ(Doc->Item(), Project);
    }
    void TearDown() override
    {
        // The application disconnects while the display and the manager still exist; the base then
        // takes those down.
        App.reset();
        DebuggerTest::TearDown();
    }
    void AddWatch(const QString &Expression)
    {
        // Added straight to the project, so the watch list knows nothing of it until ShowItem is
        // called.
        TDebugExpression *w = Project->DebugExpressions()->Add();
        w->Expression = Expression;
        w->Enabled = true;
    }
    QString File;
    TRootItem *Project = nullptr;
    std::unique_ptr<TFakeApplication> App;
    TDebugAppNode *Doc = nullptr;
};

TEST_F(FakeDebuggee, ASecondStopWhileOneIsShownGoesOnUnseen)
{
    EXPECT_EQ(Host.Debugged, QList<TProjectItem *>{Project});
    // Both stops are sent before any event is handled, so the second reaches the debugger right
    // behind the first.
    App->Stop(5);
    App->Stop(6);
    ASSERT_TRUE(WaitForBreak());
    // One resume for two stops: only the second was let go, and the first still holds the script.
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::Resume).size() == 1; }));
    const TMessage second = App->Of(TMsg::Resume).first();
    EXPECT_EQ(second.A, axdebug::raContinue);
    EXPECT_EQ(second.B, eraSkipErrorStatement);
    EXPECT_TRUE(Display->InBreak());
    EXPECT_EQ(Display->ExecutionLine(), 5);
    EXPECT_EQ(Display->CallStack()->Count(), 1);

    Display->Execute(TDebugCommand::StepOver);
    // The count includes the resume already sent for the unseen stop, so the step is the second
    // one.
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::Resume).size() == 2; }));
    EXPECT_EQ(App->Of(TMsg::Resume).last().A, axdebug::raStepOver);
    // Break mode ends as soon as the step is sent, without an answer from the application, and the
    // call stack and execution position go with it.
    EXPECT_FALSE(Display->InBreak());
    EXPECT_EQ(Display->CallStack()->Count(), 0);
    EXPECT_EQ(Display->ExecutionPos(), -1);
}

TEST_F(FakeDebuggee, WatchesAreEvaluatedOneAtATimeEachWithItsTimeLimit)
{
    AddWatch(QStringLiteral("Count"));
    AddWatch(QStringLiteral("Slow"));
    AddWatch(QStringLiteral("Edit1.Text"));
    // The list must already show the project when the stop arrives, since entering break mode
    // evaluates the item on show.
    Display->WatchList()->ShowItem(Project);
    App->Stop(5);
    // Break mode begins at once; the first watch is asked, the others wait their turn.
    ASSERT_TRUE(WaitForBreak());
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::Evaluate).size() == 1; }));
    EXPECT_EQ(App->Of(TMsg::Evaluate).first().S1, QStringLiteral("Count"));
    // Answering the first question is what lets the second be asked, so the count goes from one to
    // two.
    App->Answer(App->Of(TMsg::Evaluate).first().A, QStringLiteral("3"));
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::Evaluate).size() == 2; }));
    EXPECT_EQ(Display->WatchList()->Value(0), QStringLiteral("3"));
    // The slow one is given up after its limit, and the last one then asked.
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::Evaluate).size() == 3; }));
    // The row of the watch that was given up shows the timeout text instead of a value.
    EXPECT_EQ(Display->WatchList()->Value(1), TDebugManager::TimeoutText());
    ASSERT_EQ(App->Of(TMsg::EvaluateAbort).size(), 1);
    // The abort names the request it gives up, so the application can tell which evaluation to
    // end.
    EXPECT_EQ(App->Of(TMsg::EvaluateAbort).first().A, App->Of(TMsg::Evaluate)[1].A);
    // A late answer to the given-up one changes nothing.
    App->Answer(App->Of(TMsg::Evaluate)[1].A, QStringLiteral("late"));
    // Sent behind the late answer on the same connection. Once this value is in its row, the late
    // one has been dealt with too, and the next check really proves it was ignored.
    App->Answer(App->Of(TMsg::Evaluate)[2].A, QStringLiteral("'World'"));
    // The quotes around the string are gone in the list: 'World' is shown as World.
    ASSERT_TRUE(WaitFor([&] { return Display->WatchList()->Value(2) == "World"; }));
    EXPECT_EQ(Display->WatchList()->Value(1), TDebugManager::TimeoutText());
    // The value is kept with the expression as well as in the row, so redrawing the list does not
    // lose it.
    EXPECT_EQ(Project->DebugExpressions()->GetItems(0)->LastValue(), QStringLiteral("3"));

    // Leaving break mode forgets the values; the resume is sent.
    Display->Execute(TDebugCommand::Run);
    // Checked without a wait: the values are cleared while the command runs, not when the
    // application answers.
    EXPECT_TRUE(Display->WatchList()->Value(0).isEmpty());
    EXPECT_TRUE(Project->DebugExpressions()->GetItems(0)->LastValue().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::Resume).size() == 1; }));
    EXPECT_EQ(App->Of(TMsg::Resume).first().A, axdebug::raContinue);
}

TEST_F(FakeDebuggee, AStopThatComesWhileAnEvaluationWaitsIsTakenAfterIt)
{
    App->Stop(5);
    ASSERT_TRUE(WaitForBreak());
    // The application answers an evaluation only after it has announced another stop.
    QObject guard;
    // EvaluateExpression returns only with its answer but handles events meanwhile, so the
    // application's part has to run from a timer started beforehand.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &guard, [&] {
        const QList<TMessage> asked = App->Of(TMsg::Evaluate);
        if (asked.isEmpty())
            return;
        // Stopped before anything is sent, so the question is answered once.
        answer.stop();
        // The stop goes out ahead of the answer on the same connection, so the debugger receives
        // it while still waiting for the evaluation.
        App->Stop(7);
        App->Answer(asked.first().A, QStringLiteral("True"));
    });
    answer.start(5);
    EXPECT_EQ(DebugManager->EvaluateExpression(QStringLiteral("Count = 0"), false), QStringLiteral("True"));
    EXPECT_TRUE(App->Of(TMsg::Resume).isEmpty());  // the second stop was not taken inside the wait
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::Resume).size() == 1; }));
    EXPECT_EQ(App->Of(TMsg::Resume).first().B, eraSkipErrorStatement);
    EXPECT_TRUE(Display->InBreak());
    EXPECT_EQ(Display->ExecutionLine(), 5);
    // Nothing stopped: nothing is asked and the evaluation window stays empty.
    Display->Execute(TDebugCommand::Run);
    // With no script stopped the result is empty at once, and the timer that would have answered
    // is no longer running.
    EXPECT_TRUE(DebugManager->EvaluateExpression(QStringLiteral("Count"), true).isEmpty());
    Display->EvalWindow()->Expression()->setText(QStringLiteral("Count"));
    Display->EvalWindow()->Evaluate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Display->EvalWindow()->ExpResult()->toPlainText().isEmpty());
    // The one question is the one asked during the stop; neither the direct call nor the
    // evaluation window sent another.
    EXPECT_EQ(App->Of(TMsg::Evaluate).size(), 1);
}

TEST_F(FakeDebuggee, StoppingTheDebuggingOfAProjectReleasesItsItemsAndItsStop)
{
    Display->BreakPointList()->ShowItem(Project);
    Display->BreakPointList()->AddAtLine(5);
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::SetBreakpoint).size() == 1; }));
    EXPECT_EQ(App->Of(TMsg::SetBreakpoint).first().B, Doc->Parser.PositionOfLine(5));
    App->Stop(5);
    ASSERT_TRUE(WaitForBreak());
    // The host's current item is what ties the commands checked next to this project.
    Host.Current = Project;
    EXPECT_TRUE(Display->Enabled(TDebugCommand::Reset));
    EXPECT_TRUE(Display->Enabled(TDebugCommand::CauseBreak));
    EXPECT_TRUE(Display->Enabled(TDebugCommand::StepOver));
    Display->Execute(TDebugCommand::Reset);
    EXPECT_FALSE(Display->InBreak());
    // Resetting gives back the debug lock that linking the document had put on the project.
    EXPECT_EQ(Project->DebugLockCount(), 0);
    EXPECT_TRUE(Host.Debugged.isEmpty());
    EXPECT_TRUE(Display->ItemNodes(Project).isEmpty());
    // The node itself lives on while the application stays connected; only its link to the project
    // is cut.
    EXPECT_FALSE(Doc->Item());
    EXPECT_FALSE(Display->Enabled(TDebugCommand::Reset));
    EXPECT_FALSE(Display->Enabled(TDebugCommand::StepOver));
    // The breakpoint went from the running document, and the stop was resumed.
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::Resume).size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::SetBreakpoint).size() == 2; }));
    // Field D is 0 in the message that takes a breakpoint away, so the second SetBreakpoint undoes
    // the first.
    EXPECT_EQ(App->Of(TMsg::SetBreakpoint).last().D, 0);
    // An unlinked document's stop goes on at once.
    App->Stop(5);
    // The second resume comes although nobody gave a command: with no item to show the stop in,
    // the script must not be left hanging.
    ASSERT_TRUE(WaitFor([&] { return App->Of(TMsg::Resume).size() == 2; }));
    EXPECT_FALSE(Display->InBreak());
}

// An application's socket found while it does not yet take connections (bound, not yet
// listening) is tried again at the next scan: a refused first try is not the end of it.
TEST_F(DebuggerTest, AnApplicationThatRefusedTheFirstTryIsAttachedOnceItListens)
{
    const QString folder = Dir.filePath("run/velmora/debug");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/%1.sock").arg(::getpid()));
    // A plain socket is used because QLocalServer binds and listens in one step, and the state
    // between the two is the one needed here.
    const int bound = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(bound, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // Binding creates the socket file, so the scan finds it, but connecting is refused until
    // someone listens.
    ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    DebugManager->Connect();
    // The condition never holds, so this just handles events for 400 ms. At the fixture's scan
    // interval of 50 ms that leaves time for up to eight scans.
    WaitFor([] { return false; }, 400); // several scans, each refused
    ::close(bound);
    // Closing the bound socket leaves its file behind; the constructor removes that before
    // listening. The project name is empty, so only the application's node is waited for.
    TFakeApplication app(folder, QString(), QString()); // listens at the same path
    EXPECT_TRUE(WaitFor([&] { return app.Connected() && DebugManager->NodeCount() == 1; }))
        << "the debugger never tried the application again";
}

TEST(ScriptParser, MapsPositionsToLinesAndColumns)
{
    TAxScriptParser p;
    p.SetText({QStringLiteral("ab"), QString(), QStringLiteral("c")}, true);
    EXPECT_EQ(p.LineEnds(), (QList<int>{3, 5, 8}));
    EXPECT_EQ(p.LineOfPosition(4), 1);
    // Position 8 is the last one, so 9 belongs to no line.
    EXPECT_EQ(p.LineOfPosition(9), -1);
    EXPECT_EQ(p.PositionOfLine(2), 6);
    EXPECT_EQ(p.PositionOfLine(3), -1);
    // The length counts the break: the empty line is 2 long.
    EXPECT_EQ(p.LineLength(1), 2);
    EXPECT_EQ(p.LineLength(-1), -1);
    int column = -1, line = -1;
    p.PositionToColumnLine(7, column, line);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 1);
    p.PositionToColumnLine(1, column, line);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 1);
    p.SetDocumentText(QStringLiteral("ab\nc"));
    // The break length is taken from the text. With a single line feed the second line begins at
    // 3, where two characters would have made it 4.
    EXPECT_EQ(p.BreakLength(), 1);
    EXPECT_EQ(p.PositionOfLine(1), 3);
}

TEST(ScriptParser, LanguageKindsAreExact)
{
    // The names are compared with their case: "VBScript" is known and "vbscript" is not. Unknown
    // and empty names both give kscNone.
    const std::pair<const char *, TKindOfScript> cases[] = {{"JavaScript", kscJavaScript},
                                                            {"VBScript", kscVBScript},
                                                            {"DelphiScript", kscDelphiScript},
                                                            {"vbscript", kscNone},
                                                            {"", kscNone},
                                                            {"Perl", kscNone}};
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(ScriptKindOfLanguage(QString::fromLatin1(name)), kind) << name;
}

TEST_F(DebuggerTest, TheBreakpointAndWatchListsSurviveASaveAndReopen)
{
    const QString file = CopySample(QStringLiteral(VEL_HELLO_VAPP));
    TRootItem *project = LoadProject(file);
    ASSERT_TRUE(project);
    Host.LoadItem(project);
    TBPListForm *bps = Display->BreakPointList();
    bps->ShowItem(project);
    bps->AddAtLine(27);
    EXPECT_FALSE(bps->CanDeleteAll());  // one breakpoint: no "all" actions
    bps->AddAtLine(20);
    EXPECT_TRUE(bps->CanDeleteAll());
    // Lines count from 0 inside and from 1 on screen, so index 20 reads 21. It was added second
    // but sorts before 27.
    EXPECT_EQ(bps->Row(0)[0], QStringLiteral("21"));  // line order
    bps->SetFocused(1);
    // The dialog is modal, so its answer is queued before the action that opens it; the callback
    // fills in the fields and the dialog then closes with mrOk.
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *form) {
        auto *d = dynamic_cast<TBPPropForm *>(form);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->LineEdit->text(), QStringLiteral("28"));
        // The line of an existing breakpoint cannot be changed in its dialog.
        EXPECT_FALSE(d->LineEdit->isEnabled());
        d->ConditionEdit->setText(QStringLiteral("Count > 1"));
        d->PassCountEdit->setText(QStringLiteral("3"));
        d->MsgCheckBox->setChecked(true);
        d->MessageEdit->setText(QStringLiteral("here"));
    });
    bps->Properties();
    bps->SetFocused(0);
    bps->ToggleEnabled();
    EXPECT_TRUE(bps->Cut(0));
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *form) {
        auto *d = dynamic_cast<TWatchPropForm *>(form);
        ASSERT_TRUE(d);
        d->Expr->setText(QStringLiteral("Count,H"));
        d->Digits->setText(QStringLiteral("4"));
        d->SetFormatIndex(1);
    });
    // Down with no row focused adds a watch through the dialog.
    Display->WatchList()->ShowItem(project);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Sent to the tree itself, so that the window's event filter sees it first, as with a real key
    // press.
    QCoreApplication::sendEvent(Display->WatchList()->List(), &down);
    ASSERT_EQ(Display->WatchList()->Count(), 1);
    // A digits edit that holds no number: the conversion error, the watch keeps what came before.
    Display->WatchList()->SetFocused(0);
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *form) {
        auto *d = dynamic_cast<TWatchPropForm *>(form);
        d->Expr->setText(QStringLiteral("Count"));
        d->Digits->setText(QStringLiteral("x"));
    });
    // The expression is read before the digits: when "x" fails, the watch already has the new text
    // "Count" and still the 4 digits from before. The error reaches the caller, yet the watch is
    // saved.
    EXPECT_THROW(Display->WatchList()->EditWatch(), EConvertError);
    // Nothing is saved explicitly before closing, since each action stored its change as it was
    // made.
    CloseProjects();

    // Reopened: the item is not loaded, the lists read its debug information from the file.
    project = LoadProject(file);
    ASSERT_TRUE(project);
    // It has to stay unloaded, or the lists would take the data from the loaded item instead of
    // reading it from the file.
    ASSERT_FALSE(project->Loaded());
    bps->ShowItem(project);
    ASSERT_EQ(bps->Count(), 2);
    // The columns are the line, the condition and the pass count. The first row was only disabled,
    // so its condition is empty and its count 0.
    EXPECT_EQ(bps->Row(0), (QStringList{"21", "", "0"}));
    EXPECT_TRUE(bps->Cut(0));
    EXPECT_EQ(bps->Row(1), (QStringList{"28", "Count > 1", "3"}));
    EXPECT_EQ(project->BreakPoints()->GetItems(1)->DebugMessage, QStringLiteral("here"));
    Display->WatchList()->ShowItem(project);
    ASSERT_EQ(Display->WatchList()->Count(), 1);
    EXPECT_EQ(Display->WatchList()->Caption(0), QStringLiteral("Count"));
    const TDebugExpression *w = project->DebugExpressions()->GetItems(0);
    EXPECT_EQ(w->NumDigits, 4);
    // Format index 1, chosen in the dialog, came back as hexadecimal.
    EXPECT_EQ(w->Format, efHex);
    EXPECT_TRUE(Display->WatchList()->Value(0).isEmpty());
}

TEST_F(DebuggerTest, TheLogStartsAnewPastItsLimitAndTheViewShowsANodeOnce)
{
    // The loop runs from 0 to 3000 inclusive, which makes 3001 lines: the log is only just past
    // its limit and has not been emptied yet.
    for (int i = 0; i <= 3000; ++i)
        Display->DebugOutput(QString::number(i));
    EXPECT_EQ(Display->Log()->Count(), 3001);
    Display->DebugOutput(QStringLiteral("next"));
    // The length is checked when a line arrives, so the next one clears the log and becomes its
    // first line.
    EXPECT_EQ(Display->Log()->Count(), 1);
    EXPECT_EQ(Display->Log()->Line(0), QStringLiteral("next"));
    Display->Log()->Open(0);  // no bookmark: nothing opens
    EXPECT_TRUE(Host.OpenedItems.isEmpty());

    TDebugAppNode app(nullptr, nullptr);
    app.Name = QStringLiteral("app");
    TDebugAppNode *doc = new TDebugAppNode(&app, nullptr);
    doc->Name = QStringLiteral("doc");
    TDebuggerView *view = Display->DebuggerView();
    view->AddNode(&app);
    view->AddNode(doc);
    // Adding a node that is already in the tree must change nothing, for a child as for a root.
    view->AddNode(doc);
    view->AddNode(&app);
    EXPECT_EQ(view->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(view->Tree()->topLevelItem(0)->childCount(), 1);
    EXPECT_TRUE(view->Tree()->topLevelItem(0)->isExpanded());
    view->RemoveNode(&app);
    EXPECT_EQ(view->Tree()->topLevelItemCount(), 0);
    // Removing the root takes its children's rows with it, so the child must forget its row too or
    // it would point at a deleted one.
    EXPECT_FALSE(doc->TreeNode);
}

// Without XDG_RUNTIME_DIR the debugger looks in <temp>/runtime-<user>; one that others may use
// is refused, and its log says why no application will be found.
TEST_F(DebuggerTest, ARuntimeFolderOthersMayUseIsRefusedAndTheLogSaysSo)
{
    const QByteArray tempBefore = qgetenv("TMPDIR");
    // Puts TMPDIR back however the test ends; XDG_RUNTIME_DIR is restored by the fixture's
    // TearDown.
    auto restore =
        qScopeGuard([&] { tempBefore.isEmpty() ? void(qunsetenv("TMPDIR")) : void(qputenv("TMPDIR", tempBefore)); });
    const QString temp = Dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString runtime = temp + "/runtime-" + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0777), 0);
    // mkdir applies the process's umask to the mode, so the open permissions are set again
    // explicitly.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
    qunsetenv("XDG_RUNTIME_DIR");
    // Qt takes its temporary folder from TMPDIR, which leads the debugger to the folder just made.
    qputenv("TMPDIR", QFile::encodeName(temp));
    DebugManager->Connect();
    // Connect checks the folder itself, so the message is there without waiting for a scan.
    ASSERT_EQ(Display->Log()->Count(), 1);
    EXPECT_TRUE(Display->Log()->Line(0).startsWith(QStringLiteral("Отладка невозможна: папка ") + runtime))
        << Display->Log()->Line(0).toStdString();
    EXPECT_EQ(DebugManager->NodeCount(), 0);
}

} // namespace
} // namespace vel::ide::test

namespace vel::ide::test {
namespace {

// The options dialog's page "Отладчик" edits the set only when the dialog applies; applied
// values are saved under "Debugger" of the options file and read again at the next start.
TEST(DebugOptions, EditedOnTheirPageAndKeptForTheNextStart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VelmoraIDE.opt"));
    // The file name and the storage switch are globals, kept here and put back by the guard below.
    const QString keptFile = OptionsFileName;
    const bool keptInFile = StoreOptionsInFile;
    OptionsFileName = file;
    StoreOptionsInFile = true;
    auto restore = qScopeGuard([&] {
        // Must come before the file name is restored: finalizing saves the values, and they have
        // to go to the test's own file.
        KRDebugOptFinalize();
        OptionsFileName = keptFile;
        StoreOptionsInFile = keptInFile;
    });
    {
        TMemIniFile ini(file);
        // Only this one value is written, so the checks below show both a value read from the file
        // and defaults for the missing ones.
        ini.WriteString(QStringLiteral("Debugger"), QStringLiteral("ToolTipEval"), QStringLiteral("0"));
        ini.UpdateFile();
    }
    EXPECT_TRUE(CurrentDebugOptions().ToolTipEval); // no set yet: the defaults
    KRDebugOptInitialize();
    ASSERT_TRUE(DebugOptions);
    EXPECT_FALSE(DebugOptions->ToolTipEval);
    EXPECT_TRUE(DebugOptions->BreakOnException && DebugOptions->AutoLoadRunningItems);

    auto *dialog = new TEnvironmentOptionsDlg(nullptr);
    auto freeDialog = qScopeGuard([dialog] { dialog->Free(); });
    // The index is the PagePosition the page was registered with.
    auto *page = dynamic_cast<TDebugOptForm *>(dialog->PageByIndex(6));
    ASSERT_TRUE(page);
    const auto check = [page](const char *Name) {
        // The page names each box after its option with "Check" added, so ToolTipEval is found as
        // ToolTipEvalCheck.
        return dynamic_cast<TCheckBox *>(page->FindComponent(QString::fromLatin1(Name)));
    };
    struct {
        const char *Box, *Caption;
        bool Checked;
    } const boxes[] = {{"BreakOnExceptionCheck", "Показывать ошибки времени выполнения", true},
                       {"ToolTipEvalCheck", "Всплывающее вычисление выражений", false},
                       {"AutoLoadRunningItemsCheck", "Автоматически загружать выполняемые модули", true}};
    for (const auto &b : boxes) {
        ASSERT_TRUE(check(b.Box)) << b.Box;
        EXPECT_EQ(check(b.Box)->Caption(), QString::fromUtf8(b.Caption));
        // The boxes start from the option set, so the value 0 from the file shows as an unchecked
        // box.
        EXPECT_EQ(check(b.Box)->Checked(), b.Checked) << b.Box;
    }
    check("BreakOnExceptionCheck")->SetChecked(false);
    EXPECT_TRUE(DebugOptions->BreakOnException); // only when the dialog applies its pages
    dialog->ApplyPages();
    EXPECT_FALSE(DebugOptions->BreakOnException);
    EXPECT_FALSE(CurrentDebugOptions().BreakOnException);
    // A new reader opens the file, which proves that applying saved the value at once and did not
    // leave it for finalizing.
    EXPECT_EQ(TMemIniFile(file).ReadString(QStringLiteral("Debugger"), QStringLiteral("BreakOnException"), {}),
              QStringLiteral("0"));

    KRDebugOptFinalize();
    // With the set gone the default shows again, although the saved value is 0.
    EXPECT_TRUE(CurrentDebugOptions().BreakOnException);
    KRDebugOptInitialize();
    // The new set has read both values back: the one changed on the page and the one that was in
    // the file from the start.
    EXPECT_FALSE(DebugOptions->BreakOnException);
    EXPECT_FALSE(DebugOptions->ToolTipEval);
}

} // namespace
} // namespace vel::ide::test
