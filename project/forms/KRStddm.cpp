// TKRDataModule: the data-module base that takes the main form's character set.
#include "project/forms/KRStddm.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/vcl/ClassRegistry.h"
#include "project/forms/KRFrm.h"

namespace vel {

// Passes the main form's font character set on to the components a data module owns. It does so on
// construction, after loading and on each SX_LOADRESOURCE message, and does nothing while there is
// no main form.
VEL_PUBLISHED(TKRDataModule) {}

TKRDataModule::TKRDataModule(TComponent *AOwner) : TDataModule(AOwner)
{
    SXLoadresource();
}

void TKRDataModule::Loaded()
{
    // The inherited call comes first because it ends the csLoading state, in which SXLoadresource
    // returns at once.
    TDataModule::Loaded();
    SXLoadresource();
}

void TKRDataModule::SXLoadresource()
{
    if (ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading))
        return;
    if (TCustomForm *main = Application->MainForm())
        for (TComponent *c : ComponentList())
            PropagateFontCharset(c, main->Font()->Charset());
}

void TKRDataModule::WndProc(TMessage &Message)
{
    if (Message.Msg == SX_LOADRESOURCE)
        SXLoadresource();
    else
        TDataModule::WndProc(Message);
}

} // namespace vel
