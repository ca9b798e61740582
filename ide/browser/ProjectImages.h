#pragma once
// The item-class images of the browser: ProjectImages (small) and ProjectImagesL (large).
// Index 0 is a plain item, 1 a closed and 2 an open folder; an item class's own images are
// the bitmap resources named by its resource key (small) and the key + "_L" (large).
#include <QIcon>
#include <QList>

namespace vel {

class TItemFactory;

class TProjectImages {
public:
    TProjectImages();
    int Count() const { return int(FSmall.size()); }
    QIcon Small(int Index) const { return FSmall.value(Index, FSmall.value(0)); }
    QIcon Large(int Index) const { return FLarge.value(Index, FLarge.value(0)); }
    // The shell registration hook: sets the class's image index ("FOLDER" 1; a loaded
    // resource pair the new index; 0 when none loads).
    void RegisterFactory(TItemFactory *Factory);

private:
    QList<QIcon> FSmall, FLarge;
};

} // namespace vel
