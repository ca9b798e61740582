// Scripts that never return, as a careless project has them, in the real loader: a stop
// signal still ends the program.
#include "platform/svc/testing/ProcessProbe.h"
#include "platform/testing/HeadlessEnv.h"
#include "platform/testing/MergedRun.h"
#include "platform/testing/PrivateDisplay.h"
#include "platform/testing/TestFiles.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using vel::test::HeadlessEnv;
using vel::test::ReadText;
using vel::test::WriteBytes;

namespace {

// A one-form application whose timer runs Script's Timer1Timer; built into "app.vapp".
QString BuildApplication(const QTemporaryDir &Dir, const char *Language, const QByteArray &Script,
                         const QByteArray &FormEvents = "")
{
    const bool vbs = QByteArray(Language) == "VBScript";
    const QString script = vbs ? "MainForm.vbs" : "MainForm.pas";
    WriteBytes(Dir.filePath("app.vappsrc"),
               QByteArray("[Project]\nClass=PROJECT\nName=MainForm\nCaption=Loop\nLanguage=") + Language +
                   "\nForm=MainForm.dfm\nScript=" + script.toUtf8() + "\n[Items]\nCount=0\n");
    WriteBytes(Dir.filePath("MainForm.dfm"),
               "object MainForm: TMainForm\n  Caption = 'Loop'\n" + FormEvents +
                   "  object Timer1: TTimer\n    Interval = 50\n    OnTimer = Timer1Timer\n  end\nend\n");
    WriteBytes(Dir.filePath(script), Script);
    const vel::test::TMergedRun build =
        vel::test::RunMerged(QStringLiteral(VEL_VAPPBUILD), {Dir.filePath("app.vappsrc"), Dir.filePath("app.vapp")},
                             {.Base = HeadlessEnv(Dir)});
    EXPECT_EQ(build.Code, 0) << build.Output.constData();
    return Dir.filePath("app.vapp");
}

bool StartVelmora(QProcess &P, const QTemporaryDir &Dir, const QString &Project)
{
    return vel::test::StartMerged(P, QStringLiteral(VEL_VELMORA), {Project}, HeadlessEnv(Dir), Dir.path());
}

bool EndsWithin(QProcess &P, int Milliseconds)
{
    if (P.state() == QProcess::NotRunning || P.waitForFinished(Milliseconds))
        return true;
    P.kill();
    P.waitForFinished();
    return false;
}

// A handler that never returns is interrupted by each stop signal, in either language;
// the program then ends as closing it does, and says it interrupted a script.
TEST(VelmoraRunaway, AStopSignalInterruptsAHandlerThatNeverReturns)
{
    const struct {
        const char *Language;
        QByteArray Script;
    } languages[] = {
        {"DelphiScript", "procedure Timer1Timer(Sender);\nbegin\n  Timer1.Enabled := False;\n  while True do ;\nend;\n"},
        {"VBScript", "Sub Timer1Timer(Sender)\n  Timer1.Enabled = False\n  Do While True\n  Loop\nEnd Sub\n"},
    };
    for (const auto &l : languages)
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(l.Language) + " " + strsignal(sig));
            QTemporaryDir dir;
            const QString project = BuildApplication(dir, l.Language, l.Script);
            QProcess p;
            ASSERT_TRUE(StartVelmora(p, dir, project));
            ASSERT_TRUE(vel::test::WaitUntilSpinning(p.processId(), 30000)) << p.readAll().constData();
            vel::test::SignalChild(p, sig);
            ASSERT_TRUE(EndsWithin(p, 10000)) << "still running 10 s after the signal";
            const QByteArray output = p.readAll();
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.constData();
            EXPECT_EQ(p.exitCode(), 0) << output.constData();
            EXPECT_TRUE(output.contains("velmora: stopped by a signal")) << output.constData();
            EXPECT_TRUE(output.contains("velmora: a running script was interrupted by the stop")) << output.constData();
            EXPECT_FALSE(QFile::exists(dir.filePath("velmora_log.txt"))) << ReadText(dir.filePath("velmora_log.txt")).toStdString();
        }
}

