#pragma once
// What the event-dialog item asks of the form it loads: the scheduler's event dialog of the
// standard forms answers it, so the model needs no class of the layer above it.
#include "platform/vcl/TypInfo.h"

namespace vel {

class TProjectItem;

class IEventDialogForm {
public:
    virtual ~IEventDialogForm() = default;
    // The item that made the form.
    virtual void SetDialogItem(TProjectItem *Item) = 0;
    // Edits the event of EditInfo modally; true when the dialog closed with OK.
    virtual bool cxShowEventEditorEx(TObject *Scheduler, TObject *EditInfo, bool &AModified) = 0;
};

} // namespace vel
