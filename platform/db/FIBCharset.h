#pragma once
// The character set of a connection (the "lc_ctype" database parameter): how text crosses
// between QString and the bytes Firebird sends and takes. A character the set cannot hold is
// an error naming it, never a silent substitute.
#include "platform/rtl/CodePage.h"
#include <QByteArray>
#include <QString>

namespace vel {

class TFIBCharset {
public:
    // UTF8 unless a name is given; "NONE" speaks the system's 8-bit text. Unknown names raise
    // EDatabaseError.
    static TFIBCharset FromName(const QString &name);

    const QString &Name() const { return FName; }  // as Firebird spells it: "UTF8", "WIN1251", ...
    bool IsUtf8() const { return FUtf8; }
    QString Decode(const char *bytes, qsizetype length) const;
    // `what` names the value in the error ("parameter NAME").
    QByteArray Encode(const QString &text, const QString &what) const;

private:
    QString FName = QStringLiteral("UTF8");
    bool FUtf8 = true;
    CodePage FCodePage = AnsiCodePage;
};

} // namespace vel
