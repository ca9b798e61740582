// The interface's own texts by the locale's language.
#include "platform/forms/InterfaceText.h"
#include <QLocale>

namespace vel {

QString InterfaceText(const QString &Russian, const QString &Ukrainian, const QString &English)
{
    switch (QLocale().language()) {
    case QLocale::C: // no language chosen: the interface's own
    case QLocale::Russian: return Russian;
    case QLocale::Ukrainian: return Ukrainian;
    default: return English;
    }
}

QString FieldValueInvalidText(const QString &Value, const QString &Label)
{
    return InterfaceText(QStringLiteral("'%1' — недопустимое значение поля '%2'"),
                         QStringLiteral("'%1' — неприпустиме значення поля '%2'"),
                         QStringLiteral("'%1' is not a valid value for field '%2'"))
        .arg(Value, Label);
}

QString FieldRangeText(qint64 Value, const QString &Label, qint64 Min, qint64 Max)
{
    return InterfaceText(QStringLiteral("%1 — недопустимое значение поля '%2': допустимы значения от %3 до %4"),
                         QStringLiteral("%1 — неприпустиме значення поля '%2': допустимі значення від %3 до %4"),
                         QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4"))
        .arg(Value)
        .arg(Label)
        .arg(Min)
        .arg(Max);
}

QString FieldRequiredText(const QString &Label)
{
    return InterfaceText(QStringLiteral("Поле '%1' должно быть заполнено"),
                         QStringLiteral("Поле '%1' має бути заповнене"), QStringLiteral("Field '%1' must have a value"))
        .arg(Label);
}

QString FieldReadOnlyText(const QString &Label)
{
    return InterfaceText(QStringLiteral("Поле '%1' нельзя изменить"), QStringLiteral("Поле '%1' не можна змінити"),
                         QStringLiteral("Field '%1' cannot be modified"))
        .arg(Label);
}

} // namespace vel
