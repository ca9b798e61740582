// Items and projects show their properties and the about box through these dialogs.
#include "project/model/ItemDialogs.h"
#include "project/dialogs/ItemProps.h"
#include "project/dialogs/PrAbout.h"
#include "project/dialogs/PrProps.h"

namespace vel {

namespace {
[[maybe_unused]] const bool Registered = [] {
    TItemDialogs &d = ItemDialogs();
    d.ItemProps = ShowItemProps;
    d.ProjectProps = ShowProjectProps;
    d.About = ShowAppAbout;
    d.ShowSplash = ShowAppSplash;
    d.HideSplash = HideAppSplash;
    return true;
}();
} // namespace

} // namespace vel
