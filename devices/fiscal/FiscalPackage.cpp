// The fiscal printer package: its start opens the command library (a missing library or
// export stops the package from loading), registers the components for streams and the
// script bindings of uDatecsFP3530_imp and uLogFile_imp, in that order; its last stop
// takes them back in the reverse order.
#include "devices/fiscal/CashRegImports.h"
#include "devices/fiscal/FiscalBindings.h"
#include "devices/fiscal/uDatecsFP3530.h"
#include "devices/fiscal/uLogFile.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/vcl/ClassRegistry.h"
#include <typeinfo>
#include "project/app/PackageEntry.h"

VEL_PACKAGE("Фискальный регистратор Datecs FP-3530")
VEL_PACKAGE_REGISTERS("uDatecsFP3530;uLogFile")

namespace {
// Starts and stops of the package in this process: the work is done at the first start
// and the last stop only.
int gStarts = 0;
const QString DesignPackage = QStringLiteral("vil_fiscalmd");
const QString FiscalPage = QStringLiteral("Fiscal");
} // namespace

void vel::uDatecsFP3530::Register()
{
    TDesignPackageScope scope(DesignPackage);
    RegisterComponents(FiscalPage, {TzDatecsFP3530::StaticClass()});
}

void vel::uLogFile::Register()
{
    TDesignPackageScope scope(DesignPackage);
    RegisterComponents(FiscalPage, {TzLogFile::StaticClass()});
}

VEL_PACKAGE_EXPORT void uDatecsFP3530_Register()
{
    vel::uDatecsFP3530::Register();
}

VEL_PACKAGE_EXPORT void uLogFile_Register()
{
    vel::uLogFile::Register();
}

void VelPackageInit()
{
    if (gStarts++ > 0)
        return;
    try {
        vel::LoadCashRegImports();
        vel::uLogFile::RegisterStreamClasses();
        vel::uDatecsFP3530::RegisterStreamClasses();
        vel::RegisterDatecsFP3530Imp();
        try {
            vel::RegisterLogFileImp();
        } catch (...) {
            vel::UnregisterDatecsFP3530Imp();
            throw;
        }
    } catch (...) {
        gStarts = 0;
        throw;
    }
}

void VelPackageFini()
{
    if (gStarts == 0 || --gStarts > 0)
        return;
    vel::UnregisterDesignPackage(DesignPackage);
    vel::UnregisterLogFileImp();
    vel::UnregisterDatecsFP3530Imp();
    vel::UnRegisterClass(vel::TzDatecsFP3530::StaticClass());
    vel::UnRegisterClass(vel::TzLogFile::StaticClass());
    // The receipt model's class records and type information go with the package.
    for (const std::type_info *type : {&typeid(vel::TItem), &typeid(vel::TArticle), &typeid(vel::TVisit)})
        vel::RegisterExternalClass(*type, nullptr);
}
