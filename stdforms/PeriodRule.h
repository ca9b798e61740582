#pragma once
// The fast period choices of the document journal: the 13 item texts and the rule that turns
// a choice and today's date into the first and the last day of the period.
#include <QDate>
#include <QString>

namespace vel::stdforms {

constexpr int PeriodChoiceCount = 13;

// The item text of a fast choice (0..12) in a language (0..3).
QString PeriodChoiceText(int Index, int Lang);

// The period of choice Index relative to Today: false (and the dates untouched) for the empty
// choice 0, no selection (negative) or an index above 12. Weeks run Monday to Sunday; a month
// shift keeps the day and clamps it to the target month's end.
bool PeriodOfChoice(int Index, const QDate &Today, QDate &First, QDate &Last);

} // namespace vel::stdforms
