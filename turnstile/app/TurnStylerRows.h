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

// Nothing when the section name is blank or the file is missing.
std::optional<QList<TTurnStylerRow>> ReadTurnStylerRows(const QString &IniFile, const QString &IniSection);
// Replaces the section; nothing when the file or section name is blank.
void WriteTurnStylerRows(const QString &IniFile, const QString &IniSection, const QList<TTurnStylerRow> &Rows);

} // namespace vel
