#pragma once
// The debugger's options (key "Debugger\" of the IDE's options) and their page "Отладчик" of
// the options dialog.
#include "ide/options/OptionFramework.h"

namespace vel::ide {

class TDebugOptions : public TOptionExt {
    VEL_CLASS(TDebugOptions, TOptionExt)

public:
    explicit TDebugOptions(TComponent *AOwner = nullptr) : TOptionExt(AOwner, QStringLiteral("Debugger\\")) {}

    // A run-time error stops the script and is shown; off, its statement is skipped.
    bool BreakOnException = true;
    // The editor evaluates the expression under the mouse while stopped.
    bool ToolTipEval = true;
    // The main window loads a running application's project and items when they appear.
    bool AutoLoadRunningItems = true;
};

// The one option set, from KRDebugOptInitialize to KRDebugOptFinalize.
extern TDebugOptions *DebugOptions;
// The options in force: the set, or the defaults while there is none.
const TDebugOptions &CurrentDebugOptions();
// Unit start: makes the set, loads its saved values, registers the page "Отладчик" as options
// page 6. Unit end: saves the values and frees the set.
void KRDebugOptInitialize();
void KRDebugOptFinalize();

// The page: one group "Отладчик сценариев" with a check box per option.
class TDebugOptForm : public TOptionSetPage {
    VEL_CLASS(TDebugOptForm, TOptionSetPage)

public:
    static constexpr int PagePosition = 6;
    static QString PageTitle() { return QStringLiteral("Отладчик"); }

    TDebugOptForm(TComponent *AOwner, TDebugOptions *Options);
};

} // namespace vel::ide
