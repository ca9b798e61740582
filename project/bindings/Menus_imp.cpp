// Menus: TMenuItem.
#include "project/bindings/ClassLibraryImp.h"
#include "platform/forms/Menus.h"

namespace vel {

namespace {
// Binds the menu classes to scripts, attaching the click, the indexed child items and their count
// to TMenuItem, in one static unit that Menus_imp returns.
void Body(TBindingUnit &u)
{
    const TClass item = TMenuItem::StaticClass();
    u.Classes({item, TMainMenu::StaticClass(), TPopupMenu::StaticClass()});
    u.Method<&TMenuItem::Click>(item, "Click", bfVirtual);
    u.IndexedProperty<&TMenuItem::Items>(item, "Items", true);
    u.Property<&TMenuItem::Count>(item, "Count");
}
} // namespace

TBindingUnit &Menus_imp()
{
    static TBindingUnit unit(QStringLiteral("Menus_imp"), Body);
    return unit;
}

} // namespace vel
