// FIBDataSet: the data set's parameters (its SQL texts are published).
#include "project/bindings/ClassLibraryImp.h"
#include "platform/db/FIBDataSet.h"

namespace vel {

namespace {
void Body(TBindingUnit &u)
{
    const TClass ds = TpFIBDataSet::StaticClass();
    u.Classes({ds});
    u.Method<&TpFIBDataSet::ParamByName>(ds, "ParamByName");
}
} // namespace

TBindingUnit &FIBDataSet_imp()
{
    static TBindingUnit unit(QStringLiteral("FIBDataSet_imp"), Body);
    return unit;
}

} // namespace vel
