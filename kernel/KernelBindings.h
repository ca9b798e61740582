#pragma once
// The kernel's script bindings, one pair per unit: the number words, the beeper and the
// string utilities. Each registers at its first start and removes everything it
// registered, in reverse order, at its last stop.
namespace vel {

void RegisterNumberWordsBindings();
void UnregisterNumberWordsBindings();
void RegisterBeeperBindings();
void UnregisterBeeperBindings();
void RegisterStrutilsBindings();
void UnregisterStrutilsBindings();

// The kernel package: its classes for streams, the screen manager and the three
// bindings above. Counted: only the first start and the last stop do the work.
void InitKernelPackage();
void DoneKernelPackage();

} // namespace vel
