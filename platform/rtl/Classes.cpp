// TPersistent: Assign and AssignTo, the name path, and the hook run when a persistent object is
// freed.
#include "platform/rtl/Classes.h"

#include <atomic>

namespace vel {

namespace {
// One hook for the whole process; null means none, and setting another replaces it.
std::atomic<TPersistentFreeHook> gFreeHook{nullptr};
}

void SetPersistentFreeHook(TPersistentFreeHook Hook)
{
    gFreeHook.store(Hook, std::memory_order_release);
}

TPersistent::~TPersistent()
{
    // Acquire pairs with the release store, so the hook sees what was set up before it was
    // installed. Derived parts are already destroyed here.
    if (TPersistentFreeHook hook = gFreeHook.load(std::memory_order_acquire))
        hook(this);
}

void TPersistent::Assign(TPersistent *Source)
{
    // AssignError does not return, so Source is non-null below.
    if (!Source)
        AssignError(nullptr);
    Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent *Dest)
{
    // Raised on Dest so that the message names this object as the source.
    Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent *Source) const
{
    const QString sourceName = Source ? Source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceName, ClassName()));
}

QString TPersistent::GetNamePath() const
{
    QString result = ClassName();
    if (const TPersistent *owner = GetOwner()) {
        // Recurses up the owner chain, outermost name first.
        const QString ownerPath = owner->GetNamePath();
        if (!ownerPath.isEmpty())
            result = ownerPath + QLatin1Char('.') + result;
    }
    return result;
}

} // namespace vel
