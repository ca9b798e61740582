#pragma once
// Script bindings of the login, new-password and report dialogs: one binding unit per
// dialog unit, registered when the standard package loads and withdrawn when it unloads.
namespace vel {

void RegisterDialogBindings();
void UnregisterDialogBindings();

} // namespace vel
