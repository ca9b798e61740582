#pragma once
// The class library's exception hierarchy, with QString messages.
#include "platform/rtl/FormatSettings.h"
#include <QString>
#include <QByteArray>
#include <exception>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

namespace vel {

class Exception : public std::exception {
public:
    explicit Exception(QString message = {}) : FMessage(std::move(message)) {}
    ~Exception() override = default;

    const QString &Message() const { return FMessage; }
    void SetMessage(const QString &m) { FMessage = m; FUtf8.clear(); }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int h) { FHelpContext = h; }
    // Class name as the class library reports it (E.ClassName).
    virtual const char *ClassName() const { return "Exception"; }

    const char *what() const noexcept override
    {
        if (FUtf8.isEmpty())
            FUtf8 = FMessage.toUtf8();
        return FUtf8.constData();
    }

private:
    QString FMessage;
    int FHelpContext = 0;
    mutable QByteArray FUtf8;
};

#define VEL_DECLARE_EXCEPTION(Name, Base)                                   \
    class Name : public Base {                                              \
    public:                                                                 \
        using Base::Base;                                                   \
        const char *ClassName() const override { return #Name; }            \
    };

VEL_DECLARE_EXCEPTION(EAbort, Exception)
VEL_DECLARE_EXCEPTION(EConvertError, Exception)
VEL_DECLARE_EXCEPTION(EStreamError, Exception)
VEL_DECLARE_EXCEPTION(EFilerError, EStreamError)
VEL_DECLARE_EXCEPTION(EReadError, EFilerError)
VEL_DECLARE_EXCEPTION(EWriteError, EFilerError)
VEL_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
VEL_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VEL_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VEL_DECLARE_EXCEPTION(EExternal, Exception)
VEL_DECLARE_EXCEPTION(EIntError, EExternal)
VEL_DECLARE_EXCEPTION(EDivByZero, EIntError)
VEL_DECLARE_EXCEPTION(ERangeError, EIntError)
VEL_DECLARE_EXCEPTION(EIntOverflow, EIntError)
VEL_DECLARE_EXCEPTION(EMathError, EExternal)
VEL_DECLARE_EXCEPTION(EInvalidOp, EMathError)
VEL_DECLARE_EXCEPTION(EZeroDivide, EMathError)
VEL_DECLARE_EXCEPTION(EOverflow, EMathError)
VEL_DECLARE_EXCEPTION(EUnderflow, EMathError)
VEL_DECLARE_EXCEPTION(EAccessViolation, EExternal)
VEL_DECLARE_EXCEPTION(EInvalidPointer, Exception)
VEL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
VEL_DECLARE_EXCEPTION(EInvalidCast, Exception)
VEL_DECLARE_EXCEPTION(EVariantError, Exception)
VEL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
VEL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
VEL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
VEL_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError)
VEL_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError)
VEL_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
VEL_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError)
VEL_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)
VEL_DECLARE_EXCEPTION(EPropertyError, Exception)
VEL_DECLARE_EXCEPTION(EPropReadOnly, EPropertyError)
VEL_DECLARE_EXCEPTION(EPropWriteOnly, EPropertyError)
VEL_DECLARE_EXCEPTION(EListError, Exception)
VEL_DECLARE_EXCEPTION(EStringListError, Exception)
VEL_DECLARE_EXCEPTION(EComponentError, Exception)
VEL_DECLARE_EXCEPTION(EInvalidOperation, Exception)
VEL_DECLARE_EXCEPTION(EInvalidArgument, Exception)
VEL_DECLARE_EXCEPTION(EOSError, Exception)
VEL_DECLARE_EXCEPTION(EOleError, Exception)

// An I/O error with the run-time library's error code.
class EInOutError : public Exception {
public:
    EInOutError(QString message, int errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
    const char *ClassName() const override { return "EInOutError"; }
    int ErrorCode;
};

// An OLE failure carrying its HRESULT.
class EOleSysError : public EOleError {
public:
    EOleSysError(QString message, int errorCode) : EOleError(std::move(message)), ErrorCode(errorCode) {}
    const char *ClassName() const override { return "EOleSysError"; }
    int ErrorCode;
};

// A dispatch exception: source, description and the error code of the EXCEPINFO.
class EOleException : public EOleSysError {
public:
    EOleException(QString message, int errorCode, QString source = {}, QString helpFile = {})
        : EOleSysError(std::move(message), errorCode), Source(std::move(source)), HelpFile(std::move(helpFile)) {}
    const char *ClassName() const override { return "EOleException"; }
    QString Source;
    QString HelpFile;
};

// Silent exception: aborts the current operation without a message.
[[noreturn]] inline void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }

