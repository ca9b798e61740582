#pragma once
// What the data-aware layer tells a user about a field, in the user's language
// (platform/rtl/UserLanguage.h decides it).
#include <QString>

namespace vel {

// What the data-aware layer tells a user about a field, naming it by its display label.
QString FieldValueInvalidText(const QString &Value, const QString &Label);
QString FieldRangeText(qint64 Value, const QString &Label, qint64 Min, qint64 Max);
QString FieldRequiredText(const QString &Label);
QString FieldReadOnlyText(const QString &Label);

} // namespace vel
