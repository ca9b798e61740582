// EFIBError raised from a Firebird status vector with the server's message and codes, and the
// lost-connection test.
#include "platform/db/FIBError.h"
#include <initializer_list>

namespace vel {

// Turns a Firebird status vector into an exception. RaiseFIBError joins the server's messages,
// takes the SQLCODE and first GDS code, and throws; the same code test drives the message prefix
// and ConnectionLost.
bool IsConnectionLostCode(ISC_STATUS code)
{
    for (ISC_STATUS lost : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                            isc_att_shutdown, isc_shutdown, isc_conn_lost, isc_bad_db_handle})
        if (code == lost)
            return true;
    return false;
}

bool EFIBError::ConnectionLost() const { return IsConnectionLostCode(FIBErrorCode); }

QString StatusMessage(const ISC_STATUS *status)
{
    QString text;
    char line[1024];
    const ISC_STATUS *p = status;
    // fb_interpret moves p past the entry it has read and returns 0 when none is left.
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        // Bytes that are not valid UTF-8 decode to the replacement character, which triggers the
        // second attempt in the local 8-bit encoding.
        QString part = QString::fromUtf8(line);
        if (part.contains(QChar::ReplacementCharacter))
            part = QString::fromLocal8Bit(line);
        text += part;
    }
    return text;
}

void RaiseFIBError(const ISC_STATUS *status, const QString &what)
{
    const QString message = StatusMessage(status);
    const int sqlCode = isc_sqlcode(status);
    const ISC_STATUS gds = status[1];
    QString full = what.isEmpty() ? message : what + QStringLiteral(":\n") + message;
    if (IsConnectionLostCode(gds))
        full = QStringLiteral("Connection to the database lost. ") + full;
    throw EFIBError(full, sqlCode, gds, message);
}

} // namespace vel
