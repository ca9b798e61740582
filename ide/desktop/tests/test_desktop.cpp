// Dock zones, the panels' landing rules, tab hosts, and a desktop saved and restored across
// a restart (new windows reading the settings store of a temporary home).
#include "ide/desktop/Desktop.h"
#include "ide/desktop/DockForm.h"
#include "ide/desktop/IdeRegistry.h"
#include "ide/desktop/SiteFrm.h"
#include "ide/desktop/TabHost.h"
#include "ide/desktop/WinPos.h"
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vel;

namespace {

// Checks docking from the pure zone geometry up to a complete save and restore. The fixture builds
// two dock sites and seven tool windows per run over a settings store in a temporary directory;
// Start() and Stop() can be repeated within a test to imitate a restart. Tests move windows
// through the same calls a drop or drag uses, then look at panels, tab hosts and stored values.
// Describe() turns the whole layout into text, so two runs can be compared with one string.
// Closing a tab host is deferred, so tests that expect it wait on the event loop.
struct ZoneCase {
    QPoint Point;
    bool CentreTabs;
    TDockAlign Align;
    QRect Rect;
};

TEST(DockZones, PointsOverAPanelFindTheirZoneInOrder)
{
    const QSize client(500, 300);  // fifths: 100 wide, 60 high
    const QRect left(0, 0, 250, 300), top(0, 0, 500, 150), right(250, 0, 250, 300), bottom(0, 150, 500, 150);
    const QRect centre(100, 60, 300, 180);
    // Corners belong to two bands, and left and right win over top and bottom: (0,0) is left
    // although y is below 60, and (400,0) is right. Over the centre, refusing tabs changes only
    // the alignment to alNone; the rectangle is still reported. x = 500 is one past the last
    // pixel, 499, so it counts as outside and gives an empty rectangle.
    const ZoneCase cases[] = {
        {{0, 0}, false, alLeft, left},          {{99, 299}, false, alLeft, left},
        {{100, 0}, false, alTop, top},          {{399, 59}, false, alTop, top},
        {{400, 0}, false, alRight, right},      {{499, 150}, false, alRight, right},
        {{100, 240}, false, alBottom, bottom},  {{399, 299}, false, alBottom, bottom},
        {{250, 150}, true, alClient, centre},   {{250, 150}, false, alNone, centre},
        {{500, 10}, true, alNone, QRect()},     {{-1, 10}, true, alNone, QRect()},
    };
    for (const ZoneCase &c : cases) {
        const TDockZone zone = PanelDockZone(client, c.Point, c.CentreTabs);
        EXPECT_EQ(zone.Align, c.Align) << c.Point.x() << "," << c.Point.y();
        EXPECT_EQ(zone.Rect, c.Rect) << c.Point.x() << "," << c.Point.y();
    }
    EXPECT_EQ(ControlDockZone(QSize(80, 40)), (TDockZone{alClient, QRect(0, 0, 80, 40)}));
}

TEST(DockSites, AMaximisedSiteStaysBelowTheMainWindow)
{
    // The area ends at y = 30 + 994 = 1024 and the main window at 30 + 100 = 130, which leaves
    // 894. With a height limit of 500 the top stays at 130 and only the height shrinks.
    const QRect area(0, 30, 1280, 994);
    // The main window: 100 high at the work area's top.
    EXPECT_EQ(TDockSiteForm::MaximisedBounds(QRect(0, 30, 1280, 100), area, QWIDGETSIZE_MAX), QRect(0, 130, 1280, 894));
    // A constraint on the height holds.
    EXPECT_EQ(TDockSiteForm::MaximisedBounds(QRect(0, 30, 1280, 100), area, 500), QRect(0, 130, 1280, 500));
}

// A home of its own for the settings store, and the windows of one "run" of the program.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // Set before Start(), so that the windows built there already read their settings from the
        // temporary directory. The ASSERT above returns early when that directory could not be
        // made.
        qputenv("XDG_CONFIG_HOME", Home.path().toUtf8());
        Start();
    }
    void TearDown() override
    {
        // The windows go while the variable still points at the temporary home, so a value stored
        // on closing cannot land in the user's own settings.
        Stop();
        qunsetenv("XDG_CONFIG_HOME");
    }

    void Start()
    {
        Editor = std::make_unique<TDockSiteForm>(QStringLiteral("ScriptEditor"));
        Browser = std::make_unique<TDockSiteForm>(QStringLiteral("AppDesigner"));
        for (auto *site : {Editor.get(), Browser.get()}) {
            site->SetClient(new QLabel(site->objectName()));
            // The width of 900 matters to the tests: a panel with no stored size opens at a third
            // of it, 300.
            site->setGeometry(100, 100, 900, 600);
            site->show();
        }
        const char *names[] = {"CodeNavigator", "LogForm", "CallStackForm", "WatchListForm", "BPListForm",
                               "DebuggerView", "EvalForm"};
        for (const char *name : names) {
            auto w = std::make_unique<TDockableForm>(QString::fromLatin1(name), QString::fromLatin1(name) + " caption");
            w->SetContent(new QLabel(QString::fromLatin1(name)));
            w->resize(200, 150);
            Tools.push_back(std::move(w));
        }
    }
    void Stop()
    {
        // Hosts go first, then the tool windows, then the sites. The fixture owns the tool windows
        // through unique_ptr while a Qt parent deletes its children, so they must be gone before a
        // site they may be docked in.
        TDesktop::FreeTabHosts();
        Tools.clear();
        Editor.reset();
        Browser.reset();
    }
    TDockableForm *Tool(const char *Name) const
    {
        for (const auto &w : Tools)
            if (w->objectName() == QLatin1String(Name))
                return w.get();
        // An unknown name gives null, which most callers dereference at once, so names used in
        // tests must match the list in Start().
        return nullptr;
    }
    TDesktopWindows Windows() const
    {
        // The pointers are borrowed from the fixture and hold only until Stop(); after a restart
        // this has to be called again. EvalForm is not among the windows handed over.
        TDesktopWindows w;
        w.ProjectBrowser = Browser.get();
        w.ScriptEditor = Editor.get();
        w.CodeNavigator = Tool("CodeNavigator");
        w.MessageLog = Tool("LogForm");
        w.CallStack = Tool("CallStackForm");
        w.WatchList = Tool("WatchListForm");
        w.BreakpointList = Tool("BPListForm");
        w.DebuggerView = Tool("DebuggerView");
        // A fixed area keeps the expected default positions independent of the screen the test
        // runs on.
        w.WorkArea = QRect(0, 0, 1280, 1024);
        return w;
    }
    // Where every window is, as one line each.
    static QString Describe()
    {
        QStringList out;
        for (TDockableForm *w : TDockableForm::Forms()) {
            QString where;
            // A window is described by its panel first, then by its host and page; coordinates
            // appear only for one that is in neither.
            if (TDockPanel *panel = w->DockPanel())
                where = panel->Site()->objectName() + QLatin1Char('/') + panel->Name();
            else if (TTabDockHost *host = w->TabHost())
                where = QStringLiteral("%1 page %2").arg(host->HostName()).arg(host->PageOf(w));
            else {
                const QRect g = w->geometry();
                where = QStringLiteral("floats %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
            }
            // A tab widget hides the pages that are not current, so hidden is reported only for
            // windows outside a host.
            out << w->objectName() + QStringLiteral(": ") + where + (w->isHidden() && !w->TabHost() ? " hidden" : "");
        }
        // The list is in creation order, so comparing two descriptions also checks that hosts
        // return in the same order.
        for (TTabDockHost *host : TabHostList())
            out << host->HostName() + QStringLiteral(" in ") +
                       (host->EmbeddedIn() ? host->EmbeddedIn()->objectName()
                                           : QStringLiteral("none at %1,%2 %3x%4")
                                                 .arg(host->x())
                                                 .arg(host->y())
                                                 .arg(host->width())
                                                 .arg(host->height())) +
                       (host->isHidden() ? " hidden" : "") + QStringLiteral(" caption ") + host->windowTitle();
        for (TDockSiteForm *site : TDockSiteForm::Sites())
            out << site->objectName() + QStringLiteral(" bottom takes docks: ") +
                       (site->BottomDockPanel()->DockSite() ? "yes" : "no") + (site->isHidden() ? " hidden" : "");
        return out.join(QLatin1Char('\n'));
    }

    QTemporaryDir Home;
    std::unique_ptr<TDockSiteForm> Editor, Browser;
    std::vector<std::unique_ptr<TDockableForm>> Tools;
};

