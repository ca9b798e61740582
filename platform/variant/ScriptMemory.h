#pragma once
// The scripts' memory limit lives with the string lists it also bounds (platform/rtl).
#include "platform/rtl/ScriptMemory.h"
