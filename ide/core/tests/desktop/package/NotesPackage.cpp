// A runtime package for the environment's desktop tests: one item class of its own ("Заметка",
// a code item) whose pictures are resources of the package, not of the runtime: a green
// square (small) and a red one (large) on a white ground, the ground taken as transparent.
#include "project/app/PackageEntry.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectItem.h"
#include "platform/com/Guid.h"

VEL_PACKAGE("Заметки")
VEL_PACKAGE_RESOURCES(":/veltest/notes/items/")

namespace {
const vel::TGUID NoteClass = vel::MakeGUID("{5B1E9C42-7D0A-4E63-9A51-2C8F0B7D3E14}");
}

void VelPackageInit()
{
    using namespace vel;
    ProjectItemManager->RegisterFactory(
        &MakeFactory<>, NoteClass, TProjectItem::StaticClass(), QStringLiteral("Заметка"), QStringLiteral("Заметки"),
        {ioCanDelete, ioCanRename, ioCanMove, ioCanCreate, ioCanOpen}, {icCode, icMeta}, nullptr,
        QStringLiteral("NOTE"), QStringLiteral("Note"), QStringLiteral("NOTE"), ThisPackageModule());
}

void VelPackageFini()
{
    vel::ProjectItemManager->UnregisterModuleFactories(vel::ThisPackageModule());
}
