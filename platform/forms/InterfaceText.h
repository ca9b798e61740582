#pragma once
// The interface's own texts in the user's language: Russian (also where no language is chosen),
// Ukrainian, else English.
#include <QString>

namespace vel {

QString InterfaceText(const QString &Russian, const QString &Ukrainian, const QString &English);

// What the data-aware layer tells a user about a field, naming it by its display label.
QString FieldValueInvalidText(const QString &Value, const QString &Label);
QString FieldRangeText(qint64 Value, const QString &Label, qint64 Min, qint64 Max);
QString FieldRequiredText(const QString &Label);
QString FieldReadOnlyText(const QString &Label);

} // namespace vel
