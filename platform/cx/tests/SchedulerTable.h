/*
 * Gives scheduler tests a table of events and an open, editable data set over it.
 * CreateEventsTable has to come first, because OpenEvents selects from the table at once; the
 * column list there must match the one in the table.
 */
#pragma once
// An events table made by the test, and a data set over it that a scheduler DB storage keeps
// its events in (posted changes committed at once).
#include "platform/db/testing/TestDatabase.h"

namespace vel::dbtest {

inline void CreateEventsTable(const TTestDatabase &t)
{
    t.Execute({"CREATE TABLE EVENTS (ID INTEGER NOT NULL PRIMARY KEY, CAPTION VARCHAR(100), LOCATION VARCHAR(100),"
               " MESSAGE VARCHAR(1000), EVENTSTART TIMESTAMP NOT NULL, EVENTFINISH TIMESTAMP NOT NULL,"
               " ALLDAY SMALLINT, STATE SMALLINT, LABELCOLOR INTEGER, REMINDER SMALLINT, REMINDERMINUTES INTEGER,"
               " RESOURCEID VARCHAR(200), EVENTTYPE SMALLINT, RECURRENCEINFO VARCHAR(100), PARENTID INTEGER,"
               " RECURRENCEINDEX INTEGER)"});
}

inline TpFIBDataSet *OpenEvents(TTestDatabase &t)
{
    const QString columns = QStringLiteral(
        "ID, CAPTION, LOCATION, MESSAGE, EVENTSTART, EVENTFINISH, ALLDAY, STATE, LABELCOLOR, REMINDER, REMINDERMINUTES,"
        " RESOURCEID, EVENTTYPE, RECURRENCEINFO, PARENTID, RECURRENCEINDEX");
    QStringList sets;
    // mid(1) drops ID, the key, so an update leaves it alone. CAPTION becomes CAPTION = :CAPTION.
    for (const QString &c : columns.split(QStringLiteral(", ")).mid(1))
        sets << c + QStringLiteral(" = :") + c;
    // The insert reuses the column list: the leading colon serves ID, and each replaced separator
    // adds one for the next name, giving :ID, :CAPTION and so on.
    TpFIBDataSet *ds = t.DataSet(
        QStringLiteral("SELECT %1 FROM EVENTS ORDER BY ID").arg(columns),
        QStringLiteral("INSERT INTO EVENTS (%1) VALUES (:%2)").arg(columns, QString(columns).replace(QStringLiteral(", "), QStringLiteral(", :"))),
        QStringLiteral("UPDATE EVENTS SET %1 WHERE ID = :OLD_ID").arg(sets.join(QStringLiteral(", "))),
        QStringLiteral("DELETE FROM EVENTS WHERE ID = :OLD_ID"));
    ds->SetAutoCommit(true);
    ds->Open();
    return ds;
}

} // namespace vel::dbtest
