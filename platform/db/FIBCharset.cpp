// TFIBCharset: text to and from a connection's character set, refusing a character the set cannot
// hold.
#include "platform/db/FIBCharset.h"
#include "platform/db/FIBError.h"

namespace vel {

// Picks the code page for a connection by name and converts text both ways with it. An empty name
// gives the UTF8 defaults, and so does UNICODE_FSS, while other names are trimmed and put in upper
// case before the lookup. Encode checks the whole text before converting, so its caller gets
// complete bytes or an exception.
TFIBCharset TFIBCharset::FromName(const QString &name)
{
    TFIBCharset cs;
    const QString upper = name.trimmed().toUpper();
    if (upper.isEmpty() || upper == QLatin1String("UTF8") || upper == QLatin1String("UNICODE_FSS"))
        return cs;
    cs.FUtf8 = false;
    cs.FName = upper;
    if (upper == QLatin1String("NONE")) {
        cs.FCodePage = AnsiCodePage;
        return cs;
    }
    const std::optional<CodePage> cp = CodePageFromName(upper);
    if (!cp)
        throw EDatabaseError(QStringLiteral("Unsupported connection character set %1").arg(name));
    cs.FCodePage = *cp;
    return cs;
}

QString TFIBCharset::Decode(const char *bytes, qsizetype length) const
{
    if (FUtf8)
        return QString::fromUtf8(bytes, length);
    return DecodeCodePage(bytes, length, FCodePage);
}

QByteArray TFIBCharset::Encode(const QString &text, const QString &what) const
{
    if (FUtf8) {
        if (text.isValidUtf16())
            return text.toUtf8();
        throw EDatabaseError(QStringLiteral("The text of %1 is not valid Unicode").arg(what));
    }
    // A negative index means that every character fits. Otherwise the error shows the character
    // and its code in at least four hex digits: é, 0xE9, is printed as U+00E9.
    const qsizetype bad = FirstUnmappable(text, FCodePage);
    if (bad >= 0)
        throw EDatabaseError(QStringLiteral("The character '%1' (U+%2) of %3 has no place in the connection character set %4")
                                 .arg(text.mid(bad, text[bad].isHighSurrogate() ? 2 : 1))
                                 .arg(QString::number(text[bad].unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                                 .arg(what, FName));
    return EncodeCodePage(text, FCodePage);
}

} // namespace vel
