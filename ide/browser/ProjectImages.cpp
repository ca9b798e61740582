/*
 * Keeps a small and a large icon list in step, so that one index stored in an item class picks its
 * picture from either. The constructor fills both with the same three stock icons, and each later
 * registration reuses index 0 or 1 or appends one icon to each list. Registration therefore builds
 * on a constructed object.
 */
#include "ide/browser/ProjectImages.h"
#include "project/model/ItemFactory.h"
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>

// The bitmaps live in this static library's resources; they are registered on first use.
static void InitBrowserImages()
{
    // Stays outside the namespace because Qt's macro cannot be used inside one.
    Q_INIT_RESOURCE(browser);
}

namespace vel {

namespace {

QIcon StandardIcon(QStyle::StandardPixmap Which)
{
    return QApplication::style()->standardIcon(Which);
}

// A bitmap whose top-left pixel's colour is transparent.
bool LoadBitmap(const QString &Name, QIcon &Icon)
{
    QImage image(QStringLiteral(":/ide/browser/images/") + Name + QStringLiteral(".png"));
    if (image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, which overwrites this very pixel first.
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == key)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    Icon = QIcon(QPixmap::fromImage(image));
    return true;
}

} // namespace

TProjectImages::TProjectImages()
{
    static const bool registered = (InitBrowserImages(), true);
    Q_UNUSED(registered);
    FSmall = {StandardIcon(QStyle::SP_FileIcon), StandardIcon(QStyle::SP_DirClosedIcon),
              StandardIcon(QStyle::SP_DirOpenIcon)};
    FLarge = FSmall;
}

void TProjectImages::RegisterFactory(TItemFactory *Factory)
{
    if (Factory->ResKey.compare(QLatin1String("FOLDER"), Qt::CaseInsensitive) == 0) {
        Factory->ImageIndex = 1;
        return;
    }
    QIcon small, large;
    // Both sizes must load before either list grows; with three stock icons, the first complete
    // pair gets index 3.
    if (!LoadBitmap(Factory->ResKey, small) || !LoadBitmap(Factory->ResKey + QStringLiteral("_L"), large)) {
        Factory->ImageIndex = 0;
        return;
    }
    FSmall << small;
    FLarge << large;
    Factory->ImageIndex = int(FSmall.size()) - 1;
}

} // namespace vel
