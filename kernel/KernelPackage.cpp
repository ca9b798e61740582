// The kernel package's start and stop.
#include "kernel/CommonEditActions.h"
#include "kernel/FIBActions.h"
#include "kernel/KernelBindings.h"
#include "kernel/OrnPeriodComboEdit.h"
#include "kernel/btBeeper.h"
#include "platform/cx/design/CxReg.h"
#include "platform/db/design/FIBPlusReg.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/vcl/ClassRegistry.h"
#include <mutex>

namespace vel {
namespace {
// Starts not yet matched by a stop.
int gStarts = 0;
// One lock for the Done flags of every package that registers through the two functions below. It
// is held while Body runs and is not recursive, so a Body must not call either function itself.
std::mutex gDesignLock;
bool gCommonActionsDone = false;
} // namespace

void RegisterDesignPackageOnce(const QString &Package, bool &Done, const std::function<void()> &Body)
{
    std::lock_guard lock(gDesignLock);
    if (Done)
        return;
    TDesignPackageScope scope(Package);
    Body();
    // Set after Body has returned: if Body throws, the flag stays false and the next call tries
    // again.
    Done = true;
}

// Unregisters without looking at Done, then clears it so that a later registration runs its body
// again.
void UnregisterDesignPackageOnce(const QString &Package, bool &Done)
{
    std::lock_guard lock(gDesignLock);
    UnregisterDesignPackage(Package);
    Done = false;
}

void Commonactions::Register()
{
    RegisterDesignPackageOnce(QStringLiteral("Commonactions"), gCommonActionsDone, [] {
        // The base class TCommonEditAction is listed here but not in the category below, which
        // offers the seven concrete actions.
        RegisterNoIcon({TCommonEditAction::StaticClass(), TCommonEditCopy::StaticClass(), TCommonEditCut::StaticClass(),
                        TCommonEditPaste::StaticClass(), TCommonEditSelectAll::StaticClass(),
                        TCommonEditDelete::StaticClass(), TCommonEditUndo::StaticClass(), TCommonEditRedo::StaticClass()});
        RegisterActions(QStringLiteral("Common Edit Actions"),
                        {TCommonEditCopy::StaticClass(), TCommonEditCut::StaticClass(), TCommonEditPaste::StaticClass(),
                         TCommonEditSelectAll::StaticClass(), TCommonEditDelete::StaticClass(),
                         TCommonEditUndo::StaticClass(), TCommonEditRedo::StaticClass()});
    });
}

void Commonactions::Unregister()
{
    UnregisterDesignPackageOnce(QStringLiteral("Commonactions"), gCommonActionsDone);
}

void InitKernelPackage()
{
    // The count goes up on each call, but the work is done only when it was 0.
    if (gStarts++ > 0)
        return;
    RegisterCommonEditActions();
    RegisterOrnPeriodClasses();
    RegisterClasses<TbtBeeper>();
    RegisterFIBActionClasses();
    ScreenManager();  // remembers the active forms from now on (needs the application object)
    RegisterNumberWordsBindings();
    RegisterBeeperBindings();
    RegisterStrutilsBindings();
    RegisterFIBActionsBindings();
    Vclstdreg::Start();
    Dcreg::Start();
    Vcldbreg::Start();
    // The outside packs' own pages, as their packages register them when they load.
    FIBPlusReg::Start();
    CxReg::Start();
}

void DoneKernelPackage()
{
    // A stop without a start is ignored, so the count cannot go below 0. After two starts, the
    // first stop leaves 1 and returns; the second reaches 0 and does the work.
    if (gStarts == 0 || --gStarts > 0)
        return;
    // The exact reverse of the start order, from CxReg back to the number words; a module added to
    // InitKernelPackage belongs at the mirrored place here.
    CxReg::Stop();
    FIBPlusReg::Stop();
    Vcldbreg::Stop();
    Dcreg::Stop();
    Vclstdreg::Stop();
    UnregisterFIBActionsBindings();
    UnregisterStrutilsBindings();
    UnregisterBeeperBindings();
    UnregisterNumberWordsBindings();
}

} // namespace vel
