// Script bindings of the bank card terminal: methods, events, class.
#include "devices/drivers/package/DeviceBindings.h"
#include "devices/drivers/BankPos.h"
#include "engine/registry/BindingUnit.h"
#include "platform/rtl/StringList.h"

namespace vel::devices {
namespace {

TBindingUnit &Unit()
{
    // The function-local static is built at the first call, so registering and unregistering work
    // on the same unit object.
    static TBindingUnit u(QStringLiteral("Ubankpos_imp"));
    return u;
}

} // namespace

void RegisterUbankposImp()
{
    Unit().Initialize([](TBindingUnit &u) {
        using D = TBankPos;
        const TClass cls = D::StaticClass();
        u.Method<&D::IsConnected>(cls, QStringLiteral("IsConnected"));
        u.Method<&D::SetConnection>(cls, QStringLiteral("SetConnection"));
        // GetPosList fills a QStringList, which is not what the script passes. ListMethod takes
        // the script's TStrings, collects the names into a list of its own and then replaces the
        // lines. The device pointer goes unused there.
        u.MethodFn<&ListMethod<D, &D::GetPosList>>(cls, QStringLiteral("GetPosList"));
        u.Method<&D::SetUpComport>(cls, QStringLiteral("SetUpComport"));
        u.ComponentConstructor(cls);

        u.Event<TLogEvent>();
        u.Event<TRequestAmount>();
        u.Event<TRequestOperation>();

        u.Classes({cls});
    });
}

void UnregisterUbankposImp()
{
    Unit().Finalize();
}

} // namespace vel::devices
