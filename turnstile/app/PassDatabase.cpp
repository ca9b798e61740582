// Creating and opening the pass database: its script split into statements and run, a half-made
// file removed.
#include "turnstile/app/PassDatabase.h"
#include "platform/rtl/DroppedError.h"
#include "platform/db/FIBQuery.h"
#include "platform/db/FIBTransaction.h"
#include "platform/rtl/SysUtils.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

namespace vel {

QString PassDatabaseScript()
{
    QFile f(QStringLiteral(":/velmora/turnstile/db/pass_database.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The pass database script is missing from the program"));
    return QString::fromUtf8(f.readAll());
}

QStringList ScriptStatements(const QString &script)
{
    // Takes both "SET TERM ^ ;" and "SET TERM ^;": the first group is the new terminator ^, the
    // second the old one, which is matched but not used.
    static const QRegularExpression setTerm(QStringLiteral(R"(^\s*SET\s+TERM\s+(\S+)\s*(\S+)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const auto flush = [&] {
        if (!current.trimmed().isEmpty())
            statements << current.trimmed();
        current.clear();
    };
    for (const QString &line : script.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // Skipped only between statements, where a comment ending in the terminator would become a
        // statement of its own. Inside a statement a comment line stays in the text.
        if (current.trimmed().isEmpty() && trimmed.startsWith(QLatin1String("--")))
            continue;
        if (const auto m = setTerm.match(trimmed); m.hasMatch()) {
            flush();
            terminator = m.captured(1);
            continue;
        }
        // A terminator counts only at the end of a line. While it is ^, the lines of a procedure
        // body ending in ; therefore stay together.
        if (trimmed.endsWith(terminator)) {
            current += line.left(line.lastIndexOf(terminator));
            flush();
        } else {
            current += line + u'\n';
        }
    }
    // Keeps a last statement that has no terminator.
    flush();
    return statements;
}

void CreatePassDatabase(TpFIBDatabase *database)
{
    // Owns the transaction and the query, so both go when the function is left, by an exception
    // too.
    TComponent owner(nullptr);
    auto *tr = new TpFIBTransaction(&owner);
    tr->SetDefaultDatabase(database);
    auto *q = new TpFIBQuery(&owner);
    q->SetDatabase(database);
    q->SetTransaction(tr);
    // Procedure bodies contain names with a leading colon, which must not be taken for query
    // parameters.
    q->SetParamCheck(false);
    tr->StartTransaction();
    // DDL must be committed before later statements can use what it made.
    for (const QString &statement : ScriptStatements(PassDatabaseScript())) {
        q->SQL()->SetText(statement);
        q->ExecQuery();
        // Each statement is committed on its own, so an error leaves the earlier ones in the
        // database. OpenPassDatabase relies on deleting the file, not on a rollback.
        tr->CommitRetaining();
    }
    tr->Commit();
}

bool OpenPassDatabase(TpFIBDatabase *database)
{
    const QString name = database->ConnectString();
    const QFileInfo file(name);
    // A remote name, an existing file or a missing folder all lead to a plain Open, whose error
    // goes to the caller.
    if (!IsLocalDatabaseName(name) || file.exists() || !file.absoluteDir().exists()) {
        database->Open();
        return false;
    }
    database->CreateDatabase();
    try {
        CreatePassDatabase(database);
    } catch (...) {
        // A half-made file would pass for a pass database at the next start.
        try {
            // Closed before the file is removed. The inner try keeps a failing Close from
            // replacing the original error.
            database->Close();
        } catch (const Exception &) {
            DropError("the error that stopped the creation is the one reported (rethrown below)");
        }
        QFile::remove(name);
        throw;
    }
    return true;
}

QString DatabaseProblemText(const QString &databaseName, const QString &engineMessage)
{
    const QString m = engineMessage.toLower();
    // A local name (no server in front) whose file or folder is not there.
    const bool local = !databaseName.contains(u':') || databaseName.indexOf(u':') == 1;
    // "/data/a.fdb" and "C:\a.fdb" count as local, the latter because its colon is at index 1;
    // "srv:/a.fdb" does not.
    if (local && !QFileInfo::exists(databaseName))
        return QStringLiteral("Файл базы данных не найден: %1").arg(databaseName);
    // The first match wins: a message with both "login" and "connection" is reported as wrong
    // credentials.
    if (m.contains(QLatin1String("password")) || m.contains(QLatin1String("login")))
        return QStringLiteral("Неверное имя пользователя или пароль базы данных %1").arg(databaseName);
    if (m.contains(QLatin1String("lock")) || m.contains(QLatin1String("in use")))
        return QStringLiteral("База данных %1 занята другой программой").arg(databaseName);
    if (m.contains(QLatin1String("network")) || m.contains(QLatin1String("connection")) ||
        m.contains(QLatin1String("unavailable")))
        return QStringLiteral("Сервер базы данных %1 недоступен").arg(databaseName);
    return QStringLiteral("Не удалось открыть базу данных %1").arg(databaseName);
}

} // namespace vel
