// Where a new window's frame goes: nearest the wanted place inside the work area, clear of the
// program's other windows where there is room, with the least overlap where there is none.
#include "platform/forms/WindowPlacement.h"
#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(WindowPlacement, AFreePlaceNearestTheWantedOneInsideTheArea)
{
    const QRect area(0, 0, 1000, 800);
    const QSize frame(300, 200);
    const QRect bar(0, 0, 1000, 150);   // a bar across the top, like the IDE's main window
    const QRect left(0, 150, 250, 650); // a tool window down the left side
    const QRect editor(250, 150, 750, 650);
    const struct {
        const char *Case;
        QPoint Wanted;
        QList<QRect> Taken;
        QPoint Expected;
        int TitleHeight = 0;
    } cases[] = {
        {"free where wanted", {100, 300}, {bar}, {100, 300}},
        {"past the area's corner", {900, 700}, {}, {700, 600}},
        {"under the bar: just below it", {100, 50}, {bar}, {0, 150}},
        {"under the bar and beside the tool window", {100, 50}, {bar, left}, {250, 150}},
        {"no room anywhere: where wanted, inside the area", {100, 100}, {area}, {100, 100}},
        // Covering the bar's corner overlaps no more than covering the editor's lower half,
        // but it hides the bar's title: the lower half it is.
        {"no room: over a body, not a title bar", {700, 0}, {bar, left, editor}, {700, 600}, 25},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FreeFramePosition(area, c.Wanted, frame, c.Taken, c.TitleHeight), c.Expected) << c.Case;
}

} // namespace
} // namespace vel
