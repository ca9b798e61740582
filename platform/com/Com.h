#pragma once
// The COM layer in one include.
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/com/Dispatch.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComObject.h"
#include "platform/com/ClassFactory.h"
