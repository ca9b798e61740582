#pragma once
// The runtime package's extension bindings: registers nothing (kept so packages
// that name the unit still find it).
namespace vel {

void RegisterVilExtImp();

} // namespace vel
