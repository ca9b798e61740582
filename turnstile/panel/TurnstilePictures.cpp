// The panel's own state pictures and gate glyphs, drawn once from the SVG resources.
#include "turnstile/panel/TurnstilePictures.h"
#include "platform/forms/Graphics.h"
#include <QStringList>
#include <utility>

namespace vel {

namespace {

// Loads the panel's pictures from SVG resources on first use and keeps them in function-local
// statics, so later calls return the same lists. Both lists go through one loader that can mirror
// a drawing, which lets gate B reuse gate A's files.
QImage SvgPicture(const QString &name, int size, bool mirrored = false)
{
    return SvgImage(QStringLiteral(":/velmora/turnstile/pictures/%1.svg").arg(name), size, mirrored);
}

} // namespace

const QList<QImage> &TTurnStylerPictures::States()
{
    static const QList<QImage> pictures = [] {
        // Filled with "closed" first, so the indexes missing from the table (4, 5 and 10) still
        // get a picture.
        QStringList names(PictureCount, QStringLiteral("closed"));
        const std::pair<int, const char *> set[] = {
            {PicOpenA, "open"},     {PicOpenB, "open"},      {PicProgressA, "open"},    {PicProgressB, "open"},
            {PicTimeout, "closed"}, {PicRefused, "refused"}, {PicPassed, "passed"},     {PicAlive, "closed"},
            {PicPanic, "open"},     {PicLost, "lost"},       {PicHandOpen, "hand-open"}};
        for (const auto &[index, name] : set)
            names[index] = QString::fromLatin1(name);
        QList<QImage> list;
        // List position is the report's number, so the order must follow the index.
        for (int i = 0; i < PictureCount; ++i)
            list << SvgPicture(names[i], StateSize, i == PicOpenB || i == PicProgressB);
        return list;
    }();
    return pictures;
}

const QList<QImage> &TTurnStylerPictures::Glyphs()
{
    static const QList<QImage> glyphs = {SvgPicture(QStringLiteral("open"), GlyphSize),
                                         SvgPicture(QStringLiteral("open"), GlyphSize, true)};
    return glyphs;
}

} // namespace vel
