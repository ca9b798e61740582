// The errors the typed thunks of the C++ bindings raise for a wrong Self or object type.
#include "engine/registry/NativeThunks.h"

namespace vel::thunk {

const TTypeConvertInfo &ConvertInfoOf(TTypeDesc Type)
{
    if (const TTypeConvertInfo *info = GetConvertInfo(Type))
        return *info;
    throw EInvalidArgument(QStringLiteral("Type %1 has no script conversions")
                               .arg(Type.Info() ? Type.Info()->Name : QString::number(Type.AsNumber())));
}

void RaiseWrongSelf(const TMethodInfo &Info, TObject *Obj)
{
    if (!Obj)
        throw EInvalidOperation(QStringLiteral("%1 needs an object").arg(Info.Name));
    RaiseWrongObjectType(Obj, Info.OwnerClass);
}

void RaiseWrongObjectType(TObject *Obj, TClass Expected)
{
    throw EInvalidCast(QStringLiteral("A %1 is not a %2")
                           .arg(ClassOf(Obj)->ClassName(), Expected ? Expected->ClassName() : QStringLiteral("suitable object")));
}

} // namespace vel::thunk
