#pragma once
// The kernel's script bindings, one pair per unit: the number words, the beeper and the
// string utilities. Each registers at its first start and removes everything it
// registered, in reverse order, at its last stop.
#include <QString>
#include <functional>

namespace vel {

// Runs Body once under the design package Package (Done keeps the state).
void RegisterDesignPackageOnce(const QString &Package, bool &Done, const std::function<void()> &Body);
void UnregisterDesignPackageOnce(const QString &Package, bool &Done);

void RegisterNumberWordsBindings();
void UnregisterNumberWordsBindings();
void RegisterBeeperBindings();
void UnregisterBeeperBindings();
void RegisterStrutilsBindings();
void UnregisterStrutilsBindings();
void RegisterFIBActionsBindings();
void UnregisterFIBActionsBindings();

// Palette registrations of the design tool: the page "Beep" with TbtBeeper, and the
// action category "Common Edit Actions". Each runs once until its Unregister.
namespace Btbeeper {
void Register();
void Unregister();
} // namespace Btbeeper
namespace Commonactions {
void Register();
void Unregister();
} // namespace Commonactions

// The palette registration of the package: the standard components (Vclstdreg), the
// data controls (Vcldbreg) and the registration list that runs the rest (Dcreg). Each
// module's start and stop are counted; its instant routine tolerates a second run.
namespace Vclstdreg {
void Start();
void Stop();
void InstantRegister();
} // namespace Vclstdreg
namespace Vcldbreg {
void Start();
void Stop();
void InstantRegister();
} // namespace Vcldbreg
namespace Dcreg {
void Start();
void Stop();
} // namespace Dcreg
namespace Fibactions {
// Used when an outside design tool loads the package: the category "FIBDataset".
void Register();
} // namespace Fibactions

// The kernel package: its classes for streams, the screen manager and the three
// bindings above. Counted: only the first start and the last stop do the work.
void InitKernelPackage();
void DoneKernelPackage();

} // namespace vel
