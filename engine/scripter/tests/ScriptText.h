#pragma once
// A script given to a scripter (or a runner) as one text, the way a test writes it.
#include "platform/rtl/StringList.h"
#include <QString>

namespace vel::test {

template <class TScriptHolder> void SetScriptText(TScriptHolder *Holder, const QString &Text)
{
    TStringList lines;
    lines.SetText(Text);
    Holder->SetScript(&lines);
}

} // namespace vel::test
