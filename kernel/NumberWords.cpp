// The speller shared by the three number-word modules.
#include "kernel/Toword.h"
#include "kernel/KREnvironment.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

// Hands out a copy made under the lock, so the caller can use it while others change the table. A
// level outside the table makes at() throw std::out_of_range, here and in SetEntry.
TTriada TTriadaTable::Entry(int level) const
{
    std::lock_guard lock(FLock);
    return FEntries.at(size_t(level));
}

void TTriadaTable::SetEntry(int level, const TTriada &entry)
{
    std::lock_guard lock(FLock);
    FEntries.at(size_t(level)) = entry;
}

std::array<TTriada, TTriadaTable::Levels> TTriadaTable::Snapshot() const
{
    std::lock_guard lock(FLock);
    return FEntries;
}

// Storing and copying happen under one lock. With two separate calls, another thread could set its
// own currency in between and this amount would be spelled with the wrong names.
std::array<TTriada, TTriadaTable::Levels> TTriadaTable::SetUnitsAndSnapshot(const TTriada &units)
{
    std::lock_guard lock(FLock);
    FEntries[0] = units;
    return FEntries;
}

namespace numberwords {
namespace {

[[noreturn]] void TooLarge(qint64 value)
{
    throw EConvertError(KernelText("Число %1 слишком велико для записи прописью", "Число %1 завелике для запису словами",
                                   "Number %1 is too large to write in words")
                            .arg(value));
}

// A null pointer stands for a slot without a word and adds nothing to the text.
QString Word(const char *w)
{
    return w ? QString::fromUtf8(w) : QString();
}

// One triad (0..999) with the name of its level.
QString SpellTriad(const TLanguageWords &words, const TTriada &name, int n)
{
    const int hundreds = n / 100, tens = n / 10 % 10;
    int units = n % 10;
    QString out = Word(words.Hundreds[hundreds]);
    // 11 to 19 are single words. Zeroing units afterwards also sends the name to Form3: 11 takes
    // Form3, while 21 takes Form1.
    if (tens == 1) {
        out += Word(words.Teens[units]);
        units = 0;
    } else {
        out += Word(words.Tens[tens]);
    }
    const QString *form = &name.Form3;
    // One and two are the digits that depend on the gender of the level's name. Form1 goes with 1,
    // Form2 with 2 to 4 and Form3 with the rest, so 22 takes Form2 and 25 takes Form3.
    if (units == 1 || units == 2) {
        form = units == 1 ? &name.Form1 : &name.Form2;
        out += Word(name.Feminine ? words.FeminineUnits[units] : words.Units[units]);
    } else if (units == 3 || units == 4) {
        form = &name.Form2;
        out += Word(words.Units[units]);
    } else {
        out += Word(words.Units[units]);
    }
    return out + *form;
}

} // namespace

QString Spell(const TLanguageWords &words, const std::array<TTriada, TTriadaTable::Levels> &table, qint64 value,
              int level)
{
    if (level < 0 || level >= TTriadaTable::Levels)
        TooLarge(value);
    if (value < 0) {
        // The magnitude of the lowest 64-bit value does not fit; no amount gets near it.
        if (value == std::numeric_limits<qint64>::min())
            TooLarge(value);
        // The recursive call gets a positive number, so the minus word appears once, at the front.
        return Word(words.Minus) + Spell(words, table, -value, level);
    }
    QString result;
    if (value >= 1000) {
        if (level + 1 >= TTriadaTable::Levels)
            TooLarge(value);
        // The higher triads are spelled first, one level up: 1234567 gives 1 at level 2, 234 at
        // level 1 and 567 at level 0.
        result = Spell(words, table, value / 1000, level + 1);
        value %= 1000;
    }
    // An empty triad drops its name, except at level 0, where the name of the units must still
    // follow: 2000 ends with Form3 of the currency.
    if (value == 0 && level != 0)
        return result;
    return result + SpellTriad(words, table[size_t(level)], int(value));
}

QString SpellAmount(const TLanguageWords &words, TTriadaTable &table, const TCurrencyWords &currency, qint64 amount)
{
    // The units entry of the shared table is replaced even for amount 0; the spelling itself works
    // on the copy.
    const auto snapshot = table.SetUnitsAndSnapshot(currency.Names);
    if (amount == 0)
        return QString::fromUtf8(currency.Zero);
    return Spell(words, snapshot, amount, 0);
}

} // namespace numberwords
} // namespace vel
