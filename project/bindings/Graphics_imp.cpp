// Graphics: font styles and colour names.
#include "project/bindings/ClassLibraryImp.h"
#include "platform/forms/Graphics.h"

namespace vel {

namespace {
void Body(TBindingUnit &u)
{
    u.TypeConsts(TypeInfoOf<TFontStyle>());
    u.TypeConsts(TypeInfoColor());
}
} // namespace

TBindingUnit &Graphics_imp()
{
    static TBindingUnit unit(QStringLiteral("Graphics_imp"), Body);
    return unit;
}

} // namespace vel
