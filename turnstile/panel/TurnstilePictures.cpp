// The panel's own state pictures and gate glyphs, drawn once from the SVG resources.
#include "turnstile/panel/TurnstilePictures.h"
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <utility>

namespace vel {

namespace {

QImage SvgPicture(const QString &name, int size, bool mirrored = false)
{
    QSvgRenderer svg(QStringLiteral(":/velmora/turnstile/pictures/%1.svg").arg(name));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, size, size));
    }
    return mirrored ? image.mirrored(true, false) : image;
}

} // namespace

const QList<QImage> &TTurnStylerPictures::States()
{
    static const QList<QImage> pictures = [] {
        QStringList names(PictureCount, QStringLiteral("closed"));
        const std::pair<int, const char *> set[] = {
            {PicOpenA, "open"},     {PicOpenB, "open"},      {PicProgressA, "open"},    {PicProgressB, "open"},
            {PicTimeout, "closed"}, {PicRefused, "refused"}, {PicPassed, "passed"},     {PicAlive, "closed"},
            {PicPanic, "open"},     {PicLost, "lost"},       {PicHandOpen, "hand-open"}};
        for (const auto &[index, name] : set)
            names[index] = QString::fromLatin1(name);
        QList<QImage> list;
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
