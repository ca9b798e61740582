#pragma once
// VBScript's error numbers and texts, and the exception that carries one
// through the engine (compile errors and run-time errors alike).
#include <QString>
#include <cstdint>

namespace vel::vbs {

enum TVbsError : int32_t {
    vbeInvalidCall = 5,
    vbeOverflow = 6,
    vbeOutOfMemory = 7,
    vbeSubscript = 9,
    vbeArrayFixed = 10,
    vbeDivByZero = 11,
    vbeTypeMismatch = 13,
    vbeOutOfStack = 28,
    vbeUndefinedProc = 35,
    vbeInternal = 51,
    vbeObjectNotSet = 91,
    vbeForNotInit = 92,
    vbeInvalidNull = 94,
    vbeBadFileName = 52,
    vbeFileNotFound = 53,
    vbeBadFileMode = 54,
    vbeFileExists = 58,
    vbePastEnd = 62,
    vbePermissionDenied = 70,
    vbeDeviceUnavailable = 68,
    vbeRenameDrive = 74,
    vbePathAccess = 75,
    vbePathNotFound = 76,
    vbeObjectRequired = 424,
    vbeCannotCreate = 429,
    vbeNoMember = 438,
    vbeNoAction = 445,
    vbeArgNotOptional = 449,
    vbeWrongArgs = 450,
    vbeNotCollection = 451,
    vbeKeyExists = 457,
    vbeRegExpSyntax = 5017,
    vbeElementNotFound = 32811,
    vbeUndefinedVar = 500,
    vbeIllegalAssign = 501,
    vbeClassNotDefined = 506,
    vbeException = 507,
    // compilation
    vbeSyntax = 1002,
    vbeExpColon = 1003,
    vbeExpLParen = 1005,
    vbeExpRParen = 1006,
    vbeExpIdent = 1010,
    vbeExpEqual = 1011,
    vbeExpIf = 1012,
    vbeExpTo = 1013,
    vbeExpEnd = 1014,
    vbeExpFunction = 1015,
    vbeExpSub = 1016,
    vbeExpThen = 1017,
    vbeExpWend = 1018,
    vbeExpLoop = 1019,
    vbeExpNext = 1020,
    vbeExpCase = 1021,
    vbeExpSelect = 1022,
    vbeExpExpression = 1023,
    vbeExpStatement = 1024,
    vbeExpEndOfStatement = 1025,
    vbeExpInteger = 1026,
    vbeExpWhileUntil = 1027,
    vbeExpWith = 1029,
    vbeInvalidNumber = 1031,
    vbeInvalidChar = 1032,
    vbeUnterminatedString = 1033,
    vbeInvalidMe = 1037,
    vbeLoopWithoutDo = 1038,
    vbeInvalidExit = 1039,
    vbeInvalidForVar = 1040,
    vbeNameRedefined = 1041,
    vbeParensOnSub = 1044,
    vbeExpLiteral = 1045,
    vbeExpIn = 1046,
    vbeExpClass = 1047,
    vbeExpProperty = 1050,
    vbeMultipleDefault = 1052,
    vbeClassEventArgs = 1053,
    vbeUnexpectedNext = 1055,
    // not an error number of the language: a stopped script (never caught by On Error)
    vbeInterrupted = 0x7FFF0001,
};

// The texts come in the language of the system's messages, as the engine of a Windows system
// gives them: Russian where the locale of messages is Russian, English elsewhere.
bool VbsRussianTexts();
// The text of a number; "Unknown runtime error" for one the language does not name.
QString VbsErrorText(int32_t number);
// Err.Source of the engine's own errors.
QString VbsRuntimeErrorSource();
QString VbsCompileErrorSource();
bool IsCompileError(int32_t number);

// The HRESULT an error number stands for outside the engine (0x800A0000 | number).
inline int32_t VbsErrorHResult(int32_t number) { return number > 0 && number < 0x10000 ? int32_t(0x800A0000u | uint32_t(number)) : number; }
// Err.Number of an HRESULT: the plain number for the language's own facility, and "Out of
// memory" for E_OUTOFMEMORY, as an object reports running out.
inline int32_t VbsNumberOfHResult(int32_t hr)
{
    if (hr == int32_t(0x8007000E)) // E_OUTOFMEMORY
        return vbeOutOfMemory;
    return (uint32_t(hr) & 0xFFFF0000u) == 0x800A0000u ? int32_t(hr & 0xFFFF) : hr;
}
// The same, with the system's other failures the language has a number of its own for (an
// invalid argument 5).
int32_t VbsNumberOfFailure(int32_t hr);

// Line and column are zero-based; -1 while not known (filled in where the error surfaces).
class EVbsError {
public:
    EVbsError(int32_t number, QString description = {}, QString source = {})
        : Number(number), Description(description.isEmpty() ? VbsErrorText(number) : std::move(description)),
          Source(source.isEmpty() ? (IsCompileError(number) ? VbsCompileErrorSource() : VbsRuntimeErrorSource())
                                  : std::move(source))
    {}
    int32_t Number;
    QString Description;
    QString Source;
    QString HelpFile;
    int32_t HelpContext = 0;
    // What the error is about (a member, a variable, a class): shown to a person with the
    // description, not part of Err.Description.
    QString Name;
    QString Message() const
    {
        return Name.isEmpty() ? Description : Description + QStringLiteral(": '") + Name + u'\'';
    }
    int Line = -1;
    int Column = -1;
    int64_t Context = -1;  // the source context of the script text, when known
    bool DebuggerSeen = false;  // an attached debugger has stopped at it already
};

[[noreturn]] inline void VbsRaise(int32_t number) { throw EVbsError(number); }

} // namespace vel::vbs
