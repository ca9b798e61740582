#pragma once
// The type names external declarations may use: a table any package can add
// names to. Names compare without regard to case; the first entry of a name stays.
#include "engine/registry/RegTypes.h"
#include <QStringList>
#include <optional>

namespace vel {

// Adds each name with the type at the same position (Types must be as long as Names).
void DCRegisterType(const QStringList &Names, const QList<TTypeDesc> &Types);
// Removes each name that is present.
void DCUnregisterType(const QStringList &Names);
// The type registered under Name, if any.
std::optional<TTypeDesc> LookupType(const QString &Name);

// The standard names (PChar, Integer, DWORD, HWND, String, ...), once per process
// until FreeRegisteredTypes.
void RegisterStandardTypes();
// Frees the table (and with it the standard names).
void FreeRegisteredTypes();

} // namespace vel
