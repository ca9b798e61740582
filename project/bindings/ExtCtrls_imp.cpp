// ExtCtrls: the timer (its Enabled, Interval and OnTimer are published).
#include "project/bindings/ClassLibraryImp.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Timer.h"

namespace vel {

namespace {
void Body(TBindingUnit &u)
{
    u.Classes({TTimer::StaticClass(), TPanel::StaticClass()});
}
} // namespace

TBindingUnit &ExtCtrls_imp()
{
    static TBindingUnit unit(QStringLiteral("ExtCtrls_imp"), Body);
    return unit;
}

} // namespace vel
