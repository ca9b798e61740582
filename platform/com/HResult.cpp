// The message of an HRESULT, and OleCheck / OleError that raise it.
#include "platform/com/HResult.h"
#include "platform/rtl/ScriptMemory.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

// Gives result codes their message text and turns failures into EOleSysError. OleCheck lets
// success codes through and passes failures to OleError, which throws the text from HResultMessage
// together with the code. The lookup ends in a default branch, so a code without an entry still
// gets a text.
QString HResultMessage(HRESULT hr)
{
    switch (hr) {
    case S_OK: return QStringLiteral("The operation completed successfully.");
    // S_FALSE is a success code, so OleCheck never raises this text; it appears only when the
    // message is asked for directly.
    case S_FALSE: return QStringLiteral("Incorrect function.");
    case E_NOTIMPL: return QStringLiteral("Not implemented");
    case E_NOINTERFACE: return QStringLiteral("No such interface supported");
    case E_POINTER: return QStringLiteral("Invalid pointer");
    case E_ABORT: return QStringLiteral("Operation aborted");
    case E_FAIL: return QStringLiteral("Unspecified error");
    case E_UNEXPECTED: return QStringLiteral("Catastrophic failure");
    case E_ACCESSDENIED: return QStringLiteral("Access is denied.");
    case E_HANDLE: return QStringLiteral("The handle is invalid.");
    // Uses the shared constant rather than a literal, so the wording is kept in one place.
    case E_OUTOFMEMORY: return SOutOfMemory;
    case E_INVALIDARG: return QStringLiteral("The parameter is incorrect.");
    case DISP_E_UNKNOWNINTERFACE: return QStringLiteral("Unknown interface.");
    case DISP_E_MEMBERNOTFOUND: return QStringLiteral("Member not found.");
    case DISP_E_PARAMNOTFOUND: return QStringLiteral("Parameter not found.");
    case DISP_E_TYPEMISMATCH: return QStringLiteral("Type mismatch.");
    case DISP_E_UNKNOWNNAME: return QStringLiteral("Unknown name.");
    case DISP_E_NONAMEDARGS: return QStringLiteral("No named arguments.");
    case DISP_E_BADVARTYPE: return QStringLiteral("Bad variable type.");
    case DISP_E_EXCEPTION: return QStringLiteral("Exception occurred.");
    case DISP_E_OVERFLOW: return QStringLiteral("Out of present range.");
    case DISP_E_BADINDEX: return QStringLiteral("Invalid index.");
    case DISP_E_UNKNOWNLCID: return QStringLiteral("Unknown language.");
    case DISP_E_ARRAYISLOCKED: return QStringLiteral("Memory is locked.");
    case DISP_E_BADPARAMCOUNT: return QStringLiteral("Invalid number of parameters.");
    case DISP_E_PARAMNOTOPTIONAL: return QStringLiteral("Parameter not optional.");
    case DISP_E_BADCALLEE: return QStringLiteral("Invalid callee.");
    case DISP_E_NOTACOLLECTION: return QStringLiteral("Does not support a collection.");
    case DISP_E_DIVBYZERO: return QStringLiteral("Division by zero.");
    case CLASS_E_NOAGGREGATION: return QStringLiteral("Class does not support aggregation (or class object is remote)");
    case CLASS_E_CLASSNOTAVAILABLE: return QStringLiteral("ClassFactory cannot supply requested class");
    case REGDB_E_CLASSNOTREG: return QStringLiteral("Class not registered");
    case CO_E_CLASSSTRING: return QStringLiteral("Invalid class string");
    default:
        // The cast to unsigned matters because failure codes are negative and would print with a
        // minus sign. 0x8004ABCD gives "OLE error 8004ABCD", and a small code such as 5 is padded
        // to 00000005. Only the digits are upper-cased, since the prefix is joined on separately.
        return QStringLiteral("OLE error ") + QString::number(uint32_t(hr), 16).toUpper().rightJustified(8, QLatin1Char('0'));
    }
}

// Throws for whatever code it is given, without testing for failure, so callers must decide first.
// RaiseDispatchError ends here too for codes other than DISP_E_EXCEPTION.
void OleError(HRESULT hr)
{
    throw EOleSysError(HResultMessage(hr), hr);
}

HRESULT OleCheck(HRESULT hr)
{
    if (Failed(hr))
        OleError(hr);
    // Returning the code lets a caller still tell S_OK from other success codes such as S_FALSE.
    return hr;
}

} // namespace vel
