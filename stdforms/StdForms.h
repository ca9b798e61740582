#pragma once
// The standard application forms that projects add as items and design on top of.
#include "stdforms/UcxSchedulerEventEditorForm.h"
#include "stdforms/UfrmGuide.h"
#include "stdforms/UfrmGuideExt.h"
#include "stdforms/UfrmInvoice.h"
#include "stdforms/UfrmTreeGuidsim.h"
#include "stdforms/Ufrmtreeguide.h"
#include "stdforms/ufrmPeriodList.h"

namespace vel {

// Registers the form classes and every class their layouts name (once per process).
void RegisterStdFormClasses();

} // namespace vel
