// Registers and unregisters the class library's binding units, and frees the objects scripts made.
#include "project/bindings/ClassLibraryImp.h"
#include <QSet>
#include <mutex>

namespace vel {

namespace {

using TUnitFn = TBindingUnit &(*)();
// The table sets the order in which the class library's units are initialized; finalization walks
// it backwards. A new unit has to be added here to take part in either pass.
const TUnitFn kUnits[] = {&Classes_imp,  &Graphics_imp,  &Controls_imp,    &Forms_imp,    &Menus_imp,
                          &ActnList_imp, &ExtCtrls_imp,  &Dialogs_imp,     &SysUtils_imp, &DB_imp,
                          &FIBDatabase_imp, &FIBQuery_imp, &FIBDataSet_imp};

struct TScriptMade {
    std::mutex Lock;
    QSet<TObject *> Objects;
};
TScriptMade &ScriptMade()
{
    // Never deleted, so the lock and the set stay usable while other statics are being destroyed.
    static TScriptMade *m = new TScriptMade;
    return *m;
}

} // namespace

void RegisterClassLibraryBindings()
{
    for (TUnitFn unit : kUnits)
        unit().Initialize();
}

void UnregisterClassLibraryBindings()
{
    for (auto it = std::rbegin(kUnits); it != std::rend(kUnits); ++it)
        (*it)().Finalize();
}

void NoteScriptMadeObject(TObject *Obj)
{
    std::lock_guard lock(ScriptMade().Lock);
    ScriptMade().Objects.insert(Obj);
}

bool FreeScriptMadeObject(TObject *Obj)
{
    {
        std::lock_guard lock(ScriptMade().Lock);
        // Removing and testing in one step under the lock lets only one caller go on to delete a
        // noted object.
        if (!ScriptMade().Objects.remove(Obj))
            return false;
    }
    // The lock is released by now, so a destructor that comes back to these functions does not
    // deadlock.
    delete Obj;
    return true;
}

} // namespace vel
