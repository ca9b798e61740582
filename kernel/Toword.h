#pragma once
// Whole numbers in words, as amounts are written out on payment documents:
// Russian (Towordrus), Ukrainian (Towordukr) and English (Towordeng), with
// currency variants that end the number with the currency's name.
#include <QString>
#include <QtGlobal>
#include <array>
#include <mutex>

namespace vel {

// One level of a number (units, thousands, millions, milliards, trillions):
// the three forms of its name and whether the name is a feminine noun
// (1 and 2 before it then take their feminine forms).
struct TTriada {
    QString Form1, Form2, Form3;
    bool Feminine = false;
};

// A language's triad table. Writable shared state: the currency routines
// set entry 0 and it stays for later calls of that language's routines.
// Every access is under the table's lock, so two threads never see half an entry.
class TTriadaTable {
public:
    static constexpr int Levels = 5;
    explicit TTriadaTable(std::array<TTriada, Levels> entries) : FEntries(std::move(entries)) {}
    TTriada Entry(int level) const;
    void SetEntry(int level, const TTriada &entry);
    std::array<TTriada, Levels> Snapshot() const;
    // Sets entry 0 and takes the snapshot in one step.
    std::array<TTriada, Levels> SetUnitsAndSnapshot(const TTriada &units);

private:
    mutable std::mutex FLock;
    std::array<TTriada, Levels> FEntries;
};

extern TTriadaTable TriadaRus;
extern TTriadaTable TriadaUkr;
extern TTriadaTable TriadaEng;

// Callers pass level 0. A negative number is spelled with a leading minus word.
QString IntToWordRus(qint32 value, int level = 0);
QString IntToWordUkr(qint32 value, int level = 0);
QString IntToWordEng(qint32 value, int level = 0);

// Whole amounts of the currency (the full 64-bit range up to the trillions;
// larger amounts raise EConvertError).
QString GrivnaToWordRus(qint64 amount);
QString RubToWordRus(qint64 amount);
QString DollarToWordRus(qint64 amount);
QString GrivnaToWordUkr(qint64 amount);
QString RubToWordUkr(qint64 amount);
QString DollarToWordUkr(qint64 amount);

namespace numberwords {

// The words of one language, by decimal digit; each word ends with one blank.
struct TLanguageWords {
    const char *Hundreds[10];
    const char *Tens[10];
    const char *Teens[10];
    const char *Units[10];
    const char *FeminineUnits[10];  // the same as Units where the language has none
    const char *Minus;
};

// The shared speller: Value at Level with the language's words and a snapshot of its table.
QString Spell(const TLanguageWords &words, const std::array<TTriada, TTriadaTable::Levels> &table, qint64 value,
              int level);

// A currency: the level-0 names, and the text of a zero amount.
struct TCurrencyWords {
    TTriada Names;
    const char *Zero;
};
QString SpellAmount(const TLanguageWords &words, TTriadaTable &table, const TCurrencyWords &currency, qint64 amount);

} // namespace numberwords
} // namespace vel
