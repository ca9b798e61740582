#pragma once
// The component classes of the standard form item classes: the standard forms (stdforms/),
// the scheduler's event dialog among them.
#include "project/forms/KRFrm.h"
#include "stdforms/StdForms.h"

namespace vel {

void RegisterStdFormStubClasses();

} // namespace vel
