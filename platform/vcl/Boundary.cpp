// CallGuarded: work run so that what it raises is reported, not thrown out of the component.
#include "platform/vcl/Boundary.h"

namespace vel {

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
