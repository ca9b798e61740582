// What the data-aware layer tells a user about a field, in the user's language.
#include "platform/forms/InterfaceText.h"
#include "platform/rtl/UserLanguage.h"

namespace vel {

QString FieldValueInvalidText(const QString &Value, const QString &Label)
{
    // Both texts go in by one call, which replaces the markers in a single pass: a Value such as
    // "50%2" keeps its own characters and does not pull Label in.
    return UserLanguageText("'%1' — недопустимое значение поля '%2'", "'%1' — неприпустиме значення поля '%2'",
                            "'%1' is not a valid value for field '%2'")
        .arg(Value, Label);
}

QString FieldRangeText(qint64 Value, const QString &Label, qint64 Min, qint64 Max)
{
    // Each call fills the lowest marker left, so the calls must follow the order %1 to %4 in all
    // three texts: 300, Age, 0 and 255 end in "The allowed range is 0 to 255".
    return UserLanguageText("%1 — недопустимое значение поля '%2': допустимы значения от %3 до %4",
                            "%1 — неприпустиме значення поля '%2': допустимі значення від %3 до %4",
                            "%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
        .arg(Value)
        .arg(Label)
        .arg(Min)
        .arg(Max);
}

QString FieldRequiredText(const QString &Label)
{
    return UserLanguageText("Поле '%1' должно быть заполнено", "Поле '%1' має бути заповнене",
                            "Field '%1' must have a value")
        .arg(Label);
}

QString FieldReadOnlyText(const QString &Label)
{
    return UserLanguageText("Поле '%1' нельзя изменить", "Поле '%1' не можна змінити", "Field '%1' cannot be modified")
        .arg(Label);
}

} // namespace vel