TEST_F(DesktopTest, APanelOpensWithItsFirstWindowAndKeepsItsSizeWhenTheLastCloses)
{
    TDockPanel *left = Editor->LeftDockPanel();
    EXPECT_EQ(left->Size(), 0);
    Editor->DockInto(left, Tool("CodeNavigator"));
    // Nothing stored yet: a third of the site's width.
    EXPECT_EQ(left->Size(), 300);
    EXPECT_TRUE(left->SplitterVisible());
    left->SetSize(170);
    // Closing the last window takes the visible size to 0 but stores the 170 set before. The next
    // window to dock therefore gets 170, not the default 300.
    Tool("CodeNavigator")->close();
    EXPECT_EQ(left->Size(), 0);
    EXPECT_FALSE(left->SplitterVisible());
    EXPECT_EQ(IDEReadInteger(QStringLiteral("Forms\\ScriptEditor\\LeftDockPanel")), 170);
    Editor->DockInto(left, Tool("LogForm"));
    EXPECT_EQ(left->Size(), 170);
    // Leaving for a float closes the panel as well.
    Tool("LogForm")->FloatAt(QRect(50, 60, 200, 100));
    EXPECT_EQ(left->Size(), 0);
    EXPECT_TRUE(Tool("LogForm")->Floats());
}

