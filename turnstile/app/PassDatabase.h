#pragma once
// The pass database's creation script (tables, views, procedures), built into the programs.
#include "platform/db/FIBDatabase.h"
#include <QStringList>

namespace vel {

// The script's text.
QString PassDatabaseScript();
// The statements of an isql script with "SET TERM": each without its terminator.
QStringList ScriptStatements(const QString &script);
// Runs the script on a connected, empty database, committed as one transaction.
void CreatePassDatabase(TpFIBDatabase *database);

} // namespace vel
