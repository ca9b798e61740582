// The item-class pictures every dialog and the browser take, small and large by index.
#include "project/dialogs/ProjectImages.h"
#include "project/app/KRApp.h"
#include "project/app/KRPackageLoader.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectItem.h"
#include "project/model/RootItem.h"
#include <QApplication>
#include <QImage>
#include <QStyle>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function of its own and does not
// work inside one.
static void InitItemImages() { Q_INIT_RESOURCE(items); }

namespace vel {

namespace {

QIcon StandardIcon(QStyle::StandardPixmap Which)
{
    return QApplication::style()->standardIcon(Which);
}

} // namespace

QPixmap ItemBitmap(const QString &Name, quintptr Module)
{
    // The static initializer registers the resources once, before the first picture is read; the
    // comma expression only turns the call into a value.
    static const bool registered = (InitItemImages(), true);
    Q_UNUSED(registered);
    QString folder = QStringLiteral(":/velmora/items/");
    if (Module != RuntimeModule) {
        // Without a package loader, or when the package names no folder, the result is a null
        // pixmap.
        folder = PackageLoader ? PackageLoader->PackageResources(Module) : QString();
        if (folder.isEmpty())
            return {};
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    }
    QImage image(folder + Name + QStringLiteral(".png"));
    if (image.isNull())
        return {};
    // ARGB32 gives the picture an alpha channel and lets setPixel take colours, which it would
    // read as palette indexes in an indexed image.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, which clears this very pixel first. Every pixel of exactly this colour
    // becomes transparent, also inside the picture.
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == key)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return QPixmap::fromImage(image);
}

TProjectImages::TProjectImages()
{
    FSmall = {StandardIcon(QStyle::SP_FileIcon), StandardIcon(QStyle::SP_DirClosedIcon),
              StandardIcon(QStyle::SP_DirOpenIcon)};
    // Both lists start equal and RegisterFactory appends to both or to neither, so one index fits
    // both.
    FLarge = FSmall;
}

void TProjectImages::RegisterFactory(TItemFactory *Factory)
{
    if (Factory->ResKey.compare(QLatin1String("FOLDER"), Qt::CaseInsensitive) == 0) {
        Factory->ImageIndex = 1;
        return;
    }
    // The module is part of the key, because two packages may use the same resource name for
    // different pictures.
    const std::pair<quintptr, QString> key{Factory->Module, Factory->ResKey};
    if (const auto known = FByKey.constFind(key); known != FByKey.cend()) {
        Factory->ImageIndex = *known;
        return;
    }
    const QPixmap small = ItemBitmap(Factory->ResKey, Factory->Module),
                  large = ItemBitmap(Factory->ResKey + QStringLiteral("_L"), Factory->Module);
    // Half a pair would shift one list against the other, so both must load. The failure is not
    // stored in FByKey, and a later call tries again.
    if (small.isNull() || large.isNull()) {
        Factory->ImageIndex = 0;
        return;
    }
    FSmall << QIcon(small);
    FLarge << QIcon(large);
    // The first pair follows the three standard icons and so gets index 3.
    Factory->ImageIndex = int(FSmall.size()) - 1;
    FByKey.insert(key, Factory->ImageIndex);
}

namespace {

// Items made before their class had its picture took index 0: they get their class's now.
void TakeClassImages(TProjectItem *Item)
{
    // An index above 0 is kept; an item without a factory is skipped, but its children are still
    // visited.
    if (TItemFactory *f = Item->Factory(); f && Item->ImageIndex() <= 0)
        Item->SetImageIndex(f->ImageIndex);
    for (TProjectItem *child : Item->Children())
        TakeClassImages(child);
}

} // namespace

TProjectImages &ProjectImages()
{
    // Made once and not deleted, so the pointer held by the registration hook stays valid. The
    // factories get their indexes before the items of open projects copy them.
    static TProjectImages *images = [] {
        auto *i = new TProjectImages;
        if (ProjectItemManager)
            for (int n = 0; n < ProjectItemManager->GetFactoryCount(); ++n)
                i->RegisterFactory(ProjectItemManager->GetFactory(n));
        // Classes registered later (packages) get theirs too, unless a shell (the
        // development environment's browser) registers them itself.
        if (!ShellRegisterFactory)
            ShellRegisterFactory = [i](TItemFactory *Factory) { i->RegisterFactory(Factory); };
        if (Projects)
            for (TRootItem *root : *Projects)
                TakeClassImages(root);
        return i;
    }();
    return *images;
}

} // namespace vel
