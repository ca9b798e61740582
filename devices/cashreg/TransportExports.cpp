// The transport exports: thin entries into the process-wide frame protocol.
#include "devices/cashreg/CashReg.h"
#include "devices/cashreg/FrameProtocol.h"

using vel::cashreg::TFrameProtocol;

extern "C" {

// Gives C callers plain functions over the single TFrameProtocol::Instance(). Each entry passes
// its arguments on unchecked and hands back the protocol's result unchanged, so whatever state
// that object keeps is shared by every caller in the process. Rules about ports, commands and
// return codes therefore belong in TFrameProtocol, not here.
CASHREG_API int32_t CASHREG_CALL InitFPport(int32_t port, int32_t baud)
{
    return TFrameProtocol::Instance().InitPort(port, baud);
}

CASHREG_API int32_t CASHREG_CALL CloseFPport(void) { return TFrameProtocol::Instance().ClosePort(); }

CASHREG_API int32_t CASHREG_CALL GetRSId(void) { return TFrameProtocol::Instance().PortHandle(); }

CASHREG_API int32_t CASHREG_CALL SendCmdAll(TFPWindow window, TFPCallback callback, int32_t userData, int32_t cmd,
                                            const char *data)
{
    return TFrameProtocol::Instance().SendAll(window, callback, userData, cmd, data);
}

// Goes through the same SendAll as SendCmdAll, with 0 in place of the window.
CASHREG_API int32_t CASHREG_CALL SendCmdCbk(TFPCallback callback, int32_t userData, int32_t cmd, const char *data)
{
    return TFrameProtocol::Instance().SendAll(0, callback, userData, cmd, data);
}

// Uses SendMsg instead of SendAll, as there is no callback to pass.
CASHREG_API int32_t CASHREG_CALL SendCmdMsg(TFPWindow window, int32_t userData, int32_t cmd, const char *data)
{
    return TFrameProtocol::Instance().SendMsg(window, userData, cmd, data);
}

CASHREG_API int32_t CASHREG_CALL SendLast(int32_t flag) { return TFrameProtocol::Instance().SendLast(flag); }

CASHREG_API int32_t CASHREG_CALL SetMessageNum(int32_t message)
{
    return TFrameProtocol::Instance().SetMessageNum(message);
}

CASHREG_API int32_t CASHREG_CALL SetDecimals(int32_t decimals)
{
    return TFrameProtocol::Instance().SetDecimals(decimals);
}

CASHREG_API void CASHREG_CALL SetPostMessageHook(TFPPostMessage hook)
{
    TFrameProtocol::Instance().SetPostMessageHook(hook);
}

} // extern "C"
