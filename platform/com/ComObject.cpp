// An exception turned into an EXCEPINFO, and the dispatch error raised from one.
#include "platform/com/ComObject.h"

namespace vel {

void ExceptionToExcepInfo(const Exception &e, EXCEPINFO *info)
{
    if (!info)
        return;
    info->Clear();
    info->wCode = 9999;
    info->bstrSource = QString::fromLatin1(e.ClassName());
    info->bstrDescription = e.Message();
    info->dwHelpContext = uint32_t(e.HelpContext());
    info->scode = 0; // wCode and scode exclude each other
    // Running out of memory keeps its code, so that a script's handler can tell it.
    if (dynamic_cast<const EOutOfMemory *>(&e)) {
        info->wCode = 0;
        info->scode = E_OUTOFMEMORY;
    }
}

void RaiseDispatchError(HRESULT hr, const EXCEPINFO &info)
{
    if (hr == DISP_E_EXCEPTION) {
        if (info.pfnDeferredFillIn) {
            EXCEPINFO filled = info;
            filled.pfnDeferredFillIn(&filled);
            filled.pfnDeferredFillIn = nullptr;
            RaiseDispatchError(hr, filled);
        }
        const int code = info.scode != 0 ? info.scode : (info.wCode != 0 ? info.wCode : hr);
        const QString message = info.bstrDescription.isEmpty() ? HResultMessage(hr) : info.bstrDescription;
        EOleException e(message, code, info.bstrSource, info.bstrHelpFile);
        e.SetHelpContext(int(info.dwHelpContext));
        throw e;
    }
    OleError(hr);
}

} // namespace vel
