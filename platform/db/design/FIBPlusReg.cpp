// The data-access palette page and its reference editors, registered at start and taken back at
// stop.
#include "platform/db/design/FIBPlusReg.h"
#include "platform/db/DataSetsContainer.h"
#include "platform/db/FIBDataSet.h"
#include "platform/db/FIBQuery.h"
#include "platform/designer/DesignRegistry.h"

namespace vel::FIBPlusReg {

namespace {
int gStarts = 0;
const QString kPackage = QStringLiteral("FIBPlus");
} // namespace

void Start()
{
    if (gStarts++ > 0)
        return;
    TDesignPackageScope scope(kPackage);
    RegisterComponents(QStringLiteral("Доступ к данным"),
                       {TpFIBDatabase::StaticClass(), TpFIBTransaction::StaticClass(), TpFIBDataSet::StaticClass(),
                        TpFIBQuery::StaticClass(), TDataSetsContainer::StaticClass()});
    // Published as plain component references; a database takes transactions only.
    for (const char *name : {"DefaultTransaction", "DefaultUpdateTransaction"})
        RegisterPropertyEditor(nullptr, TpFIBDatabase::StaticClass(), QString::fromLatin1(name),
                               ComponentReferenceOf<TpFIBTransaction>());
    RegisterPropertyEditor(nullptr, TDataSetsContainer::StaticClass(), QStringLiteral("MasterContainer"),
                           ComponentReferenceOf<TDataSetsContainer>());
}

void Stop()
{
    if (gStarts == 0 || --gStarts > 0)
        return;
    UnregisterDesignPackage(kPackage);
}

} // namespace vel::FIBPlusReg