TEST_F(DesktopTest, APanelTakesOnlyToolWindowsAndItsOwnWindowBackOnlyFromOutsideItsBounds)
{
    TDockPanel *left = Editor->LeftDockPanel();
    TDockableForm *nav = Tool("CodeNavigator");
    QLabel stranger;
    EXPECT_TRUE(Editor->PanelSiteInfo(left, nav, QPoint(0, 0)));
    EXPECT_FALSE(Editor->PanelSiteInfo(left, &stranger, QPoint(0, 0)));
    Editor->DockInto(left, nav);
    // Another window goes onto the one there, not onto the panel.
    EXPECT_FALSE(Editor->PanelSiteInfo(left, Tool("LogForm"), QPoint(0, 0)));
    // Taken in global coordinates, like the points passed to PanelSiteInfo.
    const QRect bounds(nav->mapToGlobal(QPoint(0, 0)), nav->size());
    // topRight() is the last pixel inside. 19 pixels further right still counts as the window's
    // own place and 21 does not, so a small move leaves it docked.
    EXPECT_FALSE(Editor->PanelSiteInfo(left, nav, bounds.topRight() + QPoint(19, 0)));
    EXPECT_TRUE(Editor->PanelSiteInfo(left, nav, bounds.topRight() + QPoint(21, 0)));
    // A tab host docks over the bottom panel only while it holds nothing.
    TTabDockHost host;
    QRect drop;
    EXPECT_TRUE(Editor->PanelDockOver(Editor->BottomDockPanel(), &host, QPoint(0, 0), drop));
    EXPECT_FALSE(Editor->PanelDockOver(left, &host, QPoint(0, 0), drop));
    Editor->DockInto(Editor->BottomDockPanel(), Tool("LogForm"));
    EXPECT_FALSE(Editor->PanelDockOver(Editor->BottomDockPanel(), &host, QPoint(0, 0), drop));
}

