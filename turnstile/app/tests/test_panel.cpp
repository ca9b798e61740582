// The turnstile panel: rows, their INI section, gates, states and selection, built offscreen.
#include "turnstile/app/TurnstilePanel.h"
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Builds a turnstile panel on a bare scroll area with three blank pictures, fills it with rows and
// checks the result. Each test makes its own panel, so no state passes between tests. Row only
// records values on an item; the frames, captions and buttons exist after SetUpItems, so the tests
// that look at widgets call it first. The INI test checks stored values alone and builds nothing.
struct Panel {
    QScrollArea box;
    TImageList images{QPixmap(48, 48), QPixmap(48, 48), QPixmap(48, 48)};
    // Declared last so that it is destroyed first: it holds pointers to the two members above.
    TTurnStyler panel;

    Panel()
    {
        panel.ScrollBox = &box;
        panel.Images = &images;
    }
    TTurnStylerItem *Row(const QString &caption, const QString &a, const QString &b, int ea = 0, int eb = 0)
    {
        TTurnStylerItem *item = panel.Add();
        item->SetCaption(caption);
        item->SetGateA(a);
        item->SetGateB(b);
        item->SetEntryA(ea);
        item->SetEntryB(eb);
        item->SetIP("192.168.0.5");
        return item;
    }
};

} // namespace

TEST(TurnstilePanel, RowsAreBuiltOnceWithTheirGates)
{
    Panel p;
    p.Row("Главный", "001A", "");
    p.panel.SetUpItems();
    TTurnStylerItem *first = p.panel.Items(0);
    ASSERT_TRUE(first->Built());
    EXPECT_TRUE(first->ButtonA->isEnabled());
    // An empty gate leaves its button disabled, here side B.
    EXPECT_FALSE(first->ButtonB->isEnabled());
    EXPECT_EQ(first->MainPanel->height(), 85);
    EXPECT_EQ(first->CaptionPanel->height(), 20);
    QFrame *builtRow = first->MainPanel;
    p.Row("Второй", "002A", "002B");
    p.panel.SetUpItems();
    EXPECT_EQ(first->MainPanel, builtRow); // only the new row was built
    EXPECT_TRUE(p.panel.Items(1)->Built());
    EXPECT_EQ(p.panel.ASelectedIndex(), 1);
}

TEST(TurnstilePanel, StatesGatesAndSelection)
{
    Panel p;
    p.Row("Главный", "001A", "001B", 7, 8);
    // Gate 001A now belongs to two rows; lookups and state changes settle on the first one.
    p.Row("Дубль", "001A", "003B");
    p.panel.SetUpItems();
    EXPECT_EQ(p.panel.FindItemByGate("003B"), 1);
    EXPECT_EQ(p.panel.FindItemByGate("XXXY"), -1);
    EXPECT_EQ(p.panel.FindItemByGateEntry("001B"), 8);
    // Entry 7 comes from row 0; the second row's entry for the same gate is 0.
    EXPECT_EQ(p.panel.FindItemByGateEntry("001A"), 7);
    EXPECT_EQ(p.panel.FindItemByGateEntry("XXXY"), -1);
    p.panel.Setitemstate("001A", 2, "Открыто...");
    EXPECT_EQ(p.panel.Items(0)->CaptionPanel->text(), "Главный [Открыто...]");
    EXPECT_EQ(p.panel.Items(0)->StateIndex, 2);
    EXPECT_EQ(p.panel.Items(1)->CaptionPanel->text(), "Дубль");
    p.panel.Setitemstate("XXXY", 1, "x");
    // Still -1, the index of a row with no state yet: neither the unknown gate nor the shared 001A
    // reached this row.
    EXPECT_EQ(p.panel.Items(1)->StateIndex, -1);

    QStringList pressed;
    p.panel.OnTurnStylerBtnClick = [&](TTurnStylerItem *, const QVariant &i, const QVariant &ip, const QVariant &g) {
        pressed << QStringLiteral("%1|%2|%3").arg(i.toInt()).arg(ip.toString(), g.toString());
    };
    // A click reports row index, address and the gate of the side pressed, and also selects the
    // row.
    p.panel.Items(1)->ButtonB->click();
    EXPECT_EQ(pressed, QStringList{"1|192.168.0.5|003B"});
    EXPECT_EQ(p.panel.ASelectedIndex(), 1);
    EXPECT_EQ(p.panel.Items(1)->MainPanel->frameShape(), QFrame::Box);
    p.panel.SetASelectedIndex(2); // beyond the rows: nothing highlighted
    EXPECT_EQ(p.panel.Items(0)->MainPanel->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(p.panel.Items(1)->MainPanel->frameShape(), QFrame::NoFrame);
}

TEST(TurnstilePanel, IniSectionRoundTrip)
{
    QTemporaryDir dir;
    Panel p;
    p.Row("Главный", "001A", "001B", 1, 2);
    p.Row("Склад", "002A", "", 3, 0);
    p.panel.IniFile = dir.filePath("panel.ini");
    p.panel.IniSection = "Panel";
    p.panel.save();
    Panel q;
    q.Row("keep", "9", "");
    q.panel.IniFile = p.panel.IniFile;
    // A blank section must leave the existing row alone instead of clearing the list.
    q.panel.IniSection = " ";
    q.panel.load(); // blank section: untouched
    EXPECT_EQ(q.panel.Count(), 1);
    q.panel.IniSection = "Panel";
    q.panel.load();
    // Two rows, not three: loading replaces "keep" rather than adding to it.
    ASSERT_EQ(q.panel.Count(), 2);
    EXPECT_EQ(q.panel.Items(1)->Caption(), "Склад");
    EXPECT_EQ(q.panel.Items(0)->GateB(), "001B");
    EXPECT_EQ(q.panel.Items(0)->EntryB(), 2);
    EXPECT_EQ(q.panel.Items(1)->EntryA(), 3);
    EXPECT_EQ(q.panel.Items(0)->IP(), ""); // the address is not stored
    q.panel.IniFile = dir.filePath("missing.ini");
    q.panel.load();
    EXPECT_EQ(q.panel.Count(), 2);
}
