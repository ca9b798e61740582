// Number words in three languages and the currency routines, against cases worked out by hand.
#include "kernel/Toword.h"
#include "platform/rtl/SysUtils.h"
#include <gtest/gtest.h>
#include <thread>

namespace vel {
namespace {

// Checks the number spellers and the currency routines against fixed texts, down to the blanks at
// their ends. The spellers take the name of each group of three digits from one table per
// language, and a currency call leaves its own name at level 0 of that table. This state outlives
// the call, so the fixture puts a blank name back before each test.
class NumberWords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the false flag the unit words are masculine: 1 gives один, not the одна that
        // follows a GrivnaToWordRus call.
        const TTriada blank{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), false};
        TriadaRus.SetEntry(0, blank);
        TriadaUkr.SetEntry(0, blank);
        TriadaEng.SetEntry(0, blank);
    }
};

// One value and its full text in each language. For 2001002 the groups are 2, 1 and 2: два
// миллиона, the feminine одна тысяча, then два with its own blank and that of the level-0 name.
struct Case {
    qint32 Value;
    const char *Rus, *Ukr, *Eng;
};

// Every word ends with a blank and the level-0 name adds one more.
const Case Cases[] = {
    {0, " ", " ", " "},
    {1, "один  ", "один  ", "one  "},
    {2, "два  ", "два  ", "two  "},
    {5, "пять  ", "п`ять  ", "five  "},
    {7, "семь  ", "сім  ", "seven  "},
    {11, "одиннадцать  ", "одинадцять  ", "eleven  "},
    {15, "пятнадцать  ", "п`ятнадцять  ", "fifteen  "},
    {16, "шестнадцать  ", "шістнадцять  ", "sixteen  "},
    {19, "девятнадцать  ", "дев`ятнадцять  ", "nineteen  "},
    {21, "двадцать один  ", "двадцять один  ", "twenty one  "},
    {70, "семьдесят  ", "сімдесят  ", "seventy  "},
    {100, "сто  ", "сто  ", "one hundred  "},
    {101, "сто один  ", "сто один  ", "one hundred one  "},
    {111, "сто одиннадцать  ", "сто одинадцять  ", "one hundred eleven  "},
    {199, "сто девяносто девять  ", "сто дев`яносто дев`ять  ", "one hundred ninety nine  "},
    {569, "пятьсот шестьдесят девять  ", "п`ятсот шістдесят дев`ять  ", "five hundred sixty nine  "},
    {1000, "одна тысяча  ", "одна тисяча  ", "one thousand  "},
    {1001, "одна тысяча один  ", "одна тисяча один  ", "one thousand one  "},
    {2000, "две тысячи  ", "дві тисячі  ", "two thousands  "},
    {5000, "пять тысяч  ", "п`ять тисяч  ", "five thousands  "},
    {11000, "одиннадцать тысяч  ", "одинадцять тисяч  ", "eleven thousands  "},
    {21000, "двадцать одна тысяча  ", "двадцять одна тисяча  ", "twenty one thousand  "},
    {1000000, "один миллион  ", "один мільйон  ", "one million  "},
    {2000000, "два миллиона  ", "два мільйона  ", "two millions  "},
    {2001002, "два миллиона одна тысяча два  ", "два мільйона одна тисяча два  ",
     "two millions one thousand two  "},
    {1000000000, "один миллиард  ", "один мільярд  ", "one milliard  "},
    {2000000000, "два миллиарда  ", "два мільярда  ", "two milliards  "},
    {2147483647,
     "два миллиарда сто сорок семь миллионов четыреста восемьдесят три тысячи шестьсот сорок семь  ",
     "два мільярда сто сорок сім мільйонів чотириста вісімдесят три тисячі шістсот сорок сім  ",
     "two milliards one hundred forty seven millions four hundred eighty three thousands six hundred forty seven  "},
    {-5, "минус пять  ", "мінус п`ять  ", "minus five  "},
    {-2147483647 - 1,
     "минус два миллиарда сто сорок семь миллионов четыреста восемьдесят три тысячи шестьсот сорок восемь  ",
     "мінус два мільярда сто сорок сім мільйонів чотириста вісімдесят три тисячі шістсот сорок вісім  ",
     "minus two milliards one hundred forty seven millions four hundred eighty three thousands six hundred forty "
     "eight  "},
};

TEST_F(NumberWords, ThreeLanguagesAgainstTheHandTable)
{
    // The table reaches both ends of qint32. The magnitude of the lowest value, 2147483648, does
    // not fit the type, so a plain negation would overflow.
    for (const Case &c : Cases) {
        EXPECT_EQ(IntToWordRus(c.Value, 0), QString::fromUtf8(c.Rus)) << c.Value;
        EXPECT_EQ(IntToWordUkr(c.Value, 0), QString::fromUtf8(c.Ukr)) << c.Value;
        // The last digits choose the English form too: 21000 gives twenty one thousand, but 11000
        // gives eleven thousands.
        EXPECT_EQ(IntToWordEng(c.Value, 0), QString::fromUtf8(c.Eng)) << c.Value;
    }
}