// ---- Arguments of Format ----------------------------------------------------------------
// One argument of Format, typed as the class library's open-array element.
class TVarRec {
public:
    enum Kind { vtInteger, vtInt64, vtExtended, vtCurrency, vtString, vtChar, vtPointer, vtBoolean };

    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                 !std::is_same_v<T, char16_t>)
    TVarRec(T v)
    {
        if constexpr (std::is_signed_v<T> && sizeof(T) <= 4)
            FKind = vtInteger;
        else
            FKind = vtInt64; // unsigned 64-bit values keep their bit pattern
        FInt = static_cast<qint64>(v);
    }
    TVarRec(bool v) : FKind(vtBoolean), FInt(v) {}
    TVarRec(double v) : FKind(vtExtended), FFloat(v) {}
    TVarRec(float v) : FKind(vtExtended), FFloat(v) {}
    TVarRec(const QString &v) : FKind(vtString), FString(v) {}
    TVarRec(const char *utf8) : FKind(vtString), FString(QString::fromUtf8(utf8)) {}
    TVarRec(QChar v) : FKind(vtChar), FString(v) {}
    TVarRec(char v) : FKind(vtChar), FString(QChar::fromLatin1(v)) {}
    TVarRec(const void *v) : FKind(vtPointer), FInt(static_cast<qint64>(reinterpret_cast<quintptr>(v))) {}
    // A currency value: the number times 10000, as the class library stores it.
    static TVarRec Currency(qint64 scaled)
    {
        TVarRec r(scaled);
        r.FKind = vtCurrency;
        return r;
    }

    Kind VType() const { return FKind; }
    qint64 AsInt64() const { return FInt; }
    double AsDouble() const { return FFloat; }
    const QString &AsString() const { return FString; }

private:
    Kind FKind;
    qint64 FInt = 0;
    double FFloat = 0;
    QString FString;
};

// Formats the arguments by the class library's directives: %[index:][-][width][.precision]type
// with the types d u x e f g n m p s and %% for a percent sign; '*' takes a width or
// precision from the arguments. The arguments are never read as directives.
QString Format(const QString &fmt, std::span<const TVarRec> args, const TFormatSettings &settings = TFormatSettings::Default());
QString Format(const QString &fmt, std::initializer_list<TVarRec> args, const TFormatSettings &settings = TFormatSettings::Default());

// ---- Integers ---------------------------------------------------------------------------
QString IntToStr(qint64 value);
// Decimal with optional sign, or hexadecimal after '$', 'x' or "0x"; leading blanks allowed.
// A value out of range is an error, never wrapped.
int StrToInt(const QString &s);
qint64 StrToInt64(const QString &s);
int StrToIntDef(const QString &s, int defaultValue);
qint64 StrToInt64Def(const QString &s, qint64 defaultValue);
bool TryStrToInt(const QString &s, int &value);
bool TryStrToInt64(const QString &s, qint64 &value);
// Upper-case hexadecimal with at least `digits` digits; negative 32-bit values as 8 digits.
QString IntToHex(int value, int digits);
QString IntToHex(qint64 value, int digits);

// ---- Floating point ---------------------------------------------------------------------
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The shortest of fixed and scientific notation with 15 significant digits.
QString FloatToStr(double value, const TFormatSettings &settings = TFormatSettings::Default());
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &settings = TFormatSettings::Default());
// Formats by a picture: 0 # . , E+ E- e+ e- "..." '...' with up to three sections
// (positive;negative;zero).
QString FormatFloat(const QString &pattern, double value, const TFormatSettings &settings = TFormatSettings::Default());
// Decimal text with the settings' decimal separator and an optional exponent; blanks around
// are allowed, thousand separators are not.
double StrToFloat(const QString &s, const TFormatSettings &settings = TFormatSettings::Default());
double StrToFloatDef(const QString &s, double defaultValue, const TFormatSettings &settings = TFormatSettings::Default());
bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &settings = TFormatSettings::Default());

// ---- Text -------------------------------------------------------------------------------
// Trim removes characters up to and including the blank (control characters too).
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);
// ASCII letters only, as the class library's UpperCase and LowerCase.
QString UpperCase(const QString &s);
QString LowerCase(const QString &s);
// Every letter, Cyrillic included.
QString AnsiUpperCase(const QString &s);
QString AnsiLowerCase(const QString &s);
// Ordinal comparisons; CompareText ignores the case of ASCII letters, the Ansi ones of all letters.
int CompareStr(const QString &a, const QString &b);
int CompareText(const QString &a, const QString &b);
bool SameText(const QString &a, const QString &b);
int AnsiCompareStr(const QString &a, const QString &b);
int AnsiCompareText(const QString &a, const QString &b);
bool AnsiSameText(const QString &a, const QString &b);
QString QuotedStr(const QString &s);
QString AnsiQuotedStr(const QString &s, QChar quote);
// Takes the quoted text starting at `pos` (which must hold the quote), collapsing doubled
// quotes, and moves `pos` past the closing quote; without one the rest of the text is taken.
QString AnsiExtractQuotedStr(const QString &s, qsizetype &pos, QChar quote);
// The text inside the quotes, or `s` unchanged when it is not quoted from end to end.
QString AnsiDequotedStr(const QString &s, QChar quote);

// ---- File names and files ----------------------------------------------------------------
// File names accept both '/' and '\' as folder delimiters (paths stored by Windows programs
// still arrive with backslashes); new delimiters are '/'.
inline constexpr QChar PathDelim = QLatin1Char('/');
bool IsPathDelimiter(const QString &s, qsizetype index);
QString ExtractFileName(const QString &fileName);
QString ExtractFilePath(const QString &fileName);
QString ExtractFileDir(const QString &fileName);
QString ExtractFileExt(const QString &fileName);
QString ChangeFileExt(const QString &fileName, const QString &extension);
QString IncludeTrailingPathDelimiter(const QString &s);
QString ExcludeTrailingPathDelimiter(const QString &s);
bool FileExists(const QString &fileName);
bool DirectoryExists(const QString &dir);
// Creates the folder and every missing parent; false when that fails.
bool ForceDirectories(const QString &dir);

} // namespace vel
