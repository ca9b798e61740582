#pragma once
// The turnstile panel's rows as its INI section keeps them: "ItemsCount", then for row k
// counted from 1 "GateA"k, "GateB"k, "Caption"k, "EntryA"k, "EntryB"k. The address is not
// stored. Shared by the desk's panel and the devices package's panel component.
#include <QList>
#include <QString>
#include <cmath>
#include <optional>

namespace vel {

struct TTurnStylerRow {
    QString GateA;
    QString GateB;
    QString Caption;
    int EntryA = 0;
    int EntryB = 0;
};

// A row's picture, the same in the desk's panel and the component: its height, its
// caption bar's height and colours (RGB), from the gate buttons' side.
inline int TurnStylerRowHeight(int ButtonSize) { return ButtonSize + 5; }
inline int TurnStylerCaptionHeight(int ButtonSize) { return int(std::lround(ButtonSize / 4.0)); }
constexpr unsigned TurnStylerCaptionColor = 0x8A8A8A;
constexpr unsigned TurnStylerCaptionTextColor = 0xFCFCFC;

// The lookups by gate both panels make over their rows; At(i) gives row i, with GateA(),
// GateB(), EntryA() and EntryB(). The first row with Gate as its gate A or B, -1 without one.
template <class RowAt> int FindTurnStylerRowByGate(int Count, RowAt At, const QString &Gate)
{
    for (int i = 0; i < Count; ++i)
        if (At(i)->GateA() == Gate || At(i)->GateB() == Gate)
            return i;
    return -1;
}

// The entry of that gate on its row (EntryB for gate B, else EntryA), -1 without a row.
template <class RowAt> int TurnStylerGateEntry(int Count, RowAt At, const QString &Gate)
{
    const int i = FindTurnStylerRowByGate(Count, At, Gate);
    if (i < 0)
        return -1;
    return At(i)->GateB() == Gate ? At(i)->EntryB() : At(i)->EntryA();
}

// Nothing when the section name is blank or the file is missing.
std::optional<QList<TTurnStylerRow>> ReadTurnStylerRows(const QString &IniFile, const QString &IniSection);
// Replaces the section; nothing when the file or section name is blank.
void WriteTurnStylerRows(const QString &IniFile, const QString &IniSection, const QList<TTurnStylerRow> &Rows);

} // namespace vel
