#pragma once
// The debugger against real velmora children: a host that stands for the main window and
// the editor, a project copied from the samples into a folder of the test, and waits on
// conditions with generous bounds.
#include "ide/debugger/BreakDisplay.h"
#include "ide/debugger/tests/SampleBuild.h"
#include "platform/rtl/SysUtils.h"
#include "platform/testing/HeadlessEnv.h"
#include "platform/testing/MergedRun.h"
#include "platform/testing/Waits.h"
#include "project/model/ItemFactory.h"
#include "project/model/Projects.h"
#include "project/model/RootItem.h"
#include "project/run/VelStdInit.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace vel::ide::test {

struct TExecPoint {
    TProjectItem *Item = nullptr;
    int Line = -1, Column = -1;
    bool Error = false;
};

class TTestHost : public IDebuggerHost {
public:
    TRootItem *FindProject(const QString &FileName) override
    {
        if (Projects)
            for (TRootItem *r : *Projects)
                if (SameProjectFile(r->FileName(), FileName))
                    return r;
        return nullptr;
    }
    TRootItem *OpenProjectFile(const QString &FileName) override
    {
        ++Opened;
        return LoadProject(FileName);
    }
    TRootItem *CurrentProject() override { return Current ? dynamic_cast<TRootItem *>(Current->GetRoot()) : nullptr; }
    TProjectItem *CurrentItem() override { return Current; }
    void LoadItem(TProjectItem *Item) override
    {
        const HRESULT hr = Item->Load();
        Item->GetRoot()->Unlock();
        if (Failed(hr))
            throw Exception(QStringLiteral("The item cannot be loaded"));
    }
    bool StoreDebugInfo() override { return Store; }
    void OpenItem(TProjectItem *Item) override { OpenedItems << Item; }
    void ShowExecPoint(TProjectItem *Item, int Line, int Column, bool Error) override
    {
        Exec << TExecPoint{Item, Line, Column, Error};
    }
    void EnterDebug(TProjectItem *Item) override { Debugged << Item; }
    void LeaveDebug(TProjectItem *Item) override { Debugged.removeAll(Item); }
    void ActivateApplicationWindow(const QString &Title, qint64) override { Activated << Title; }

    TProjectItem *Current = nullptr;
    bool Store = true;
    int Opened = 0;
    QList<TProjectItem *> OpenedItems, Debugged;
    QList<TExecPoint> Exec;
    QStringList Activated;
};

// Waits, handling events, until Condition holds; false after Milliseconds.
inline bool WaitFor(const std::function<bool()> &Condition, int Milliseconds = vel::test::StepWaitMs)
{
    return vel::test::WaitUntil(Condition, Milliseconds);
}

// The zero-based line of the first line whose trimmed text is Text.
inline int LineOf(const QString &Script, const QString &Text)
{
    const QStringList lines = Script.split(QStringLiteral("\r\n"));
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == Text)
            return i;
    return -1;
}

class DebuggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitVelStd();
        ASSERT_TRUE(Dir.isValid());
        QDir().mkpath(Dir.filePath("run"));
        QFile::setPermissions(Dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FRuntimeBefore = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", Dir.filePath("run").toUtf8());
        InitDebugManager();
        DebugManager->SetScanInterval(50);
        Display = new TBreakDisplay(&Host, DebugManager);
    }
    void TearDown() override
    {
        for (QProcess *p : Children)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(30000);
            }
        qDeleteAll(Children);
        delete Display;
        DoneDebugManager();
        CloseProjects();
        DoneVelStd();
        if (FRuntimeBefore.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", FRuntimeBefore);
    }
    // The sample copied in as app.vapp, with the demo input beside it.
    QString CopySample(const QString &Sample)
    {
        const QString file = Dir.filePath("app.vapp");
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(Sample, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QFile demo(Dir.filePath("demo.txt"));
        EXPECT_TRUE(demo.open(QIODevice::WriteOnly));
        demo.write("World\n");
        QFile greetings(Dir.filePath("greetings.txt"));
        EXPECT_TRUE(greetings.open(QIODevice::WriteOnly));
        return file;
    }
    // The sample built from its sources with the main form's script changed (the
    // DelphiScript one unless the VBScript form and its project source are named).
    QString BuildSample(const std::function<void(QString &)> &Change, const QString &Script = QStringLiteral("MainForm.pas"),
                        const QString &Source = QStringLiteral("hello.vappsrc"))
    {
        const QString file = CopySample(QStringLiteral(VEL_HELLO_VAPP));
        vel::test::BuildChangedSample(
            QStringLiteral(VEL_HELLO_SOURCES), Dir.filePath("src"), Source, file,
            [&](const QString &Name, QString &Text) {
                if (Name == Script)
                    Change(Text);
            },
            QStringLiteral(VEL_VAPPBUILD));
        return file;
    }
    QProcessEnvironment ChildEnvironment() const
    {
        auto env = vel::test::HeadlessEnv(Dir);
        env.insert("VELMORA_DEBUG_WAIT", "120000");
        return env;
    }
    // velmora on the project; it waits for a debugger before the scripts run.
    QProcess *Run(const QString &Project)
    {
        auto *p = new QProcess;
        Children << p;
        EXPECT_TRUE(vel::test::StartMerged(*p, QStringLiteral(VEL_VELMORA), {Project}, ChildEnvironment(), Dir.path()));
        return p;
    }
    // The next statement any script of a newly attached application runs stops: the
    // breakpoints are in place before the sample's timer can fire.
    void BreakAtFirstStatement()
    {
        auto added = DebugManager->OnNodeAdded;
        DebugManager->OnNodeAdded = [added](TDebugAppNode *n) {
            added(n);
            if (n->IsRoot() && n->Application())
                n->Application()->CauseBreak();
        };
    }
    // Project started under the debugger and stopped at its first statement: the child, or
    // nothing (the test failed, with the child's output) when it did not stop.
    QProcess *RunToFirstStatement(const QString &Project)
    {
        BreakAtFirstStatement();
        DebugManager->Connect();
        QProcess *child = Run(Project);
        if (WaitForBreak())
            return child;
        ADD_FAILURE() << "no stop at the first statement: " << child->readAll().constData();
        return nullptr;
    }
    const TExecPoint *FirstErrorPoint() const
    {
        for (const TExecPoint &at : Host.Exec)
            if (at.Error)
                return &at;
        return nullptr;
    }
    bool WaitForBreak(int Ms = vel::test::StepWaitMs)
    {
        return WaitFor([this] { return Display->InBreak(); }, Ms);
    }
    bool WaitForEnd(QProcess *P)
    {
        return WaitFor([P] { return P->state() == QProcess::NotRunning; });
    }
    QString Greetings() const
    {
        QFile f(Dir.filePath("greetings.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    QTemporaryDir Dir;
    TTestHost Host;
    TBreakDisplay *Display = nullptr;
    QList<QProcess *> Children;

private:
    QByteArray FRuntimeBefore;
};

} // namespace vel::ide::test
