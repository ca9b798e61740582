#pragma once
// The script bindings of the fiscal printer package, one pair per unit: each registers at
// the package's start and removes what it registered, newest first, at its stop.
namespace vel {

void RegisterDatecsFP3530Imp();
void UnregisterDatecsFP3530Imp();
void RegisterLogFileImp();
void UnregisterLogFileImp();

} // namespace vel
