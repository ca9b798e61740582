#pragma once
// The error handler every runner reports to and the script component's events
// of that shape. Handled true on return means: continue the script.
#include "platform/com/Dispatch.h"
#include "platform/vcl/Events.h"

namespace vel {

// EXCEPINFO as an event parameter: a record for the script binding.
const TTypeInfo *VelTypeInfo(EXCEPINFO *);

VEL_EVENT(TScriptErrorHandler,
          void(TObject *Sender, const EXCEPINFO &ExcepInfo, qint32 CharNo, qint32 LineNo, bool &Handled))

// Raises the handler when one is assigned; returns false when none is.
inline bool CallScriptErrorHandler(const TMethod &Handler, TObject *Sender, const EXCEPINFO &Info, int CharNo,
                                   int LineNo, bool &Handled)
{
    if (!Handler)
        return false;
    TScriptErrorHandler::Call(Handler, Sender, Info, qint32(CharNo), qint32(LineNo), Handled);
    return true;
}

} // namespace vel