// On a desktop, a stop signal while a script waits for the person to answer a message box
// ends the program too: the box goes as if cancelled and nothing more is asked (the program
// stayed up behind the box).
TEST(VelmoraRunaway, AStopSignalEndsTheProgramBehindAMessageBox)
{
    if (const QString missing = vel::test::TPrivateDisplay::Missing(false); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    vel::test::TPrivateDisplay display;
    ASSERT_EQ(display.Start(false), QString());
    const struct {
        const char *Language;
        QByteArray Script;
    } languages[] = {
        {"DelphiScript", "procedure Timer1Timer(Sender);\nvar F: TextFile;\nbegin\n  Timer1.Enabled := False;\n"
                         "  AssignFile(F, 'asking.txt'); Rewrite(F); Writeln(F, 'asking'); CloseFile(F);\n"
                         "  ShowMessage('Ждём ответа');\n  ShowMessage('И ещё раз');\nend;\n"},
        {"VBScript",
         "Sub Timer1Timer(Sender)\n  Timer1.Enabled = False\n"
         "  CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"asking.txt\").WriteLine \"asking\"\n"
         "  MsgBox \"Ждём ответа\"\n  MsgBox \"И ещё раз\"\nEnd Sub\n"},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.Language);
        QTemporaryDir dir;
        const QString project = BuildApplication(dir, l.Language, l.Script);
        QProcessEnvironment env = display.Environment(HeadlessEnv(dir));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("VELMORA_DIALOGS");
        env.remove("VELMORA_DIALOG_ANSWERS");
        QProcess p;
        ASSERT_TRUE(vel::test::StartMerged(p, QStringLiteral(VEL_VELMORA), {project}, env, dir.path()));
        QDeadlineTimer asked(30000);
        while (!ReadText(dir.filePath("asking.txt")).contains("asking") && !asked.hasExpired())
            p.waitForFinished(100);
        ASSERT_TRUE(ReadText(dir.filePath("asking.txt")).contains("asking")) << p.readAll().constData();
        p.waitForFinished(1000); // the box comes up
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().constData();
        vel::test::SignalChild(p, SIGTERM);
        ASSERT_TRUE(EndsWithin(p, 15000)) << "still running 15 s after the signal";
        const QByteArray output = p.readAll();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.constData();
        EXPECT_EQ(p.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("velmora: stopped by a signal")) << output.constData();
    }
}

// A script that cannot work reports its error once and then does not run: not a unit that
// failed to compile (its handlers are not called; without a desktop its form could not be
// closed by anyone, so the run ends with the error), nor a handler whose every line fails
// (without a desktop nobody can choose to go on, so the run stops at the first error).
TEST(VelmoraRunaway, AFailingScriptReportsOnceAndDoesNotRunOn)
{
    const struct {
        const char *Kind;
        QByteArray Script;
        const char *Error;
        bool RunEnds;
    } cases[] = {
        {"a unit that does not compile",
         "procedure MainFormCreate(Sender);\nbegin\n  Caption := ;\nend;\n"
         "procedure Timer1Timer(Sender);\nbegin\n  while True do ;\nend;\n",
         "Строка:3, ", true},
        {"a loop over unknown names",
         "procedure MainFormCreate(Sender);\nbegin\n  while not Missing.Eof do Missing.Next;\nend;\n"
         "procedure Timer1Timer(Sender);\nbegin\nend;\n",
         "Undeclared identifier: Missing", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        QTemporaryDir dir;
        const QString project = BuildApplication(dir, "DelphiScript", c.Script, "  OnCreate = MainFormCreate\n");
        QProcess p;
        ASSERT_TRUE(StartVelmora(p, dir, project));
        const QString log = dir.filePath("velmora_log.txt");
        QDeadlineTimer reported(30000);
        while (!QFile::exists(log) && !reported.hasExpired() && p.state() == QProcess::Running)
            p.waitForFinished(100);
        ASSERT_TRUE(QFile::exists(log)) << p.readAll().constData();
        if (c.RunEnds) {
            ASSERT_TRUE(EndsWithin(p, 10000)) << "still running without a desktop";
            EXPECT_NE(p.exitCode(), 0);
        } else {
            // Time enough for the error to repeat many times over, had the script gone on.
            EXPECT_FALSE(vel::test::WaitUntilSpinning(p.processId(), 2000));
            EXPECT_EQ(p.state(), QProcess::Running) << "the form stays open";
            vel::test::SignalChild(p, SIGTERM);
            ASSERT_TRUE(EndsWithin(p, 10000));
        }
        const QString text = ReadText(log);
        EXPECT_EQ(text.count("\tUnit ["), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.Error))) << text.toStdString();
        const QByteArray output = p.readAll();
        EXPECT_EQ(output.count(c.Error), 1) << output.constData();
        EXPECT_FALSE(output.contains("a running script was interrupted")) << output.constData();
    }
}

