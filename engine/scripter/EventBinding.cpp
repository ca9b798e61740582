// Placeholder bodies until the event-link unit provides the generated handlers:
// with no handlers installed there is nothing to remove either.
#include "engine/scripter/EventBinding.h"

namespace vel {

void BindModuleToRunner(TComponent *, const QString &, TScriptRunner *, bool) {}

void UnbindModuleFromRunner(TComponent *, TScriptRunner *) {}

} // namespace vel
