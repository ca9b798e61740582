#pragma once
// The runtime's registrations, made explicitly by the programs before any project opens:
// the Pascal runner and its built-ins, the project item classes, the forms' classes and the
// run-time shell's unit. Calls pair up: only the first Init registers and only the
// matching last Done withdraws.
namespace vel {

void InitVelStd();
void DoneVelStd();

// A registration that a layer above adds to the start (the standard forms' dialog bindings,
// as their package loads): Init runs with the runtime's script bindings, Done before they
// are withdrawn, in the reverse order of adding.
void AddVelStdRegistration(void (*Init)(), void (*Done)());

} // namespace vel
