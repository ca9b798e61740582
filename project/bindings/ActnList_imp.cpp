// ActnList: actions and action lists.
#include "project/bindings/ClassLibraryImp.h"
#include "platform/forms/ActnList.h"

namespace vel {

namespace {
// Body fills the ActnList binding unit: it lists the action classes, then binds the members
// scripts call on actions and on action lists. ActnList_imp passes it to the unit's constructor.
void Body(TBindingUnit &u)
{
    const TClass basic = TBasicAction::StaticClass();
    const TClass list = TCustomActionList::StaticClass();
    u.Classes({basic, TContainedAction::StaticClass(), TCustomAction::StaticClass(), TAction::StaticClass(), list,
               TActionList::StaticClass()});
    u.Method<&TBasicAction::Execute>(basic, "Execute", bfVirtual);
    u.Method<&TBasicAction::Update>(basic, "Update", bfVirtual);
    u.IndexedProperty<&TCustomActionList::Actions>(list, "Actions", true);
    u.Property<&TCustomActionList::ActionCount>(list, "ActionCount");
    u.Method<&TCustomActionList::UpdateActions>(list, "UpdateActions");
}
} // namespace

TBindingUnit &ActnList_imp()
{
    // Built on the first call and kept, so registration and finalization reach the same unit.
    static TBindingUnit unit(QStringLiteral("ActnList_imp"), Body);
    return unit;
}

} // namespace vel
