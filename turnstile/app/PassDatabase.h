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
// Opens the pass database. On a first run the embedded file is not there yet: when its
// folder is, the file is made and the script run on it (true is returned). A missing
// folder is left alone, as storage that is not up yet.
bool OpenPassDatabase(TpFIBDatabase *database);
// What staff read when the pass database cannot be reached: in Russian, naming the
// database; the engine's own message stays in the error log.
QString DatabaseProblemText(const QString &databaseName, const QString &engineMessage);

} // namespace vel
