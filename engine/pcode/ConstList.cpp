// TDeclConstList: a module's constant table and named compile-time constants.
#include "engine/pcode/ConstList.h"

namespace vel {

TDeclConstList::TDeclConstList()
{
    AddConst(QStringLiteral("pi"), Variant(3.1415926535897932385));
}

bool TDeclConstList::GetValue(QStringView name, Variant &value) const
{
    int i;
    if (!FItems.Find(name, i)) {
        value = Variant();
        return false;
    }
    value = FItems.Data(i).Value;
    return true;
}

} // namespace vel
