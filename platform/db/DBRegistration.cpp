// Registers the data-access and field classes with the component streams.
#include "platform/db/DBRegistration.h"
#include "platform/db/FIBDataSet.h"
#include "platform/db/FIBQuery.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

void RegisterDataAccessClasses()
{
    RegisterClasses<TpFIBDatabase, TpFIBTransaction, TpFIBQuery, TpFIBDataSet, TDataSource, TDataSetsContainer>();
    for (TClass c : FieldClasses())
        RegisterClasses({c});
}

} // namespace vel
