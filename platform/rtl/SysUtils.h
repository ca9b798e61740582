#pragma once
// The class library's exception hierarchy, with QString messages.
#include <QString>
#include <QByteArray>
#include <exception>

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

} // namespace vel