TEST_F(DesktopTest, DroppingOntoTheCentreOfABottomWindowMakesATabHostUnlessThePanelHoldsThree)
{
    TDockPanel *bottom = Editor->BottomDockPanel();
    TDockableForm *log = Tool("LogForm");
    Editor->DockInto(bottom, log);
    // Computed only now, because the panel has no size until its first window is docked. Bounds()
    // is relative to the site, hence the mapping.
    const QPoint centre = [&] {
        const QRect b = bottom->Bounds();
        return Editor->mapToGlobal(b.center());
    }();
    // The window dropped onto becomes the first page and the dropped one the second, which the
    // caption below shows by its order.
    log->DockDrop(Tool("CallStackForm"), centre);
    ASSERT_EQ(TabHostList().size(), 1);
    TTabDockHost *host = TabHostList().first();
    EXPECT_EQ(host->EmbeddedIn(), Editor.get());
    EXPECT_EQ(host->PageCount(), 2);
    EXPECT_EQ(host->windowTitle(), "LogForm caption, CallStackForm caption");
    // The panel stops taking docks while a host is embedded in its site.
    EXPECT_FALSE(bottom->DockSite());
    TDesktop::FreeTabHosts();

    // Three windows in the bottom panel: the centre takes no tabs.
    Editor->BottomDockPanel()->SetDockSite(true);
    // The first window opens the panel with no neighbour; the later two are placed to the right of
    // LogForm.
    for (const char *name : {"LogForm", "CallStackForm", "WatchListForm"})
        Editor->DockInto(bottom, Tool(name), alRight, name == QLatin1String("LogForm") ? nullptr : Tool("LogForm"));
    ASSERT_EQ(bottom->DockClientCount(), 3);
    TDockableForm *target = Tool("WatchListForm");
    EXPECT_EQ(target->ZoneOver(Editor->mapToGlobal(bottom->Bounds().center())).Align, alNone);
    // The centre offers no zone here, yet the drop is not lost: the window joins the panel as a
    // fourth client and no host is created.
    target->DockDrop(Tool("BPListForm"), Editor->mapToGlobal(bottom->Bounds().center()));
    EXPECT_TRUE(TabHostList().isEmpty());
    EXPECT_TRUE(bottom->Holds(Tool("BPListForm")));

    // Dropped onto a floating window: a new floating host with that window's bounds.
    TDockableForm *eval = Tool("EvalForm");
    eval->FloatAt(QRect(300, 200, 220, 160));
    // Only 10 pixels inside the corner. By the panel rule, with fifths of 44 by 32, this would be
    // the left zone; on a floating window the whole area makes tabs.
    eval->DockDrop(Tool("DebuggerView"), QPoint(310, 210));
    ASSERT_EQ(TabHostList().size(), 1);
    EXPECT_EQ(TabHostList().first()->EmbeddedIn(), nullptr);
    EXPECT_EQ(TabHostList().first()->geometry(), QRect(300, 200, 220, 160));
    EXPECT_EQ(eval->TabHost(), TabHostList().first());
}

TEST_F(DesktopTest, UndockingOneOfTwoPagesClosesTheHostAndLeavesTheOtherInItsPlace)
{
    // Embedded: the remaining window goes into the site's bottom panel.
    QPointer<TTabDockHost> host = new TTabDockHost;
    host->DockOnPage(Tool("LogForm"));
    host->DockOnPage(Tool("CallStackForm"));
    Editor->EmbedTabHost(host, 150);
    // Refused towards the host itself.
    EXPECT_FALSE(host->UndockPage(Tool("LogForm"), host->PageControl1()));
    // Floating takes the window off its page. The host closes only when the event loop runs, so
    // the result cannot be checked straight away.
    Tool("LogForm")->FloatAt(QRect(20, 30, 200, 120));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.isNull(); }, 10000));
    EXPECT_TRUE(Editor->BottomDockPanel()->Holds(Tool("CallStackForm")));
    // With the embedded host gone the panel takes docks again.
    EXPECT_TRUE(Editor->BottomDockPanel()->DockSite());
    EXPECT_TRUE(Tool("LogForm")->Floats());

    // Floating: the remaining window floats at the host's corner with its own size.
    host = new TTabDockHost;
    host->FloatAt(QRect(400, 300, 300, 200));
    host->DockOnPage(Tool("WatchListForm"));
    host->DockOnPage(Tool("BPListForm"));
    host->DockOnPage(Tool("EvalForm"));
    // Docking a window elsewhere removes it from its host without a separate undock call.
    Editor->DockInto(Editor->LeftDockPanel(), Tool("EvalForm"));
    // Three to two: the host stays, its caption follows once the event loop ran.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->windowTitle() == "WatchListForm caption, BPListForm caption"; }, 10000));
    Tool("BPListForm")->FloatAt(QRect(10, 10, 100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.isNull(); }, 10000));
    EXPECT_TRUE(Tool("WatchListForm")->Floats());
    // Only the corner is compared, as the window keeps its own size instead of the host's 300 by
    // 200.
    EXPECT_EQ(Tool("WatchListForm")->geometry().topLeft(), QPoint(400, 300));
}

