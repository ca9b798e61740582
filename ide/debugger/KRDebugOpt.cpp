// The debugger's options and their page "Отладчик" of the options dialog.
#include "ide/debugger/KRDebugOpt.h"

namespace vel::ide {

// The names registered here are also the ones the page's check boxes are made for and the keys the
// values are saved under, so all three must stay alike.
VEL_PUBLISHED(TDebugOptions)
{
    p.Property("BreakOnException", &TDebugOptions::BreakOnException);
    p.Property("ToolTipEval", &TDebugOptions::ToolTipEval);
    p.Property("AutoLoadRunningItems", &TDebugOptions::AutoLoadRunningItems);
}
VEL_PUBLISHED(TDebugOptForm) {}

TDebugOptions *DebugOptions = nullptr;

const TDebugOptions &CurrentDebugOptions()
{
    if (DebugOptions)
        return *DebugOptions;
    // Built once on first use, so the returned reference stays valid after the call.
    static const TDebugOptions defaults;
    return defaults;
}

void KRDebugOptInitialize()
{
    // A second call changes nothing, so the page is registered once per set.
    if (DebugOptions)
        return;
    DebugOptions = new TDebugOptions;
    // Values missing from the options file keep the defaults of the member initializers.
    DebugOptions->LoadValues();
    // The lambda reads DebugOptions when a page is made, not now.
    RegisterOptionsPage(TDebugOptForm::PagePosition, TDebugOptForm::PageTitle(),
                        [](TComponent *Owner) { return new TDebugOptForm(Owner, DebugOptions); });
}

void KRDebugOptFinalize()
{
    FinalizeOptionSet(DebugOptions, {TDebugOptForm::PagePosition});
}

TDebugOptForm::TDebugOptForm(TComponent *AOwner, TDebugOptions *Options) : TOptionSetPage(AOwner, Options)
{
    SetName(QStringLiteral("DebugOptForm"));
    SetCaption(PageTitle());
    AddGroup(QStringLiteral("DebugGroup"), QStringLiteral("Отладчик сценариев"), 3);
    AddCheck(QStringLiteral("BreakOnException"), QStringLiteral("Показывать ошибки времени выполнения"));
    AddCheck(QStringLiteral("ToolTipEval"), QStringLiteral("Всплывающее вычисление выражений"));
    AddCheck(QStringLiteral("AutoLoadRunningItems"), QStringLiteral("Автоматически загружать выполняемые модули"));
}

} // namespace vel::ide
