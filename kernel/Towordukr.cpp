// Ukrainian number words and the Ukrainian currency routines. The apostrophe is
// written as the grave accent (`), as the documents printed from them always had it.
#include "kernel/Toword.h"

namespace vel {
namespace {

// Supplies the Ukrainian number words and noun forms to the shared numberwords routines, which do
// the spelling. The position of a word in its row is its meaning: entry 3 is 300, 30, 13 or 3
// depending on the row, so no entry may be moved or left out. IntToWordUkr spells a bare number;
// the currency routines add their own noun through Amount.
const numberwords::TLanguageWords Words = {
    {nullptr, "сто ", "двісті ", "триста ", "чотириста ", "п`ятсот ", "шістсот ", "сімсот ", "вісімсот ",
     "дев`ятсот "},
    {nullptr, nullptr, "двадцять ", "тридцять ", "сорок ", "п`ятдесят ", "шістдесят ", "сімдесят ",
     "вісімдесят ", "дев`яносто "},
    {"десять ", "одинадцять ", "дванадцять ", "тринадцять ", "чотирнадцять ", "п`ятнадцять ", "шістнадцять ",
     "сімнадцять ", "вісімнадцять ", "дев`ятнадцять "},
    {nullptr, "один ", "два ", "три ", "чотири ", "п`ять ", "шість ", "сім ", "вісім ", "дев`ять "},
    {nullptr, "одна ", "дві ", "три ", "чотири ", "п`ять ", "шість ", "сім ", "вісім ", "дев`ять "},
    "мінус ",
};

QString Amount(const TTriada &names, const char *zero, qint64 amount)
{
    return numberwords::SpellAmount(Words, TriadaUkr, {names, zero}, amount);
}

} // namespace

// The row order sets the scale: units, thousands, millions and so on. The units row is blank
// because a bare number has no scale word. Only тисяча is feminine, hence its true flag.
TTriadaTable TriadaUkr({{
    {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), false},
    {QStringLiteral("тисяча "), QStringLiteral("тисячі "), QStringLiteral("тисяч "), true},
    {QStringLiteral("мільйон "), QStringLiteral("мільйона "), QStringLiteral("мільйонів "), false},
    {QStringLiteral("мільярд "), QStringLiteral("мільярда "), QStringLiteral("мільярдів "), false},
    {QStringLiteral("трильйон "), QStringLiteral("трильйона "), QStringLiteral("трильйонів "), false},
}});

QString IntToWordUkr(qint32 value, int level)
{
    return numberwords::Spell(Words, TriadaUkr.Snapshot(), value, level);
}

QString GrivnaToWordUkr(qint64 amount)
{
    return Amount({QStringLiteral("гривня "), QStringLiteral("гривні "), QStringLiteral("гривень "), true},
                  "нуль гривень", amount);
}

QString RubToWordUkr(qint64 amount)
{
    // After 2 to 4 Ukrainian uses the plural, два рублі, where Russian says два рубля, so the
    // forms cannot be carried over from the Russian routine.
    return Amount({QStringLiteral("рубль "), QStringLiteral("рублі "), QStringLiteral("рублів "), false}, "нуль рублів",
                  amount);
}

QString DollarToWordUkr(qint64 amount)
{
    return Amount({QStringLiteral("долар "), QStringLiteral("долари "), QStringLiteral("доларів "), false},
                  "нуль доларів", amount);
}

} // namespace vel
