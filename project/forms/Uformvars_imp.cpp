// The script bindings of the form variables.
#include "project/forms/Uformvars_imp.h"
#include "engine/registry/NativeThunks.h"
#include "project/forms/UformVars.h"
#include <QList>
#include <utility>

namespace vel {
namespace {

// Publishes the variable list and its items to scripts for as long as the library stays loaded. A
// static object registers everything at load and takes it back at unload. The records returned for
// the constructor and the methods are kept in between, because removing one needs both its name
// and its record.
QList<std::pair<QString, TMethodInfo *>> gMethods;
TPropertyInfo *gItems = nullptr;

void Method(const QString &Name, TMethodInfo *Info)
{
    gMethods.append({Name, Info});
}

} // namespace

void RegisterUformvarsImp()
{
    // The list doubles as the registered flag: a test calling this after load finds seven entries
    // and returns, so nothing is registered twice.
    if (!gMethods.isEmpty())
        return;
    const TClass cls = TVariablist::StaticClass();
    RegisterClassesInScript({TVariable::StaticClass(), cls});
    Method("Create", RegisterNativeConstructor<TVariablist, TPersistent *>(cls));
    Method("Add", RegisterNativeMethod<&TVariablist::Add>(cls, "Add"));
    Method("FindByname", RegisterNativeMethod<&TVariablist::FindByname>(cls, "FindByname"));
    Method("SaveToIni", RegisterNativeMethod<&TVariablist::SaveToIni>(cls, "SaveToIni"));
    Method("LoadFromIni", RegisterNativeMethod<&TVariablist::LoadFromIni>(cls, "LoadFromIni"));
    Method("ShowVariableListDlg", RegisterNativeMethod<&TVariablist::ShowVariableListDlg>(cls, "ShowVariableListDlg"));
    Method("SetVariableByControl", RegisterNativeMethod<&TVariablist::SetVariableByControl>(cls, "SetVariableByControl"));
    gItems = RegisterNativeIndexedProperty<&TVariablist::Items, &TVariablist::SetItems>(cls, "Items", true);
}

void UnregisterUformvarsImp()
{
    const TClass cls = TVariablist::StaticClass();
    // Removal runs backwards, from SetVariableByControl to Create.
    for (auto it = gMethods.crbegin(); it != gMethods.crend(); ++it)
        UnregisterProc(cls, it->first, it->second);
    gMethods.clear();
    gItems = nullptr;  // the class record's properties go with the engine's finalization
    UnRegisterClassesInScript({TVariable::StaticClass(), cls});
}

namespace {

// The unit's initialization and finalization.
struct UformvarsImpUnit {
    // gUnit is defined after gMethods, so the list is built before this runs and still exists when
    // the destructor empties it.
    UformvarsImpUnit() { RegisterUformvarsImp(); }
    ~UformvarsImpUnit() { UnregisterUformvarsImp(); }
} gUnit;

} // namespace
} // namespace vel
