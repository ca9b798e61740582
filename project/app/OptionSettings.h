#pragma once
// Process-wide settings of the option framework that keeps the development environment's
// option sets: where they are stored and where the framework writes its log.
#include "platform/variant/Variant.h"
#include <QString>

namespace vel {

extern QString OptionsFileName;        // the file that holds every option set
extern bool StoreOptionsInFile;        // option sets go to that file, not the settings store
extern void (*WriteLogEvent)(const Variant &Value);  // the framework's log hook

} // namespace vel
