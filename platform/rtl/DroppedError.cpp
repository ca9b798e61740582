// DropError: the log entry of an error dropped on purpose, with where, why and the error's text.
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

Q_LOGGING_CATEGORY(lcDroppedError, "vel.dropped", QtWarningMsg)

QString ExceptionText(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

QString ExceptionText(std::exception_ptr Error)
{
    try {
        if (Error)
            std::rethrow_exception(Error);
    } catch (const std::exception &e) {
        return ExceptionText(e);
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

void DropError(const char *Why, TDropKind Kind, const char *File, int Line, const char *Function)
{
    const bool warn = Kind == TDropKind::Noteworthy;
    if (warn ? !lcDroppedError().isWarningEnabled() : !lcDroppedError().isInfoEnabled())
        return; // the rethrow that fetches the error's text is not paid for a disabled entry
    const QString entry = QStringLiteral("%1:%2 (%3): %4: %5")
                              .arg(QString::fromUtf8(File))
                              .arg(Line)
                              .arg(QString::fromUtf8(Function), QString::fromUtf8(Why), ExceptionText());
    if (warn)
        qCWarning(lcDroppedError).noquote() << entry;
    else
        qCInfo(lcDroppedError).noquote() << entry;
}

} // namespace vel
