#pragma once
// Test dispatch objects whose members are the names of a list, numbered from 1.
#include "platform/com/Dispatch.h"
#include "platform/rtl/SysUtils.h"
#include <QStringList>

namespace vel::test {

// GetIDsOfNames over a list of members: the first name's place in it (ASCII case ignored)
// plus one, or DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
inline HRESULT ListedNameId(const QStringList &members, const QString *names, DISPID *ids)
{
    for (int i = 0; i < members.size(); ++i)
        if (SameText(members[i], names[0])) {
            ids[0] = i + 1;
            return S_OK;
        }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

} // namespace vel::test