// Values that grow without end stop at the scripts' memory limit (a setting) with the
// out-of-memory error, which the script catches (try in DelphiScript, On Error Resume Next
// in VBScript): script values, the objects a script makes, and the lists of the objects it
// fills (a string list, list and combo items, memo lines). The process never holds much more, and the
// program goes on: the handler carries on after the error and a stop ends it cleanly.
TEST(VelmoraRunaway, GrowingValuesStopAtTheMemoryLimit)
{
    constexpr qint64 limitMB = 128;
    // Lines of some ten thousand characters for the controls, which show each one; a thousand
    // for a memo, which lays out each line it shows (a long one takes long).
    const QByteArray pascalLine = "  S := 'x';\n  while Length(S) < 10000 do S := S + S;\n";
    const QByteArray vbsLine = "  S = Space(10000)\n";
    const QByteArray pascalMemoLine = "  S := 'x';\n  while Length(S) < 1000 do S := S + S;\n";
    const QByteArray vbsMemoLine = "  S = Space(1000)\n";
    const struct {
        const char *Kind;
        const char *Language;
        QByteArray Start; // before the loop
        QByteArray Step;  // repeated until the error
        QByteArray Free;  // after it
    } cases[] = {
        {"a doubling string", "DelphiScript", "  S := 'growing';\n", "S := S + S", "  S := '';\n"},
        {"an appended string", "DelphiScript", "  S := '';\n", "S := S + 'appended'", "  S := '';\n"},
        {"a string list", "DelphiScript", "  L := TStringList.Create;\n", "L.Add('line')", "  L.Free;\n"},
        {"list box items", "DelphiScript", pascalLine, "ListBox1.Items.Add(S + IntToStr(Count))",
         "  ListBox1.Items.Clear;\n"},
        {"combo box items", "DelphiScript", pascalLine, "ComboBox1.Items.Add(S + IntToStr(Count))",
         "  ComboBox1.Items.Clear;\n"},
        {"memo lines", "DelphiScript", pascalMemoLine, "Memo1.Lines.Add(S + IntToStr(Count))",
         "  Memo1.Lines.Clear;\n"},
        {"a doubling string", "VBScript", "  S = \"growing\"\n", "S = S & S", "  S = \"\"\n"},
        {"an appended string", "VBScript", "  S = \"\"\n", "S = S & \"abcdefghij\"", "  S = \"\"\n"},
        {"objects of a class", "VBScript", "  Set L = Nothing\n", "AddNode L, Count", "  Set L = Nothing\n"},
        {"a dictionary", "VBScript", "  Set L = CreateObject(\"Scripting.Dictionary\")\n",
         "L.Add Count, \"item\" & Count", "  L.RemoveAll\n"},
        {"list box items", "VBScript", vbsLine, "ListBox1.Items.Add S & Count", "  ListBox1.Items.Clear\n"},
        {"combo box items", "VBScript", vbsLine, "ComboBox1.Items.Add S & Count", "  ComboBox1.Items.Clear\n"},
        {"memo lines", "VBScript", vbsMemoLine, "Memo1.Lines.Add S & Count", "  Memo1.Lines.Clear\n"},
    };
    const QByteArray controls = "  object ListBox1: TListBox\n  end\n  object ComboBox1: TComboBox\n  end\n"
                                "  object Memo1: TMemo\n  end\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Language) + ": " + c.Kind);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("config/velmora"));
        WriteBytes(dir.filePath("config/velmora/registry.ini"),
                   "[Software\\Velmora\\Script]\n\"MaxMemoryMB\"=dword:" +
                       QByteArray::number(limitMB, 16).rightJustified(8, '0') + "\n");
        const bool vbs = QByteArray(c.Language) == "VBScript";
        const QByteArray script =
            vbs ? "Class Node\n  Public Value, Before\nEnd Class\n"
                  "Sub AddNode(L, Count)\n  Dim N\n  Set N = New Node\n  N.Value = \"node\" & Count\n"
                  "  Set N.Before = L\n  Set L = N\nEnd Sub\n"
                  "Sub Note(Text)\n  CreateObject(\"Scripting.FileSystemObject\").OpenTextFile(\"caught.txt\", 8, True)"
                  ".WriteLine Text\nEnd Sub\n"
                  "Sub Grow()\n  Dim S, L, N, Count\n  On Error Resume Next\n" +
                      c.Start + "  Do While Err.Number = 0\n    " + c.Step +
                      "\n    Count = Count + 1\n  Loop\n  Note \"error \" & Err.Number\n  Err.Clear\n" + c.Free +
                      "  Note \"freed \" & Err.Number\nEnd Sub\n"
                      "Sub Timer1Timer(Sender)\n  Timer1.Enabled = False\n  Grow\n  Grow\n  Note \"done\"\nEnd Sub\n"
                : "procedure Note(Text);\nvar F: TextFile;\nbegin\n"
                  "  AssignFile(F, 'caught.txt'); Append(F); Writeln(F, Text); CloseFile(F);\nend;\n"
                  "procedure Grow;\nvar S, L, Count;\nbegin\n" +
                      c.Start + "  Count := 0;\n  try\n    while True do begin " + c.Step +
                      "; Count := Count + 1; end;\n  except\n    Note(ExceptionMessage);\n  end;\n" + c.Free +
                      "  Note('freed');\nend;\n"
                      "procedure Timer1Timer(Sender);\nbegin\n  Timer1.Enabled := False;\n  Grow;\n  Grow;\n"
                      "  Note('done');\nend;\n";
        const QString project = BuildApplication(dir, c.Language, script, controls);
        WriteBytes(dir.filePath("caught.txt"), "");
        QProcess p;
        ASSERT_TRUE(StartVelmora(p, dir, project));
        // A limit that does not hold is not left to take the machine.
        QDeadlineTimer deadline(120000);
        qint64 peak = 0;
        while (!ReadText(dir.filePath("caught.txt")).contains("done") && !deadline.hasExpired() &&
               p.state() == QProcess::Running && peak < 4 * (limitMB << 20)) {
            p.waitForFinished(100);
            peak = qMax(peak, vel::test::PeakResidentBytes(p.processId()));
        }
        if (peak >= 4 * (limitMB << 20))
            p.kill();
        vel::test::SignalChild(p, SIGTERM);
        ASSERT_TRUE(EndsWithin(p, 10000));
        const QByteArray output = p.readAll();
        EXPECT_EQ(p.exitCode(), 0) << output.constData();
        // Twice: the memory freed after the first error serves the second run as well.
        const QString once =
            vbs ? "error 7\nfreed 0\n" : "Not enough storage is available to complete this operation.\nfreed\n";
        // An error from an object's method names its class first, as every such error does.
        const QString caught = ReadText(dir.filePath("caught.txt")).remove("EOutOfMemory\r\n").remove('\r');
        EXPECT_EQ(caught.toStdString(), (once + once + "done\n").toStdString()) << output.constData();
        EXPECT_GT(peak, 0);
        EXPECT_LE(peak, (limitMB + limitMB / 10) << 20) << peak / (1 << 20) << " MB";
    }
}

