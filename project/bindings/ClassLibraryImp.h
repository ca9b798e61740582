#pragma once
// The class library as scripts see it: one binding unit per class-library unit
// (the methods and public properties of its classes, its routines and
// constants), in the one binding shape (engine/registry/BindingUnit.h).
// Published properties and events need no binding: the object wrapper serves them.
#include "engine/registry/BindingUnit.h"
#include "platform/rtl/SysUtils.h"
#include <vector>

namespace vel {

TBindingUnit &Classes_imp();      // TComponent, TStrings, TStringList, TCollection
TBindingUnit &Graphics_imp();     // font styles
TBindingUnit &Controls_imp();     // TControl, TWinControl; modal results, cursors
TBindingUnit &Forms_imp();        // TCustomForm, TForm, TApplication, TScreen
TBindingUnit &Menus_imp();        // TMenuItem
TBindingUnit &ActnList_imp();     // TBasicAction and the action classes
TBindingUnit &ExtCtrls_imp();     // TTimer
TBindingUnit &Dialogs_imp();      // ShowMessage, MessageDlg, InputBox, InputQuery
TBindingUnit &SysUtils_imp();     // the run-time routines
TBindingUnit &DB_imp();           // TDataSet, TField
TBindingUnit &FIBDatabase_imp();  // TpFIBDatabase, TpFIBTransaction
TBindingUnit &FIBQuery_imp();     // TpFIBQuery
TBindingUnit &FIBDataSet_imp();   // TpFIBDataSet

// Every unit above in order, and their finalization in reverse order.
void RegisterClassLibraryBindings();
void UnregisterClassLibraryBindings();

// Objects a script made with a constructor of these bindings and may free itself
// (Free of anything else that is not a component is refused: its owner frees it).
void NoteScriptMadeObject(TObject *Obj);
bool FreeScriptMadeObject(TObject *Obj);
// "C.Create" of an object a script makes and frees.
template <class C> TObject *NewScriptObject()
{
    auto *obj = new C;
    NoteScriptMadeObject(obj);
    return obj;
}

// "E.Create(Msg)" of an exception class (engine/registry/ScriptExceptions.h) a script makes and frees.
template <class E> TObject *NewScriptExceptionObject(const QString &Message)
{
    auto *e = new E;
    e->SetMessage(Message);
    NoteScriptMadeObject(e);
    return e;
}

// The arguments of Format as a script gives them: an array ([A, B]) or one value.
std::vector<TVarRec> VarRecsOf(const Variant &Args);

} // namespace vel
