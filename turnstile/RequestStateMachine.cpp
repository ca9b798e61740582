// The request state machine of the turnstile driver: one pass over the pending requests.
#include "turnstile/TurnstileDriver.h"
#include "turnstile/link/ControllerLine.h"
#include <QScopeGuard>

namespace vel {

namespace {

// Moves each pending request one step per timer pass, from NEW through decision, opening and
// passage until it is freed. p_hw_CallStackArray repeats unacknowledged commands and calls
// StepRequest, which acts on the status text, asks p_hw_SQLCheck and returns true when the request
// may go. Controller lines change the same Status field between passes, so a step starts from
// whatever was last written there.
const QString sNEW = QStringLiteral("NEW");
const QString sOPEN = QStringLiteral("OPEN");
const QString sCLOSE = QStringLiteral("CLOSE");
const QString sNOANSWER = QStringLiteral("NOANSWER");
const QString sTIMEOUT = QStringLiteral("TIMEOUT");
const QString sPROGRESSSTART = QStringLiteral("PROGRESSSTART");
const QString sPROGRESS = QStringLiteral("PROGRESS");
const QString sFINISH = QStringLiteral("FINISH");
const QString sCRCERROR = QStringLiteral("CRC-ERROR");

bool HasAction(const QString &status)
{
    for (const QString *s : {&sNEW, &sOPEN, &sNOANSWER, &sCRCERROR, &sTIMEOUT, &sCLOSE, &sPROGRESSSTART, &sPROGRESS, &sFINISH})
        if (status == *s)
            return true;
    return false;
}

constexpr qint64 MsecsPerDay = 24 * 60 * 60 * 1000;

} // namespace

bool TTurnStylerDeviceD24::p_hw_checktimeout(int i, int seconds) const
{
    // Ages are kept as times of day; a request seen across midnight is as old as it is.
    qint64 ms = qint64(FClock.TimeOfDay().msecsSinceStartOfDay()) - StackArray[size_t(i)]->Starttime.msecsSinceStartOfDay();
    // With a start at 23:59:59 and a present time of 00:00:02 the difference is -86397000 ms;
    // adding a day gives 3000 ms, an age of 3 seconds.
    if (ms < 0)
        ms += MsecsPerDay;
    // Whole seconds must exceed the limit, so a limit of 2 is first passed at 3000 ms.
    return ms / 1000 > seconds;
}

void TTurnStylerDeviceD24::p_hw_CallStackArray()
{
    // A handler called during a step may run the event loop; a pass started from there must not
    // step the same requests again.
    if (IDBusy) {
        if (StackArray.empty() && StackTime)
            StackTime->SetEnabled(false);
        return;
    }
    if (StackArray.empty()) {
        IDBusy = false;
        if (StackTime)
            StackTime->SetEnabled(false);
        return;
    }
    // Whatever a step raises, the next tick must find the driver free again.
    const auto idle = qScopeGuard([this] { IDBusy = false; });
    const int count = RequestCount();
    // Requests appended during the pass wait for the next one, and the second test covers a stack
    // that has shrunk meanwhile.
    for (int i = 0; i < count && i < RequestCount(); ++i) {
        RepeatCommand(i);
        IDBusy = true;
        if (StepRequest(i)) {
            FreeRequest(i);
            // Removal shifts the later indices, so the pass ends here; the remaining requests, or
            // switching off the timer for an empty stack, are left to the next tick.
            return;
        }
    }
    IDBusy = false;
    if (StackArray.empty() && StackTime)
        StackTime->SetEnabled(false);
}

void TTurnStylerDeviceD24::RepeatCommand(int i)
{
    TRFidInfo &r = Request(i);
    // Starttime is not renewed by a resend, so from an age of 2 seconds the command goes out on
    // every pass until the ET echo clears Command and sets Finish.
    if (!CheckET || r.Finish || r.Command.isEmpty() || !p_hw_checktimeout(i, 1) || !FConnector)
        return;
    try {
        FConnector->SendCommand(r.Command);
    } catch (const Exception &e) {
        Error((r.Command.startsWith(QLatin1String("PH")) ? QStringLiteral("[044] ") : QStringLiteral("[045] ")) + e.Message());
    }
}

bool TTurnStylerDeviceD24::StepRequest(int i)
{
    TRFidInfo &r = Request(i);
    const QString status = r.Status;
    // p_hw_manual can store any text as status; one outside this set leaves the request in the
    // stack, neither reported nor stepped.
    if (!HasAction(status))
        return false;
    ShowinternalStatus(QStringLiteral("STACK"), r.IP, r.Device, r.DeviceType, r.CardNumber, status, status);
    if (status == sNEW) {
        const int v = p_hw_SQLCheck(i, 0);
        if (v == -1) {
            r.Status = sNOANSWER;
        } else if (v == 0) {
            p_hw_SendComCommand(i, 0);
            r.Status = sCLOSE;
        } else if (v == 1) {
            if (r.CardNumber != ButtonCard)
                p_hw_SendComCommand(i, 1);
            // For a placeholder card p_hw_SQLCheck has already set OPEN. An answer other than -1,
            // 0 or 1 leaves a normal card at NEW, so it is asked again on the next pass.
            if (!IsPlaceholderCard(r.CardNumber))
                r.Status = sOPEN;
        }
        return false;
    }
    if (status == sOPEN) {
        StepOpen(r, i);
        return false;
    }
    // Any answer but 0 frees the request here, while CRC-ERROR and TIMEOUT insist on 1 and
    // otherwise ask again on the next pass.
    if (status == sNOANSWER)
        return p_hw_SQLCheck(i, 3) != 0;
    if (status == sCRCERROR)
        return p_hw_SQLCheck(i, 3) == 1;
    if (status == sTIMEOUT)
        return p_hw_SQLCheck(i, 1) == 1;
    if (status == sCLOSE)
        return true;
    const bool overdue = r.DeviceType == u"T" && p_hw_checktimeout(i, TimeOut + 10);
    if (status == sPROGRESSSTART) {
        if (overdue)
            r.Status = sTIMEOUT;
        p_hw_SQLCheck(i, 5);
        r.Status = sPROGRESS;
        return false;
    }
    if (status == sPROGRESS) {
        if (overdue)
            r.Status = sTIMEOUT;
        return false;
    }
    // FINISH
    if (p_hw_SQLCheck(i, 2) == 1)
        return true;
    // A passage the handler did not confirm with 1 is closed through the NOANSWER step on the next
    // pass.
    r.Status = sNOANSWER;
    return false;
}

void TTurnStylerDeviceD24::StepOpen(TRFidInfo &r, int i)
{
    const bool infoOrGate = r.DeviceType == u"I" || r.DeviceType == u"G";
    if (CheckET && infoOrGate && (r.Finish || p_hw_checktimeout(i, 2)))
        r.Status = sNOANSWER;
    if (!CheckET && infoOrGate)
        r.Status = sNOANSWER;
    if (r.DeviceType == u"T" && p_hw_checktimeout(i, TimeOut + 2))
        r.Status = sTIMEOUT;
    if (r.DeviceType == u"D" && p_hw_checktimeout(i, 3))
        r.Status = sTIMEOUT;
    // Comes last so that FINISH overrides any timeout or NOANSWER set above for a placeholder
    // card.
    if (IsPlaceholderCard(r.CardNumber))
        r.Status = sFINISH;
}

void TTurnStylerDeviceD24::FreeRequest(int i)
{
    StackArray.erase(StackArray.begin() + i);
}

} // namespace vel
