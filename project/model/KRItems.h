#pragma once
// The project model's unit: the process-wide manager and project list, the standard item
// classes, and the start and end of the model.
#include "project/model/FormItems.h"
#include "project/model/ItemFactory.h"
#include "project/model/Projects.h"
#include "project/model/RootItem.h"

namespace vel {

// Registers the thirteen standard item classes in their fixed order.
void RegisterStandardItemClasses(TItemClassManager *Manager);

// Creates Projects, the Debug object and ProjectItemManager with the standard classes; runs
// once (the library's load runs it).
void KRItemsInitialize();
// Closes and frees the open projects, removes this module's classes, frees the manager.
void KRItemsFinalize();

} // namespace vel