// Script errors in a loop do not fill the disk: the same error is written once with a
// count, and the log moves aside at its size setting, so neither file grows past it.
TEST(VelmoraRunaway, TheErrorLogStaysWithinItsSize)
{
    const struct {
        const char *Kind;
        QByteArray Handler;
        bool Repeated;
    } cases[] = {
        {"the same error", "  Z := 0;\n  Z := 10 div Z;\n", true},
        {"two errors in turn", "  N := N + 1;\n  if N mod 2 = 0 then\n    Z := 10 div (N - N)\n  else\n    Z := Missing;\n", false},
    };
    constexpr qint64 maxKB = 4;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("config/velmora"));
        WriteBytes(dir.filePath("config/velmora/registry.ini"),
                   "[Software\\Velmora\\Script]\n\"MaxErrorLogKB\"=dword:" +
                       QByteArray::number(maxKB, 16).rightJustified(8, '0') + "\n");
        const QString project = BuildApplication(dir, "DelphiScript",
                                                 "var N, Z;\nprocedure Timer1Timer(Sender);\nbegin\n" + c.Handler + "end;\n");
        QProcess p;
        ASSERT_TRUE(StartVelmora(p, dir, project));
        const QString log = dir.filePath("velmora_log.txt");
        // Each tick of the timer (50 ms) fails: time for some hundred errors.
        QDeadlineTimer deadline(30000);
        while (!QFile::exists(c.Repeated ? log : log + ".1") && !deadline.hasExpired() && p.state() == QProcess::Running)
            p.waitForFinished(100);
        p.waitForFinished(3000);
        vel::test::SignalChild(p, SIGTERM);
        ASSERT_TRUE(EndsWithin(p, 10000));
        const QString text = ReadText(log);
        EXPECT_LE(QFileInfo(log).size(), maxKB << 10);
        if (c.Repeated) {
            EXPECT_EQ(text.count("\tUnit ["), 1) << text.toStdString();
            const QRegularExpression count("\tThe error above came (\\d+) more times\r\r\n$");
            const QRegularExpressionMatch m = count.match(text);
            ASSERT_TRUE(m.hasMatch()) << text.toStdString();
            EXPECT_GT(m.captured(1).toInt(), 20);
            EXPECT_FALSE(QFile::exists(log + ".1"));
        } else {
            ASSERT_TRUE(QFile::exists(log + ".1"));
            EXPECT_LE(QFileInfo(log + ".1").size(), maxKB << 10);
            EXPECT_GT(QFileInfo(log + ".1").size(), (maxKB << 10) / 2);  // moved when full, not before
            EXPECT_TRUE(text.startsWith(QDate::currentDate().toString("dd.MM.yyyy"))) << "whole entries only";
        }
    }
}

} // namespace
