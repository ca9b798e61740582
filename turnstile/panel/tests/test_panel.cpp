// The turnstile panel's rows without a form: gate lookups, status reports on the rows, the
// INI section, and the panel's own state pictures.
#include "turnstile/panel/TurnstilePanel.h"
#include "turnstile/panel/TurnstilePictures.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;

namespace {

TTurnStylerItem *AddRow(TTurnStyler &panel, const QString &caption, const QString &a, const QString &b, int ea = 0,
                        int eb = 0)
{
    TTurnStylerItem *item = panel.TurnStylerList()->Add();
    item->SetCaption(caption);
    item->SetGateA(a);
    item->SetGateB(b);
    item->SetEntryA(ea);
    item->SetEntryB(eb);
    item->SetIP(QStringLiteral("192.168.0.5"));
    return item;
}

} // namespace

TEST(TurnstilePanel, GatesEntriesAndStatesOfRowsNotYetBuilt)
{
    TTurnStyler panel;
    EXPECT_EQ(panel.ASelectedIndex(), -1);
    AddRow(panel, "Главный", "001A", "001B", 7, 8);
    AddRow(panel, "Дубль", "001A", "003B");
    EXPECT_EQ(panel.ASelectedIndex(), 1); // a new row is the selected one
    const struct {
        const char *Gate;
        int Row, Entry;
    } cases[] = {{"001A", 0, 7}, {"001B", 0, 8}, {"003B", 1, 0}, {"XXXY", -1, -1}, {"", -1, -1}};
    for (const auto &c : cases) {
        EXPECT_EQ(panel.FindItemByGate(c.Gate), c.Row) << c.Gate;
        EXPECT_EQ(panel.FindItemByGateEntry(c.Gate), c.Entry) << c.Gate;
    }
    // The first row with the gate takes the report; a gate no row has changes nothing.
    panel.Setitemstate("001A", 2, "Открыто...");
    EXPECT_EQ(panel.Items(0)->RowText(), "Главный [Открыто...]");
    EXPECT_EQ(panel.Items(0)->StateIndex(), 2);
    EXPECT_EQ(panel.Items(1)->RowText(), "Дубль");
    panel.Setitemstate("XXXY", 1, "x");
    EXPECT_EQ(panel.Items(1)->StateIndex(), -1);
    // A new caption replaces the report's text.
    panel.Items(0)->SetCaption("Склад");
    EXPECT_EQ(panel.Items(0)->RowText(), "Склад");

    QStringList pressed;
    panel.OnTurnStylerBtnClick = TTurnStylerBtnClick::FromFunction(
        [&](TTurnStylerItem *, const Variant &i, const Variant &ip, const Variant &g) {
            pressed << QStringLiteral("%1|%2|%3").arg(i.AsString(), ip.AsString(), g.AsString());
        });
    panel.Items(1)->GateBBtnclick(nullptr);
    panel.Items(0)->GateABtnclick(nullptr);
    EXPECT_EQ(pressed, (QStringList{"1|192.168.0.5|003B", "0|192.168.0.5|001A"}));
    EXPECT_EQ(panel.ASelectedIndex(), 0);
    panel.Items(1)->imgBtnclick(nullptr);
    EXPECT_EQ(panel.ASelectedIndex(), 1);
    EXPECT_EQ(pressed.size(), 2); // the picture only selects

    panel.ClearItem(0);
    ASSERT_EQ(panel.Count(), 1);
    EXPECT_EQ(panel.Items(0)->Caption(), "Дубль");
    panel.ClearItems();
    EXPECT_EQ(panel.Count(), 0);
}

TEST(TurnstilePanel, IniSectionRoundTrip)
{
    QTemporaryDir dir;
    TTurnStyler p;
    AddRow(p, "Главный", "001A", "001B", 1, 2);
    AddRow(p, "Склад", "002A", "", 3, 0);
    p.IniFile = dir.filePath("panel.ini");
    p.IniSection = "Panel";
    p.save();
    TTurnStyler q;
    AddRow(q, "keep", "9", "");
    q.IniFile = p.IniFile;
    q.IniSection = " ";
    q.load(); // blank section: untouched
    EXPECT_EQ(q.Count(), 1);
    q.IniSection = "Panel";
    q.load();
    ASSERT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Items(1)->Caption(), "Склад");
    EXPECT_EQ(q.Items(0)->GateB(), "001B");
    EXPECT_EQ(q.Items(0)->EntryB(), 2);
    EXPECT_EQ(q.Items(1)->EntryA(), 3);
    EXPECT_EQ(q.Items(0)->IP(), ""); // the address is not stored
    q.IniFile = dir.filePath("missing.ini");
    q.load();
    EXPECT_EQ(q.Count(), 2);

    // A save replaces the section: fewer rows leave no keys of the old ones behind.
    q.ClearItem(1);
    q.IniFile = p.IniFile;
    q.save();
    TTurnStyler r;
    r.IniFile = p.IniFile;
    r.IniSection = "Panel";
    r.load();
    ASSERT_EQ(r.Count(), 1);
    EXPECT_EQ(r.Items(0)->Caption(), "Главный");
    QFile ini(p.IniFile);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("Caption2"));
}

// The panel's own state pictures: one drawing per kind of state (open, closed, passed,
// refused, lost, opened by hand), distinct kinds told apart at a glance, gate B's way the
// mirror of A's.
TEST(TurnstilePanel, StatePicturesOfEachKind)
{
    using F = TTurnStylerPictures;
    const QList<QImage> &pictures = F::States();
    ASSERT_EQ(pictures.size(), int(F::PictureCount));
    const auto image = [&](int i) { return pictures.at(i); };
    for (int i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures.at(i).size(), QSize(48, 48)) << i;
    const int kinds[] = {F::PicOpenA, F::PicAlive, F::PicPassed, F::PicRefused, F::PicLost, F::PicHandOpen};
    for (int a : kinds)
        for (int b : kinds)
            if (a != b) {
                EXPECT_NE(image(a), image(b)) << a << " and " << b;
            }
    EXPECT_EQ(image(F::PicOpenB), image(F::PicOpenA).mirrored(true, false));
    EXPECT_EQ(image(F::PicTimeout), image(F::PicAlive)); // not through: closed again
    // Drawn to the edge of the circle, not a small mark on an empty tile.
    const QImage refused = image(F::PicRefused);
    EXPECT_GT(qRed(refused.pixel(10, 24)), 150);
    EXPECT_LT(qGreen(refused.pixel(10, 24)), 100);
    // The gate buttons' glyphs: gate B's the mirror of gate A's.
    ASSERT_EQ(F::Glyphs().size(), 2);
    EXPECT_EQ(F::Glyphs().at(1), F::Glyphs().at(0).mirrored(true, false));
}
