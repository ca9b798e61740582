// Card numbers converted for the pass decision by the chosen algorithm.
#include "turnstile/app/CardConvert.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

QString ConvertCardDecimalToHex(const QString &text)
{
    const QString src = text.trimmed() + u',';
    QString result;
    QString digits;
    for (const QChar c : src) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
            continue;
        }
        bool ok = false;
        const quint64 value = digits.toULongLong(&ok);
        if (!ok) {
            // An empty group has no value; a group beyond 64 bits would wrap.
            throw EConvertError(digits.isEmpty()
                                    ? QStringLiteral("'' is not a valid integer value")
                                    : QStringLiteral("'%1' is not a valid integer value").arg(digits));
        }
        result += QString::number(value, 16).toUpper();
        digits.clear();
    }
    return result.rightJustified(8, u'0');
}

QString ConvertCard(int algo, const QString &card)
{
    if (algo == 1)
        return ConvertCardDecimalToHex(card);
    if (algo >= 2 && algo <= 7)
        return card.mid(algo - 1, 100);
    return card;
}

} // namespace vel
