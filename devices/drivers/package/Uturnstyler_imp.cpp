// Script bindings of the turnstile panel: the methods of the panel, its rows and their
// list, the button event, the three classes and the list's default property Items.
#include "devices/drivers/package/DeviceBindings.h"
#include "turnstile/panel/TurnstilePanel.h"
#include "engine/registry/BindingUnit.h"

namespace vel::devices {
namespace {

TBindingUnit &Unit()
{
    // One unit holds the bindings of all three classes, so they are added and removed together.
    static TBindingUnit u(QStringLiteral("Uturnstyler_imp"));
    return u;
}

} // namespace

void RegisterUturnstylerImp()
{
    Unit().Initialize([](TBindingUnit &u) {
        const TClass panel = TTurnStyler::StaticClass();
        const TClass item = TTurnStylerItem::StaticClass();
        const TClass list = TTurnStylerList::StaticClass();
        u.Method<&TTurnStyler::load>(panel, QStringLiteral("load"));
        u.Method<&TTurnStyler::save>(panel, QStringLiteral("save"));
        u.Method<&TTurnStyler::SetUpItems>(panel, QStringLiteral("SetUpItems"));
        u.Method<&TTurnStyler::ClearItems>(panel, QStringLiteral("ClearItems"));
        u.Method<&TTurnStyler::FindItemByGate>(panel, QStringLiteral("FindItemByGate"));
        u.Method<&TTurnStyler::FindItemByGateEntry>(panel, QStringLiteral("FindItemByGateEntry"));
        u.Method<&TTurnStyler::Setitemstate>(panel, QStringLiteral("Setitemstate"));
        // The click handlers of the panel and its rows are bound like ordinary methods, which lets
        // a script call them directly.
        u.Method<&TTurnStyler::CTurnStylerBtnClick>(panel, QStringLiteral("CTurnStylerBtnClick"));
        u.ComponentConstructor(panel);
        u.Method<&TTurnStylerItem::GateABtnclick>(item, QStringLiteral("GateABtnclick"));
        u.Method<&TTurnStylerItem::GateBBtnclick>(item, QStringLiteral("GateBBtnclick"));
        u.Method<&TTurnStylerItem::imgBtnclick>(item, QStringLiteral("imgBtnclick"));
        // The list is no component: its constructor takes the TTurnStyler it works for, so the
        // argument type is spelled out here. The row class gets no constructor in this unit.
        u.Constructor<TTurnStylerList, TTurnStyler *>(list);
        u.Method<&TTurnStylerList::Add>(list, QStringLiteral("Add"));

        u.Event<TTurnStylerBtnClick>();

        u.Classes({panel, item, list});

        // The final argument marks Items as the default property, so a script may write List[0]
        // for List.Items[0]. Reading goes through Items and writing through SetItems.
        u.IndexedProperty<&TTurnStylerList::Items, &TTurnStylerList::SetItems>(list, QStringLiteral("Items"), true);
    });
}

void UnregisterUturnstylerImp()
{
    Unit().Finalize();
}

} // namespace vel::devices
