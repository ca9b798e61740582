#pragma once
// The dialogs of items and projects live in project/dialogs, a layer above the model:
// they register themselves here when the library is loaded, so the model needs nothing
// of them. Without them the model shows nothing.
namespace vel {

class TProjectItem;
class TRootItem;

struct TItemDialogs {
    void (*ItemProps)(TProjectItem *Item) = nullptr;  // "Свойства" of an item
    void (*ProjectProps)(TRootItem *Root) = nullptr;  // the project's properties
    void (*About)(TRootItem *Root) = nullptr;         // the application's about box
    void (*ShowSplash)(TRootItem *Root) = nullptr;    // the splash while an application starts
    void (*HideSplash)() = nullptr;
};
TItemDialogs &ItemDialogs();

} // namespace vel
