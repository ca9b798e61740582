#include "loaders/service/ServiceRuntime.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

TServiceProjectLoader RuntimeProjectLoader()
{
    // The project runtime's LoadProject comes with the root items; until then no package opens.
    return [](const QString &Path) -> IServiceProject * {
        throw Exception(QStringLiteral("Cannot open %1: the project runtime is not built into this loader").arg(Path));
    };
}

} // namespace vel
