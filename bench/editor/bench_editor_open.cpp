// A DelphiScript unit of 1,000, 10,000 and 100,000 lines (a routine every four lines)
// opened in the script editor with the code navigator beside it, until the event loop is
// first idle. The time per size is printed, and the growth from one size to the next (ten
// times the lines) beside its goal: a unit ten times larger may take at most twelve times
// as long.
#include "bench/Growth.h"
#include "engine/pascal/DelphiRunner.h"
#include "ide/editor/CodeNavigator.h"
#include "ide/editor/ScriptEditor.h"
#include "platform/rtl/IniFiles.h"
#include "project/model/KRItems.h"
#include "project/model/Projects.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace vel;

namespace {

constexpr int Runs = 3;
constexpr double GrowthGoal = 12.0;

// Each pass adds four lines, so 1,000 lines give Routine0 to Routine249; a remainder of lines / 4
// is dropped. The one arg call fills both places of %1.
QString UnitText(int lines)
{
    QString text;
    for (int i = 0; i < lines / 4; ++i)
        text += QStringLiteral("procedure Routine%1;\r\nbegin\r\n  Total := Total + %1;\r\nend;\r\n").arg(i);
    return text;
}

// A timer of zero length fires once the events already waiting in the window system's queue are
// handled, and its quit then ends the loop.
void UntilIdle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// The project the units are saved in, kept in a temporary folder. Dir is declared first and so is
// destroyed last, after Ini and after the destructor's body has deleted the projects, which have
// their files there.
struct Project {
    QTemporaryDir Dir;
    TRootItem *Root = nullptr;
    std::unique_ptr<TMemIniFile> Ini;

    Project()
    {
        Root = static_cast<TRootItem *>(ProjectItemManager->GetItemFactory(ITEMID_MAINFORM)->CreateItem());
        Root->SetFileName(Dir.filePath(QStringLiteral("bench.vapp")));
        Root->SetCaption(QStringLiteral("Касса"));
        Root->SetName(QStringLiteral("MainForm"));
        Root->Language = QStringLiteral("DelphiScript");
        if (Root->Init() != S_OK)
            throw Exception(QStringLiteral("the project cannot be made in ") + Dir.path());
        // Measure passes this folder to the syntax settings together with Ini.
        QDir().mkpath(Dir.filePath(QStringLiteral("Schemes")));
        Ini = std::make_unique<TMemIniFile>(Dir.filePath(QStringLiteral("VelmoraIDE.ini")));
    }
    ~Project()
    {
        // Relies on a deleted project leaving the list; otherwise the loop would not end.
        while (!Projects->isEmpty())
            delete Projects->last();
    }
    // Makes a unit under Root and saves it with the script in it. The script is set through the
    // designer after Load and before Save, and the unit is unlocked at the end so that Measure can
    // open it in an editor.
    TProjectItem *NewUnit(const QString &name, const QString &script)
    {
        TProjectItem *item = ProjectItemManager->GetItemFactory(ITEMID_UNIT)->CreateItem();
        item->SetParent(Root);
        item->SetCaption(name);
        item->SetName(name);
        item->Events = Root->Events;
        if (item->Init() != S_OK)
            throw Exception(QStringLiteral("the unit cannot be made: ") + name);
        item->Load();
        item->Designer()->SetScriptText(script);
        if (item->Save() != S_OK)
            throw Exception(QStringLiteral("the unit cannot be saved: ") + name);
        item->Unlock();
        return item;
    }
};

// The best of the runs, in milliseconds.
double Measure(Project &P, int lines)
{
    // Made once, outside the timing, and opened again by each run. The line count in the name
    // keeps the units of the three sizes apart in the one project.
    TProjectItem *item = P.NewUnit(QStringLiteral("Unit%1").arg(lines), UnitText(lines));
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        // Each run gets a new editor and navigator, built before the timer starts, so the figure
        // covers only opening the unit and the work that follows until the loop is idle.
        TScriptEditor editor(nullptr);
        editor.SetSyntaxSettings(TSyntaxSettings(P.Dir.filePath(QStringLiteral("Schemes")), P.Ini.get()));
        TCodeNavigator navigator(&editor);
        QElapsedTimer timer;
        timer.start();
        editor.OpenEditor(item);
        UntilIdle();
        const double ms = timer.nsecsElapsed() / 1e6;
        // Shows that the navigator had finished its list within the time measured: 250 routines
        // for 1,000 lines.
        if (navigator.Routines().size() != lines / 4) {
            std::fprintf(stderr, "bench_editor_open: the navigator lists %lld routines, not %d\n",
                         static_cast<long long>(navigator.Routines().size()), lines / 4);
            std::exit(1);
        }
        best = std::min(best, ms);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RegisterDelphiRunner();
    const int sizes[] = {1000, 10000, 100000};
    double ms[3];
    try {
        Project project;
        for (int i = 0; i < 3; ++i) {
            ms[i] = Measure(project, sizes[i]);
            std::printf("unit of %6d lines (%5d routines): opened with its navigator in %8.1f ms\n", sizes[i],
                        sizes[i] / 4, ms[i]);
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_editor_open: %s\n", e.what());
        return 1;
    }
    std::printf("growth for ten times the lines (min of %d runs):\n", Runs);
    // Two comparisons from three sizes. With 20 ms at 1,000 lines and 250 ms at 10,000 the ratio
    // is 12.5, over the goal of 12, and the line ends in "missed".
    for (int i = 0; i < 2; ++i)
        bench::PrintGrowth("opened", sizes[i], sizes[i + 1], ms[i], ms[i + 1], GrowthGoal);
    return 0;
}
