// The option framework's storage place and log hook.
#include "project/app/OptionSettings.h"

namespace vel {

QString OptionsFileName;
bool StoreOptionsInFile = false;
void (*WriteLogEvent)(const Variant &Value) = nullptr;

} // namespace vel