TEST_F(DesktopTest, APageDraggedOffTheTabBarFloats)
{
    // Nothing here deletes the host; TearDown does so through FreeTabHosts().
    auto *host = new TTabDockHost;
    host->FloatAt(QRect(100, 100, 400, 300));
    for (const char *name : {"LogForm", "CallStackForm", "WatchListForm"})
        host->DockOnPage(Tool(name));
    host->show();
    QTabBar *bar = host->PageControl1()->tabBar();
    // Index 1 is the second page, CallStackForm.
    const QPoint tab = bar->tabRect(1).center();
    const auto send = [&](QEvent::Type Type, QPoint Local, Qt::MouseButtons Buttons) {
        // As in real Qt events, a move names no button of its own and reports the held one only in
        // Buttons. sendEvent delivers at once, so the page count can be checked right after each
        // call.
        QMouseEvent event(Type, Local, bar->mapToGlobal(Local), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          Buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, tab, Qt::LeftButton);
    send(QEvent::MouseMove, tab + QPoint(3, 2), Qt::LeftButton);  // still on the bar
    EXPECT_EQ(host->PageCount(), 3);
    // 120 pixels down is well off the bar, which ends the drag with the window floating. Two pages
    // remain, so the host stays open.
    send(QEvent::MouseMove, tab + QPoint(0, 120), Qt::LeftButton);
    EXPECT_EQ(host->PageCount(), 2);
    EXPECT_TRUE(Tool("CallStackForm")->Floats());
    EXPECT_TRUE(Tool("CallStackForm")->isVisible());
}

TEST_F(DesktopTest, TheDesktopComesBackTheSameAfterARestart)
{
    TDesktop desktop(Windows());
    EXPECT_FALSE(IDEReadBool(QStringLiteral("IDE\\DesktopSaved")));
    // Docked, floating, and two tab hosts (one embedded in the editor, one floating).
    Editor->DockInto(Editor->LeftDockPanel(), Tool("CodeNavigator"));
    Tool("LogForm")->FloatAt(QRect(120, 140, 260, 180));
    // Creation order sets the names: this one becomes TabHost1 and the floating one TabHost2, as
    // the stored values below expect.
    auto *embedded = new TTabDockHost;
    embedded->DockOnPage(Tool("CallStackForm"));
    embedded->DockOnPage(Tool("WatchListForm"));
    Editor->EmbedTabHost(embedded, 160);
    auto *floating = new TTabDockHost;
    floating->FloatAt(QRect(600, 500, 320, 240));
    floating->DockOnPage(Tool("BPListForm"));
    floating->DockOnPage(Tool("DebuggerView"));
    floating->show();
    Tool("EvalForm")->FloatAt(QRect(30, 40, 200, 100));
    // Hidden after floating, so the comparison also covers a window that has a position but is not
    // shown. The browser site below does the same for sites.
    Tool("EvalForm")->hide();
    Browser->hide();
    // Taken before saving, so a change made by SaveDesktop() itself would show up as a difference.
    const QString before = Describe();
    desktop.SaveDesktop();
    EXPECT_TRUE(IDEReadBool(QStringLiteral("IDE\\DesktopSaved")));
    EXPECT_EQ(IDEReadString(QStringLiteral("Forms\\TabHosts\\HostList")), "TabHost1,TabHost2");
    EXPECT_EQ(IDEReadString(QStringLiteral("Forms\\TabHosts\\TabHost1")), "CallStackForm,WatchListForm");
    EXPECT_EQ(IDEReadString(QStringLiteral("Forms\\CodeNavigator\\Owner")), "ScriptEditor");
    EXPECT_EQ(IDEReadString(QStringLiteral("Forms\\CodeNavigator\\Host")), "LeftDockPanel");

    // All windows are destroyed and built anew, so the layout can come back only through the
    // store. The first TDesktop was given the old windows, hence a second one for the new set.
    Stop();
    Start();
    TDesktop restarted(Windows());
    restarted.LoadDesktop();
    EXPECT_EQ(Describe(), before);
    EXPECT_EQ(TabHostList().first()->HostName(), "TabHost1");
}

TEST_F(DesktopTest, TheFirstStartGetsTheDefaultLayout)
{
    TDesktop desktop(Windows());
    // Nothing has been saved in this fresh home, so loading falls back to the default layout.
    desktop.LoadDesktop();
    EXPECT_TRUE(Editor->LeftDockPanel()->Holds(Tool("CodeNavigator")));
    ASSERT_EQ(TabHostList().size(), 1);
    TTabDockHost *host = TabHostList().first();
    EXPECT_EQ(host->EmbeddedIn(), Editor.get());
    QStringList pages;
    for (int i = 0; i < host->PageCount(); ++i)
        pages << host->Page(i)->objectName();
    EXPECT_EQ(pages, QStringList({"LogForm", "CallStackForm", "WatchListForm", "BPListForm"}));
    // The first page is in front although three more were docked after it.
    EXPECT_EQ(host->PageControl1()->currentIndex(), 0);
    EXPECT_FALSE(Editor->BottomDockPanel()->DockSite());
    EXPECT_TRUE(Editor->BottomDockPanel()->SplitterVisible());
    // The left 242 pixels stay free for the debugger window, 240 wide plus a gap of 2. The editor
    // takes the rest, 1038 by 1020, with 2 pixels left above and below.
    EXPECT_EQ(Editor->geometry(), QRect(242, 2, 1280 - 242, 1024 - 2 - 2));
    EXPECT_EQ(Browser->geometry(), QRect(242, 2, 580, 480));
    // Sits at the lower left: its top is 1024 - 2 - 480 = 542.
    EXPECT_EQ(Tool("DebuggerView")->geometry(), QRect(0, 1024 - 2 - 480, 240, 480));
    // ShowDockable brings a page forward in its host.
    ShowDockable(Tool("WatchListForm"));
    // WatchListForm is the third page, index 2.
    EXPECT_EQ(host->PageControl1()->currentIndex(), 2);
}

} // namespace

// A new window's frame lies inside the work area, as near the wanted place as it fits.
TEST(WindowPlacement, TheWholeFrameInsideTheArea)
{
    const QRect area(0, 30, 1280, 994);
    // The frame adds 2 to the width and 23 to the height, so a 300 by 200 client needs 302 by 223.
    // Past the far edges that gives x = 1280 - 302 = 978 and y = 1024 - 223 = 801. When the frame
    // is larger than the area, the left and top edges win.
    const QMargins frame(1, 22, 1, 1);
    const struct {
        QPoint Wanted;
        QSize Client;
        QPoint Expected;
    } cases[] = {
        {{100, 200}, {300, 200}, {100, 200}},   // fits where wanted
        {{0, 0}, {300, 200}, {0, 30}},          // above the area: its title bar comes down
        {{1200, 900}, {300, 200}, {978, 801}},  // past the right and bottom edges
        {{-50, 500}, {300, 200}, {0, 500}},
        {{400, 400}, {2000, 1200}, {0, 30}},    // larger than the area: the title bar stays on it
    };
    for (const auto &c : cases)
        EXPECT_EQ(FramePositionInArea(area, c.Wanted, c.Client, frame), c.Expected) << c.Wanted.x() << "," << c.Wanted.y();
}
