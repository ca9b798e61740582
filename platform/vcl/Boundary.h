#pragma once
// Where a component hands control to code outside it (an event handler, a port event, a
// timer tick): what that code raises must not leave the component, it is reported.
#include "platform/rtl/DroppedError.h"
#include <QString>
#include <functional>

namespace vel {

// Runs work; an exception it raises (the system's or any other std::exception) goes to
// onError as code + message, code being a bracketed prefix such as "[07] " or empty.
// Returns false when work raised.
bool CallGuarded(const std::function<void()> &work, const std::function<void(const QString &)> &onError,
                 const QString &code = {});

} // namespace vel
