// Russian number words and the Russian currency routines.
#include "kernel/Toword.h"

namespace vel {
namespace {

// Supplies the Russian number words and noun forms and leaves the spelling itself to the shared
// numberwords routines. In the digit rows the index is the digit, with nullptr where there is no
// word. The numbers 10 to 19 have a row of their own, indexed by the last digit, so 15 is entry 5.
// IntToWordRus spells a bare number, while the currency routines send their noun forms through
// Amount.
const numberwords::TLanguageWords Words = {
    {nullptr, "сто ", "двести ", "триста ", "четыреста ", "пятьсот ", "шестьсот ", "семьсот ", "восемьсот ",
     "девятьсот "},
    {nullptr, nullptr, "двадцать ", "тридцать ", "сорок ", "пятьдесят ", "шестьдесят ", "семьдесят ",
     "восемьдесят ", "девяносто "},
    {"десять ", "одиннадцать ", "двенадцать ", "тринадцать ", "четырнадцать ", "пятнадцать ", "шестнадцать ",
     "семнадцать ", "восемнадцать ", "девятнадцать "},
    {nullptr, "один ", "два ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "},
    {nullptr, "одна ", "две ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "},
    "минус ",
};

// The zero text is a complete phrase because Words has no entry for the digit 0.
QString Amount(const TTriada &names, const char *zero, qint64 amount)
{
    return numberwords::SpellAmount(Words, TriadaRus, {names, zero}, amount);
}

} // namespace

// Rows rise by powers of a thousand, with the forms for 1, for 2 to 4 and for 5 or more. The flag
// is true for the feminine тысяча, which takes одна and две instead of один and два.
TTriadaTable TriadaRus({{
    {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), false},
    {QStringLiteral("тысяча "), QStringLiteral("тысячи "), QStringLiteral("тысяч "), true},
    {QStringLiteral("миллион "), QStringLiteral("миллиона "), QStringLiteral("миллионов "), false},
    {QStringLiteral("миллиард "), QStringLiteral("миллиарда "), QStringLiteral("миллиардов "), false},
    {QStringLiteral("триллион "), QStringLiteral("триллиона "), QStringLiteral("триллионов "), false},
}});

QString IntToWordRus(qint32 value, int level)
{
    return numberwords::Spell(Words, TriadaRus.Snapshot(), value, level);
}

QString GrivnaToWordRus(qint64 amount)
{
    return Amount({QStringLiteral("гривна "), QStringLiteral("гривны "), QStringLiteral("гривен "), true},
                  "ноль гривен", amount);
}

QString RubToWordRus(qint64 amount)
{
    return Amount({QStringLiteral("рубль "), QStringLiteral("рубля "), QStringLiteral("рублей "), false}, "ноль рублей",
                  amount);
}

QString DollarToWordRus(qint64 amount)
{
    return Amount({QStringLiteral("доллар "), QStringLiteral("доллара "), QStringLiteral("долларов "), false},
                  "ноль долларов", amount);
}

} // namespace vel