TEST_F(NumberWords, ALevelBeyondTheTableIsAnErrorNotARead)
{
    // Level 4 holds the trillions, so 5 is the first level past the end.
    EXPECT_THROW(IntToWordRus(5, 5), EConvertError);
    EXPECT_THROW(IntToWordEng(5, -1), EConvertError);
    // An empty upper triad adds nothing, not even its name.
    EXPECT_EQ(IntToWordRus(0, 2), QString());
}

TEST_F(NumberWords, CurrencyAmountsTakeTheGenderAndFormOfTheirName)
{
    // The last two digits choose the form: 1 and 21 take the first, 2, 3 and 22 the second, 5, 11
    // and 25 the third. An empty last group still gets the name, as in одна тысяча гривен. Only
    // the amount zero is spelled out, and its text has no blank at the end.
    const struct {
        QString (*Fn)(qint64);
        qint64 Amount;
        const char *Text;
    } cases[] = {
        {GrivnaToWordRus, 0, "ноль гривен"},
        {GrivnaToWordRus, 1, "одна гривна "},
        {GrivnaToWordRus, 2, "две гривны "},
        {GrivnaToWordRus, 25, "двадцать пять гривен "},
        {GrivnaToWordRus, 1000, "одна тысяча гривен "},
        {RubToWordRus, 0, "ноль рублей"},
        {RubToWordRus, 1, "один рубль "},
        {RubToWordRus, 3, "три рубля "},
        {RubToWordRus, 11, "одиннадцать рублей "},
        {RubToWordRus, 1234, "одна тысяча двести тридцать четыре рубля "},
        {RubToWordRus, 2000001, "два миллиона один рубль "},
        {DollarToWordRus, 0, "ноль долларов"},
        {DollarToWordRus, 2001, "две тысячи один доллар "},
        {DollarToWordRus, 12, "двенадцать долларов "},
        {GrivnaToWordUkr, 0, "нуль гривень"},
        {GrivnaToWordUkr, 1, "одна гривня "},
        {GrivnaToWordUkr, 2, "дві гривні "},
        {GrivnaToWordUkr, 5, "п`ять гривень "},
        {GrivnaToWordUkr, 22000, "двадцять дві тисячі гривень "},
        {RubToWordUkr, 0, "нуль рублів"},
        {RubToWordUkr, 3, "три рублі "},
        {RubToWordUkr, 21, "двадцять один рубль "},
        {DollarToWordUkr, 0, "нуль доларів"},
        {DollarToWordUkr, 1, "один долар "},
        {DollarToWordUkr, 22, "двадцять два долари "},
        {DollarToWordUkr, 1000000, "один мільйон доларів "},
        // Beyond 32 bits the whole amount is spelled (its low 32 bits would say 705 032 704).
        {RubToWordRus, 5000000000LL, "пять миллиардов рублей "},
        {GrivnaToWordUkr, 999999999999999LL,
         "дев`ятсот дев`яносто дев`ять трильйонів дев`ятсот дев`яносто дев`ять мільярдів дев`ятсот дев`яносто "
         "дев`ять мільйонів дев`ятсот дев`яносто дев`ять тисяч дев`ятсот дев`яносто дев`ять гривень "},
        {RubToWordRus, -2, "минус два рубля "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Fn(c.Amount), QString::fromUtf8(c.Text)) << c.Amount << " " << c.Text;
    // Five groups of three digits are the limit: 999999999999999 above still fits, and one more
    // needs a sixth group.
    EXPECT_THROW(RubToWordRus(1000000000000000LL), EConvertError);
}

TEST_F(NumberWords, TheCurrencyNameStaysInTheTableForLaterCalls)
{
    GrivnaToWordRus(25);
    // The currency form has replaced the blank name, so the text ends in one blank, not two.
    EXPECT_EQ(IntToWordRus(5, 0), QStringLiteral("пять гривен "));
    GrivnaToWordRus(0);
    EXPECT_EQ(IntToWordRus(1, 0), QStringLiteral("одна гривна "));
    // The other languages keep their own tables.
    EXPECT_EQ(IntToWordUkr(5, 0), QStringLiteral("п`ять  "));
    EXPECT_EQ(TriadaRus.Entry(0).Form3, QStringLiteral("гривен "));
}

TEST_F(NumberWords, TwoThreadsWithTwoCurrenciesNeverMixTheirNames)
{
    // The last group is 5 in each amount, from 1005 to 2000005, so the text must end in the third
    // form of the thread's own currency. Each thread counts mismatches in its own counter, which
    // needs no lock.
    auto run = [](QString (*fn)(qint64), QString suffix, int *wrong) {
        for (int i = 1; i <= 2000; ++i)
            if (!fn(i * 1000 + 5).endsWith(suffix))
                ++*wrong;
    };
    int wrongA = 0, wrongB = 0;
    // Both routines put Russian names at level 0, so a name mixed in from the other thread would
    // show in the suffix.
    std::thread a(run, RubToWordRus, QStringLiteral("пять рублей "), &wrongA);
    std::thread b(run, DollarToWordRus, QStringLiteral("пять долларов "), &wrongB);
    // Joining first makes the counts visible here and keeps the counters alive while the threads
    // point to them.
    a.join();
    b.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
}

} // namespace
} // namespace vel
