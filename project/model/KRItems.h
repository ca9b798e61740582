#pragma once
// The project model's unit: the process-wide manager and project list, the standard item
// classes, and the start and end of the model.
#include "project/model/FormItems.h"
#include "project/model/ItemFactory.h"
#include "project/model/Projects.h"
#include "project/model/RootItem.h"

namespace vel {

// Where in the standard order the item classes a layer above adds (the standard forms) go:
// after the two root classes, and after the plain form.
enum class TItemClassSlot { AfterRoots, AfterForm };
using TItemClassRegistration = void (*)(TItemClassManager *Manager);
// Adds item classes for the model's start to register at Slot, in the order added. A layer
// adds them before the start runs (the standard forms do as the package loads).
void AddItemClassRegistration(TItemClassSlot Slot, TItemClassRegistration Register);

// Registers a form-like item class of the runtime: a "FRM" file with form, code and
// meta-information, to be created, opened, renamed, moved and deleted.
void RegisterFormItemClass(TItemClassManager *Manager, const QString &ResKey, const TGUID &ID,
                           const QString &DefaultName, TClass Component, TClass ItemClass, const QString &Caption,
                           const QString &PluralCaption);

// Registers the standard item classes in their fixed order: the model's own and, at their
// slots, those added by the layers above (thirteen with the standard forms).
void RegisterStandardItemClasses(TItemClassManager *Manager);

// Creates Projects, the Debug object and ProjectItemManager with the standard classes; runs
// once (the standard package's load runs it, stdforms/StdFormsUnit.cpp).
void KRItemsInitialize();
// Closes and frees the open projects, removes this module's classes, frees the manager.
void KRItemsFinalize();

} // namespace vel
