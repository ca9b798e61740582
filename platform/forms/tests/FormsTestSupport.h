#pragma once
// Helpers shared by the forms tests: comparing two component trees property by property.
#include "platform/vcl/Component.h"
#include "platform/vcl/TypInfo.h"
#include <QStringList>

namespace vel::formstest {

// Every difference between two objects' published properties, their sub-objects
// and their streamed children, as "path: a != b" lines.
QStringList CompareComponents(TComponent *A, TComponent *B);

} // namespace vel::formstest
