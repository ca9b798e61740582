#include "platform/vcl/Boundary.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

QString ExceptionText(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

bool CallGuarded(const std::function<void()> &work, const std::function<void(const QString &)> &onError,
                 const QString &code)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        if (onError)
            onError(code + ExceptionText(e));
    }
    return false;
}

} // namespace vel
