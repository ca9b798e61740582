// The texts of the storage status codes, and StgCheck / StgError that raise them.
#include "platform/storage/StgErrors.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

QString StgErrorMessage(HRESULT hr)
{
    switch (hr) {
    case STG_E_INVALIDFUNCTION: return QStringLiteral("The storage function is not valid.");
    case STG_E_FILENOTFOUND: return QStringLiteral("The file or element could not be found.");
    case STG_E_PATHNOTFOUND: return QStringLiteral("The path could not be found.");
    case STG_E_TOOMANYOPENFILES: return QStringLiteral("There are too many open files.");
    case STG_E_ACCESSDENIED: return QStringLiteral("Access denied.");
    case STG_E_INVALIDHANDLE: return QStringLiteral("The storage handle is not valid.");
    case STG_E_INSUFFICIENTMEMORY: return QStringLiteral("There is not enough memory for the operation.");
    case STG_E_INVALIDPOINTER: return QStringLiteral("Invalid pointer error.");
    case STG_E_NOMOREFILES: return QStringLiteral("There are no more entries to return.");
    case STG_E_DISKISWRITEPROTECTED: return QStringLiteral("The disk is write-protected.");
    case STG_E_SEEKERROR: return QStringLiteral("An error occurred during a seek operation.");
    case STG_E_WRITEFAULT: return QStringLiteral("A disk error occurred during a write operation.");
    case STG_E_READFAULT: return QStringLiteral("A disk error occurred during a read operation.");
    case STG_E_SHAREVIOLATION: return QStringLiteral("The file is open in another program or another part of this one.");
    case STG_E_LOCKVIOLATION: return QStringLiteral("The file is locked by another program.");
    case STG_E_FILEALREADYEXISTS: return QStringLiteral("The file or element already exists.");
    case STG_E_INVALIDPARAMETER: return QStringLiteral("Invalid parameter error.");
    case STG_E_MEDIUMFULL: return QStringLiteral("There is not enough free space on the disk, or the stream is too large.");
    case STG_E_INVALIDHEADER: return QStringLiteral("The file is not a compound file.");
    case STG_E_INVALIDNAME: return QStringLiteral("The element name is not valid: it must have 1 to 31 characters and none of / \\ : !");
    case STG_E_UNKNOWN: return QStringLiteral("An unexpected storage error occurred.");
    case STG_E_UNIMPLEMENTEDFUNCTION: return QStringLiteral("That storage function is not implemented.");
    case STG_E_INVALIDFLAG: return QStringLiteral("Invalid flag error.");
    case STG_E_INUSE: return QStringLiteral("The storage object is busy.");
    case STG_E_REVERTED: return QStringLiteral("The element was destroyed or reverted and can no longer be used.");
    case STG_E_CANTSAVE: return QStringLiteral("The compound file could not be saved.");
    case STG_E_DOCFILECORRUPT: return QStringLiteral("The compound file is damaged.");
    default: return HResultMessage(hr);
    }
}

HRESULT StgCheck(HRESULT hr, const QString &what)
{
    if (Failed(hr))
        StgError(hr, what);
    return hr;
}

void StgError(HRESULT hr, const QString &what)
{
    QString text = StgErrorMessage(hr);
    if (!what.isEmpty())
        text = QStringLiteral("%1 (%2)").arg(text, what);
    throw EOleSysError(text, hr);
}

} // namespace vel
