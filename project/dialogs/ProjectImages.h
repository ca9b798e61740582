#pragma once
// The one set of item-class pictures: the project browser, the folder picker, the item
// properties and the new-item dialog all take them from here. Small (16) and large (32)
// images by index: 0 a plain item, 1 a closed and 2 an open folder; an item class's own
// images are the bitmaps named by its resource key (small) and the key + "_L" (large), read
// from the class's module: for the runtime's classes the Qt resources
// ":/velmora/items/<KEY>.png" drawn by images/make_images.py, for a package's classes those
// in the resource folder the package names (VEL_PACKAGE_RESOURCES).
#include "project/model/ItemFactory.h"
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <utility>

namespace vel {

class TItemFactory;

class TProjectImages {
public:
    TProjectImages();
    int Count() const { return int(FSmall.size()); }
    QIcon Small(int Index) const { return FSmall.value(Index, FSmall.value(0)); }
    QIcon Large(int Index) const { return FLarge.value(Index, FLarge.value(0)); }
    const QList<QIcon> &SmallImages() const { return FSmall; }
    const QList<QIcon> &LargeImages() const { return FLarge; }
    // The shell registration hook: sets the class's image index ("FOLDER" 1; a loaded
    // resource pair the pair's index, one per key; 0 when none loads).
    void RegisterFactory(TItemFactory *Factory);

private:
    QList<QIcon> FSmall, FLarge;
    QHash<std::pair<quintptr, QString>, int> FByKey; // by module and resource key
};

// The process's set: made on first use, with every item class registered so far given its
// image index; later classes get theirs through the shell registration hook.
TProjectImages &ProjectImages();
// The item-class bitmap Name ("FORM", "FORM_L") of the module (the runtime's, or a loaded
// package's module handle), its top-left colour transparent; a null pixmap when there is none.
QPixmap ItemBitmap(const QString &Name, quintptr Module = RuntimeModule);

} // namespace vel
