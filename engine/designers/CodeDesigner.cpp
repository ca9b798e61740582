// TCodeDesigner's base operations (abstract for each language) and the event type descriptions.
#include "engine/designers/CodeDesigner.h"
#include "platform/vcl/ComponentReference.h"

namespace vel {

VEL_PUBLISHED(TCodeDesigner) {}

void AbstractError() { throw EAbstractError(QStringLiteral("Abstract Error")); }

QString TypeCodeName(std::span<const char *const> Names, int TypeCode)
{
    if (TypeCode < 0 || std::size_t(TypeCode) >= Names.size())
        return {};
    return QString::fromLatin1(Names[std::size_t(TypeCode)]);
}

namespace {

QString TypeNameOf(const TTypeInfo *Type)
{
    if (!Type)
        return {};
    // Our persistent root stands for the class library's TObject.
    if (Type == PersistentClass()->ClassInfo())
        return QStringLiteral("TObject");
    return Type->Name;
}

} // namespace

TEventTypeDesc TEventTypeDesc::FromEventType(const TEventTypeInfo &Info)
{
    TEventTypeDesc d;
    // Only the result type decides the kind, so mkSafeFunction does not come out of this
    // conversion.
    d.MethodKind = Info.ResultType ? mkFunction : mkProcedure;
    for (const TEventParamInfo &p : Info.Params) {
        // The flags are translated one by one because the two enums are separate. Only var and
        // const are carried over: a pfVar parameter gets dpVar, which is what IsVar tests, and
        // other flags are dropped.
        quint8 flags = 0;
        if (p.Flags & pfVar)
            flags |= dpVar;
        if (p.Flags & pfConst)
            flags |= dpConst;
        d.Params.append({flags, p.Name, TypeNameOf(p.Type)});
    }
    d.ResultType = TypeNameOf(Info.ResultType);
    return d;
}

void TCodeDesigner::SetModuleOwner(TComponent *Value)
{
    SetComponentReference(this, FModuleOwner, Value);
}

void TCodeDesigner::ShowSource(qint32 x, qint32 y) { TShowSourceEvent::Call(OnShowSource, this, x, y); }

// The module owner is not owned by the designer and may be destroyed first. Clearing the pointer
// here keeps ModuleOwner from returning a dead component.
void TCodeDesigner::Notification(TComponent *AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FModuleOwner)
        FModuleOwner = nullptr;
}

} // namespace vel
