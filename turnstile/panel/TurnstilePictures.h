#pragma once
// The panel's own pictures, drawn from the SVG files in pictures/: the state pictures by
// the numbers the desk's status reports give them, and the two gate buttons' glyphs. A
// panel without an image list shows these.
#include <QImage>
#include <QList>

namespace vel {

struct TTurnStylerPictures {
    // Index of each state picture. Gate B's open and moving pictures mirror gate A's;
    // the numbers left out show the closed turnstile.
    enum Index : int {
        PicOpenA = 0,
        PicOpenB = 1,
        PicProgressB = 2,
        PicProgressA = 3,
        PicTimeout = 6,
        PicRefused = 7,
        PicPassed = 8,
        PicAlive = 9,
        PicPanic = 11,
        PicLost = 12,
        PicHandOpen = 13,
        PictureCount
    };
    static constexpr int StateSize = 48;
    static constexpr int GlyphSize = 64;

    // PictureCount pictures of StateSize pixels square.
    static const QList<QImage> &States();
    // Gate A's glyph (through to the right), then gate B's (to the left).
    static const QList<QImage> &Glyphs();
};

} // namespace vel
