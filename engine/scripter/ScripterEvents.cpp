// The script component's event bindings as the form designer and the stream
// see them. The generated handlers belong to the event-link unit; until it is
// linked in there are no bindings to install or remove.
#include "engine/scripter/DCScripter.h"

namespace vel {

void TDCScripter::HookEvents() {}

void TDCScripter::UnHookEvents() {}

void TDCScripter::CreateEvent(TComponent *, const QString &, const QString &) {}

void TDCScripter::RenameEvent(const QString &, const QString &) {}

void TDCScripter::EventDeleted(const QString &) {}

} // namespace vel
