#pragma once
// One DSQL statement on an attachment: prepare, bind the values of its parameters, execute,
// fetch rows. Values cross as Variants: text as QString (through the connection's
// character set), exact numbers as integers or Currency (scale up to 4) or doubles, dates
// and times as TDateTime, Booleans, binary data as byte arrays, NULL as Null.
#include "platform/db/SQLParams.h"
#include "platform/variant/Variant.h"
#include <ibase.h>
#include <memory>
#include <vector>

namespace vel {

class TpFIBDatabase;
class TpFIBTransaction;

// A column of a result or a parameter as Firebird describes it.
struct TFIBColumn {
    QString Name;     // the alias (the column's name in the result)
    QString SQLName;  // the column of the table it comes from; the alias for an expression
    QString RelName;  // that table; empty for an expression
    short SQLType = 0; // without the NULL flag
    short SubType = 0;
    short Scale = 0;
    short Length = 0;  // bytes
    bool Nullable = true;
    int CharsetId() const { return SubType & 0xFF; }
};

class TFIBStatement {
public:
    explicit TFIBStatement(QString ownerName);
    ~TFIBStatement();
    TFIBStatement(const TFIBStatement &) = delete;
    TFIBStatement &operator=(const TFIBStatement &) = delete;

    void SetOwnerName(const QString &name) { FOwner = name; }
    // Prepares the text (":name" and "?name" become positional unless paramCheck is off)
    // unless the same text is prepared already on the same attachment.
    void Prepare(TpFIBDatabase *db, TpFIBTransaction *tr, const QString &sql, bool paramCheck = true);
    bool Prepared() const { return FHandle != 0; }
    // Frees the statement on the server.
    void Unprepare();
    // The attachment is gone: forget the handle without asking the server.
    void Drop();

    const QStringList &ParamNames() const { return FParamNames; }
    const std::vector<TFIBColumn> &Columns() const { return FColumns; }
    const std::vector<TFIBColumn> &Params() const { return FParams; }
    bool IsSelect() const;
    bool HasOutputRow() const { return !FColumns.empty() && !IsSelect(); }

    // Runs it with one value per "?"; a select opens its cursor, an EXECUTE PROCEDURE with
    // outputs keeps its row for OutputRow.
    void Execute(TpFIBTransaction *tr, const std::vector<Variant> &values);
    // The next row of the open cursor; false (and the cursor closed) at its end.
    bool Fetch(std::vector<Variant> &row);
    bool CursorOpen() const { return FCursorOpen; }
    void CloseCursor();
    TpFIBTransaction *CursorTransaction() const { return FCursorOpen ? FTransaction : nullptr; }
    const std::vector<Variant> &OutputRow() const { return FOutputRow; }
    // Rows changed by the last insert, update or delete.
    int RowsAffected();

private:
    struct Buffers;
    void Describe();
    void ReadRow(std::vector<Variant> &row);
    QString What(const QString &action) const;

    QString FOwner;
    TpFIBDatabase *FDatabase = nullptr;
    TpFIBTransaction *FTransaction = nullptr;
    isc_stmt_handle FHandle = 0;
    QString FText;
    bool FParamCheck = true;
    QStringList FParamNames;
    int FType = 0;
    std::vector<TFIBColumn> FColumns;
    std::vector<TFIBColumn> FParams;
    std::unique_ptr<Buffers> FBuf;
    bool FCursorOpen = false;
    std::vector<Variant> FOutputRow;
};

// TDateTime (days since 1899-12-30) and Firebird's dates and times.
double DateTimeFromISC(ISC_DATE date, ISC_TIME time);
ISC_TIMESTAMP DateTimeToISC(double value);
// Byte arrays (varArray | varByte) to and from bytes.
Variant BytesToVariant(const QByteArray &bytes);
QByteArray VariantToBytes(const Variant &value);

} // namespace vel
