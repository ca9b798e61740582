/*
 * Stores the turnstile rows in one INI section and reads them back, with the row number at the end
 * of each key, so row 2 uses "GateA2" and "EntryB2". Reading keeps two results apart: no value
 * when there is nothing to read from, and an empty list when the section holds no rows.
 */
#include "turnstile/app/TurnStylerRows.h"
#include "platform/rtl/IniFiles.h"
#include <QFile>

namespace vel {

std::optional<QList<TTurnStylerRow>> ReadTurnStylerRows(const QString &IniFile, const QString &IniSection)
{
    if (IniSection.trimmed().isEmpty() || !QFile::exists(IniFile))
        return std::nullopt;
    TMemIniFile ini(IniFile);
    QList<TTurnStylerRow> rows;
    // A missing or negative count runs the loop zero times and gives an empty list.
    const int n = ini.ReadInteger(IniSection, QStringLiteral("ItemsCount"), 0);
    for (int k = 1; k <= n; ++k) {
        const QString nr = QString::number(k);
        rows.append({ini.ReadString(IniSection, "GateA" + nr, {}), ini.ReadString(IniSection, "GateB" + nr, {}),
                     ini.ReadString(IniSection, "Caption" + nr, {}), ini.ReadInteger(IniSection, "EntryA" + nr, 0),
                     ini.ReadInteger(IniSection, "EntryB" + nr, 0)});
    }
    return rows;
}

void WriteTurnStylerRows(const QString &IniFile, const QString &IniSection, const QList<TTurnStylerRow> &Rows)
{
    if (IniFile.trimmed().isEmpty() || IniSection.trimmed().isEmpty())
        return;
    TMemIniFile ini(IniFile);
    // Erased first, so a list that shrank from 5 rows to 3 leaves no keys of rows 4 and 5.
    ini.EraseSection(IniSection);
    ini.WriteInteger(IniSection, QStringLiteral("ItemsCount"), int(Rows.size()));
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        const TTurnStylerRow &r = Rows[i];
        const QString nr = QString::number(i + 1);
        ini.WriteString(IniSection, "GateA" + nr, r.GateA);
        ini.WriteString(IniSection, "GateB" + nr, r.GateB);
        ini.WriteString(IniSection, "Caption" + nr, r.Caption);
        ini.WriteInteger(IniSection, "EntryA" + nr, r.EntryA);
        ini.WriteInteger(IniSection, "EntryB" + nr, r.EntryB);
    }
    ini.UpdateFile();
}

} // namespace vel
