#pragma once
// Errors of the data-access layer. EDatabaseError is a misuse of a data set (unknown field,
// wrong state); EFIBError carries what the Firebird client reported: the server's message,
// the SQLCODE and the first GDS code of the status vector.
#include "platform/rtl/SysUtils.h"
#include <ibase.h>

namespace vel {

VEL_DECLARE_EXCEPTION(EDatabaseError, Exception)

class EFIBError : public EDatabaseError {
public:
    EFIBError(QString message, int sqlCode, ISC_STATUS ibErrorCode, QString ibMessage)
        : EDatabaseError(std::move(message)), FSQLCode(sqlCode), FIBErrorCode(ibErrorCode),
          FIBMessage(std::move(ibMessage)) {}
    const char *ClassName() const override { return "EFIBError"; }

    int SQLCode() const { return FSQLCode; }
    ISC_STATUS IBErrorCode() const { return FIBErrorCode; }
    // The client's own text, without the operation that failed.
    const QString &IBMessage() const { return FIBMessage; }
    // The attachment is gone (network failure, server shut down, attachment killed).
    bool ConnectionLost() const;

private:
    int FSQLCode;
    ISC_STATUS FIBErrorCode;
    QString FIBMessage;
};

// A status vector that reports a failure.
inline bool StatusFailed(const ISC_STATUS *status) { return status[0] == 1 && status[1] != 0; }
// The text of every entry of a status vector, joined by line breaks (the client speaks UTF-8
// or the system's 8-bit text: both decode).
QString StatusMessage(const ISC_STATUS *status);
// EFIBError for a failed status vector; `what` names the operation ("Open ListDataSet").
[[noreturn]] void RaiseFIBError(const ISC_STATUS *status, const QString &what);
// True for the GDS codes that mean the attachment is lost.
bool IsConnectionLostCode(ISC_STATUS code);

} // namespace vel
