#pragma once
// What a call raises, as text a test compares.
#include <QString>

namespace vel::test {

// "EClass: message" of the exception of the class library's kind the call raises, or "no error".
template <class TException, class TCall> QString RaisedText(TCall &&Call)
{
    try {
        Call();
    } catch (const TException &e) {
        return QString::fromLatin1(e.ClassName()) + QStringLiteral(": ") + e.Message();
    }
    return QStringLiteral("no error");
}

} // namespace vel::test
