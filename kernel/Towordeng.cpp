// English number words (no currency routines, no feminine forms).
#include "kernel/Toword.h"

namespace vel {
namespace {

// Supplies the English vocabulary and level names and hands them to the shared speller, which does
// the actual composing. The unit words stand apart because the plain and the feminine column both
// point to them.
const char *const EngUnits[10] = {nullptr, "one ", "two ", "three ", "four ", "five ", "six ", "seven ", "eight ",
                                  "nine "};

// Columns are indexed by digit, and nullptr marks digits without a word. Tens has none for 1,
// since 10 to 19 come from Teens by their last digit: 13 is Teens[3].
const numberwords::TLanguageWords Words = {
    {nullptr, "one hundred ", "two hundred ", "three hundred ", "four hundred ", "five hundred ", "six hundred ",
     "seven hundred ", "eight hundred ", "nine hundred "},
    {nullptr, nullptr, "twenty ", "thirty ", "forty ", "fifty ", "sixty ", "seventy ", "eighty ", "ninety "},
    {"ten ", "eleven ", "twelve ", "thirteen ", "fourteen ", "fifteen ", "sixteen ", "seventeen ", "eighteen ",
     "nineteen "},
    {EngUnits[0], EngUnits[1], EngUnits[2], EngUnits[3], EngUnits[4], EngUnits[5], EngUnits[6], EngUnits[7],
     EngUnits[8], EngUnits[9]},
    {EngUnits[0], EngUnits[1], EngUnits[2], EngUnits[3], EngUnits[4], EngUnits[5], EngUnits[6], EngUnits[7],
     EngUnits[8], EngUnits[9]},
    "minus ",
};

} // namespace

// The index is the power of a thousand, so order matters. English has one plural, hence equal
// second and third forms.
TTriadaTable TriadaEng({{
    {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), false},
    {QStringLiteral("thousand "), QStringLiteral("thousands "), QStringLiteral("thousands "), false},
    {QStringLiteral("million "), QStringLiteral("millions "), QStringLiteral("millions "), false},
    {QStringLiteral("milliard "), QStringLiteral("milliards "), QStringLiteral("milliards "), false},
    {QStringLiteral("trillion "), QStringLiteral("trillions "), QStringLiteral("trillions "), false},
}});

QString IntToWordEng(qint32 value, int level)
{
    // The speller gets a copy, so the table's lock is not held while it works.
    return numberwords::Spell(Words, TriadaEng.Snapshot(), value, level);
}

} // namespace vel
