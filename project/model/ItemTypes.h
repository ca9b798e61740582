#pragma once
// States, options and contents of project items, the item class ids and the item events.
#include "platform/com/Guid.h"
#include "platform/vcl/Published.h"
#include <functional>

namespace vel {

class TProjectItem;

VEL_ENUM(TItemState, isNone, isDesigning, isEditing, isRunning, isDeleting)
VEL_ENUM(TItemOption, ioContainer, ioSystem, ioCanDelete, ioCanRename, ioCanMove, ioCanCreate, ioCanOpen, ioCanRun)
VEL_SET(TItemOptions, TItemOption)
VEL_ENUM(TItemContent, icVisual, icCode, icMeta)
VEL_SET(TItemContents, TItemContent)

// Handlers the development environment installs on every item of a project.
using TProjectItemEvent = std::function<void(TProjectItem *Item)>;
using TProjectItemSaveAsEvent = std::function<void(TProjectItem *Item, TProjectItem *NewItem, bool CopyLoadedState)>;

// The five item events an item copies from its parent or from the class manager.
struct TItemEvents {
    TProjectItemEvent OnItemSaving, OnItemClosing, OnItemDeleted, OnItemRenamed;
    TProjectItemSaveAsEvent OnItemMoved;
};

// Item class ids. ITEMID_GUIDE and ITEMID_GUIDEEXT are crosswise to their names on purpose:
// stored project files depend on exactly these pairs.
inline constexpr TGUID ITEMID_MAINFORM = MakeGUID("{76FC42C0-3880-11D4-BFF6-00C026EE6346}");
inline constexpr TGUID ITEMID_MAINUNIT = MakeGUID("{66678306-BB1E-42D0-8A21-CCF0F9C6EA58}");
inline constexpr TGUID ITEMID_INVOICE = MakeGUID("{E4A0F100-4860-11D4-BFF6-00C026EE6388}");
inline constexpr TGUID ITEMID_PAPERLIST = MakeGUID("{E4A0F100-4860-11D4-BFF7-00C026EE6388}");
inline constexpr TGUID ITEMID_TREEGUIDE = MakeGUID("{EFA0F100-4860-11D4-BFF6-00C026EE6388}");
inline constexpr TGUID ITEMID_TREEGUIDESIM = MakeGUID("{1F60F10A-4860-11D4-BFF6-00C026EE6388}");
inline constexpr TGUID ITEMID_GUIDE = MakeGUID("{34E7D5A0-CDC0-11D3-C505-000001137506}");
inline constexpr TGUID ITEMID_GUIDEEXT = MakeGUID("{3F60F10A-4860-11D4-BFF6-00C026EE6388}");
inline constexpr TGUID ITEMID_FORM = MakeGUID("{FFFA42E2-CD08-11D3-B505-000001137506}");
inline constexpr TGUID ITEMID_DLGEVENT = MakeGUID("{3F60F10A-4860-11D4-BFF6-10C026EE6388}");
inline constexpr TGUID ITEMID_DATAMODULE = MakeGUID("{E4A0F100-4860-11D4-BFF6-00C026EE6346}");
inline constexpr TGUID ITEMID_UNIT = MakeGUID("{FFFA42E4-CD08-11D3-B505-000001137506}");
inline constexpr TGUID ITEMID_FOLDER = MakeGUID("{FFFA42E5-CD08-11D3-B505-000001137506}");
// Exported, but no class is registered for them.
inline constexpr TGUID ITEMID_LINK = MakeGUID("{76FC42C1-3880-11D4-BFF6-00C026EE6346}");
inline constexpr TGUID ITEMID_ACTIONS = MakeGUID("{34E7D5A0-CDC0-11D3-B505-000001137506}");

} // namespace vel
