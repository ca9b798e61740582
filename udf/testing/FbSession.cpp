// FbSession: a small Firebird C API client for the tests and benchmark of the function library.
#include "udf/testing/FbSession.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace vel::udf {

std::string PrepareEmbeddedFirebird()
{
    // The final 0 keeps a FIREBIRD value that is already set.
    setenv("FIREBIRD", CRLUDF_FIREBIRD_ROOT, 0);
    // A lock folder chosen from outside belongs to whoever set it, so the empty result leaves the
    // caller nothing to remove.
    if (std::getenv("FIREBIRD_LOCK"))
        return {};
    const std::string dir = MakeTempFolder("velmora-fblock");
    setenv("FIREBIRD_LOCK", dir.c_str(), 1);
    return dir;
}

namespace {

// Builds the connection parameters: a version byte, then for each entry a tag, a one-byte length
// and the value. "WIN1251" is stored as its tag, 7 and the seven letters. The single length byte
// limits a value to 255 bytes.
std::string Dpb(const FbLogin &login)
{
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    auto add = [&](char tag, const std::string &value) {
        dpb += tag;
        dpb += static_cast<char>(value.size());
        dpb += value;
    };
    add(isc_dpb_lc_ctype, "WIN1251");
    if (!login.user.empty()) {
        add(isc_dpb_user_name, login.user);
        add(isc_dpb_password, login.password);
    }
    return dpb;
}

std::string Message(const ISC_STATUS *status)
{
    std::string text;
    char line[1024];
    const ISC_STATUS *p = status;
    // Each call writes one message and moves p to the next, returning 0 after the last; p is a
    // separate cursor, so the caller's status pointer is unaffected.
    while (fb_interpret(line, sizeof line, &p)) {
        if (!text.empty())
            text += "; ";
        text += line;
    }
    return text;
}

// Room for one column's value in an output descriptor.
struct Column {
    std::vector<char> data;
    short nullIndicator = 0;
};

std::string FormatTimestamp(const ISC_TIMESTAMP &ts)
{
    std::tm t{};
    isc_decode_timestamp(&ts, &t);
    char text[48];
    // std::tm has no fraction of a second, so it is taken from timestamp_time, which counts
    // ten-thousandths: 15000 prints as 00:00:01.5000.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%04u", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<unsigned>(ts.timestamp_time % 10000));
    return text;
}

// The column's value as it lies in the buffer (which need not be aligned for T).
template <class T> T ColumnValue(const XSQLVAR &var)
{
    T v;
    std::memcpy(&v, var.sqldata, sizeof v);
    return v;
}

std::string FormatColumn(const XSQLVAR &var)
{
    char text[64];
    // The lowest bit of sqltype only says that the column may be NULL. Row sets it on each column,
    // so without the mask no case would match.
    switch (var.sqltype & ~1) {
    case SQL_VARYING: {
        // A VARYING value starts with its two-byte length and the characters follow; sqllen is
        // only the maximum.
        const auto length = ColumnValue<short>(var);
        return std::string(var.sqldata + sizeof length, static_cast<std::size_t>(length));
    }
    case SQL_TEXT:
        // CHAR values have no length of their own and keep their padding blanks.
        return std::string(var.sqldata, static_cast<std::size_t>(var.sqllen));
    case SQL_SHORT: return std::to_string(ColumnValue<short>(var));
    case SQL_LONG: return std::to_string(ColumnValue<ISC_LONG>(var));
    case SQL_INT64: return std::to_string(ColumnValue<ISC_INT64>(var));
    // 17 significant digits are enough to read back the same double.
    case SQL_DOUBLE: std::snprintf(text, sizeof text, "%.17g", ColumnValue<double>(var)); return text;
    case SQL_TIMESTAMP: return FormatTimestamp(ColumnValue<ISC_TIMESTAMP>(var));
    case SQL_TYPE_DATE: {
        ISC_TIMESTAMP v{};
        v.timestamp_date = ColumnValue<ISC_DATE>(var);
        // The time part is zero here, and the first 10 characters are YYYY-MM-DD.
        return FormatTimestamp(v).substr(0, 10);
    }
    case SQL_BOOLEAN:
        return *var.sqldata ? "true" : "false";
    default:
        throw FbError("unexpected column type " + std::to_string(var.sqltype));
    }
}

} // namespace

void FbSession::Check(const ISC_STATUS *status, const std::string &what) const
{
    // An error is a leading 1 followed by a nonzero code. With a zero code the vector may still
    // carry warnings, which are not thrown.
    if (status[0] == 1 && status[1])
        throw FbError(what + ": " + Message(status));
}

FbSession FbSession::Create(const std::string &database, const FbLogin &login)
{
    FbSession s;
    ISC_STATUS_ARRAY status;
    const std::string dpb = Dpb(login);
    isc_create_database(status, 0, database.c_str(), &s.db_, static_cast<short>(dpb.size()), dpb.data(), 0);
    // If this throws, s is destroyed on the way out and detaches any handle it already holds.
    s.Check(status, "create " + database);
    s.Execute("SELECT 1 FROM RDB$DATABASE"); // the engine is usable
    return s;
}

FbSession FbSession::Attach(const std::string &database, const FbLogin &login)
{
    FbSession s;
    ISC_STATUS_ARRAY status;
    const std::string dpb = Dpb(login);
    isc_attach_database(status, 0, database.c_str(), &s.db_, static_cast<short>(dpb.size()), dpb.data());
    s.Check(status, "attach " + database);
    return s;
}

FbSession::FbSession(FbSession &&other) noexcept : db_(other.db_)
{
    // Leaves the source without a handle, so that only one of the two objects detaches.
    other.db_ = 0;
}

FbSession::~FbSession()
{
    if (db_) {
        ISC_STATUS_ARRAY status;
        // The status is ignored, since a destructor has no good way to report a failure.
        isc_detach_database(status, &db_);
    }
}

namespace {

// One transaction per call: committed when the work succeeds, rolled back otherwise.
class Transaction {
public:
    explicit Transaction(isc_db_handle *db)
    {
        ISC_STATUS_ARRAY status;
        // Starts on one database with default transaction options. If it throws, the destructor
        // does not run, as the object was never completed.
        if (isc_start_transaction(status, &tr_, 1, db, 0, nullptr))
            throw FbError("start transaction: " + Message(status));
    }
    ~Transaction()
    {
        // A successful commit sets the handle to zero, so only work that was not committed is
        // rolled back, including after a failed commit.
        if (tr_) {
            ISC_STATUS_ARRAY status;
            isc_rollback_transaction(status, &tr_);
        }
    }
    void Commit()
    {
        ISC_STATUS_ARRAY status;
        if (isc_commit_transaction(status, &tr_))
            throw FbError("commit: " + Message(status));
    }
    isc_tr_handle *Handle() { return &tr_; }

private:
    isc_tr_handle tr_ = 0;
};

// Owns a statement handle. Declare it after the Transaction, so that it is dropped before a
// rollback runs.
struct Statement {
    Statement(isc_db_handle *db)
    {
        ISC_STATUS_ARRAY status;
        if (isc_dsql_allocate_statement(status, db, &handle))
            throw FbError("allocate statement: " + Message(status));
    }
    ~Statement()
    {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle, DSQL_drop);
    }
    isc_stmt_handle handle = 0;
};

using Sqlda = std::unique_ptr<XSQLDA, decltype(&std::free)>;

Sqlda MakeSqlda(int columns)
{
    // calloc zeroes the whole descriptor, so fields not set here start as 0 or null. The memory
    // comes from calloc and therefore needs std::free as its deleter.
    Sqlda da(static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(columns))), &std::free);
    da->version = SQLDA_VERSION1;
    // sqln is the number of columns there is room for; the server reports the number it needs in
    // sqld.
    da->sqln = static_cast<short>(columns);
    return da;
}

} // namespace

void FbSession::Execute(const std::string &sql)
{
    Transaction tr(&db_);
    ISC_STATUS_ARRAY status;
    isc_dsql_execute_immediate(status, &db_, tr.Handle(), 0, sql.c_str(),
                               SQL_DIALECT_V6, nullptr);
    // A throw here leaves tr uncommitted, and its destructor rolls back. The message quotes at
    // most 200 bytes of the statement.
    Check(status, sql.substr(0, 200));
    tr.Commit();
}

std::vector<FbValue> FbSession::Row(const std::string &sql)
{
    Transaction tr(&db_);
    Statement st(&db_);
    ISC_STATUS_ARRAY status;
    // Starts with room for one column. A query with three comes back with sqld 3 against sqln 1,
    // so a descriptor of the right size is made and described again.
    Sqlda out = MakeSqlda(1);
    isc_dsql_prepare(status, tr.Handle(), &st.handle, 0, sql.c_str(),
                     SQL_DIALECT_V6, out.get());
    Check(status, sql.substr(0, 200));
    if (out->sqld > out->sqln) {
        out = MakeSqlda(out->sqld);
        isc_dsql_describe(status, &st.handle, SQLDA_VERSION1, out.get());
        Check(status, "describe");
    }
    // Sized once and not resized afterwards, because the descriptor keeps pointers to the elements
    // and their buffers.
    std::vector<Column> columns(static_cast<std::size_t>(out->sqld));
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR &var = out->sqlvar[i];
        // sqllen leaves out the length prefix of a VARYING value, so room for it is added, plus 8
        // spare bytes: a sqllen of 10 gets 20.
        columns[i].data.resize(static_cast<std::size_t>(var.sqllen) + sizeof(short) + 8);
        var.sqldata = columns[i].data.data();
        var.sqlind = &columns[i].nullIndicator;
        // Marks the column as nullable, so that the fetch reports NULL through sqlind.
        var.sqltype |= 1;
    }
    isc_dsql_execute(status, tr.Handle(), &st.handle, SQLDA_VERSION1, nullptr);
    Check(status, sql.substr(0, 200));
    const ISC_STATUS fetched = isc_dsql_fetch(status, &st.handle, SQLDA_VERSION1, out.get());
    // 100 means that the query has no row left. Here that is an error, so callers get a row or an
    // exception.
    if (fetched == 100)
        throw FbError("no row: " + sql.substr(0, 200));
    Check(status, sql.substr(0, 200));
    std::vector<FbValue> row;
    for (int i = 0; i < out->sqld; ++i) {
        // A negative indicator means NULL, and the buffer then holds no value to format.
        if (columns[i].nullIndicator < 0)
            row.emplace_back(std::nullopt);
        else
            row.emplace_back(FormatColumn(out->sqlvar[i]));
    }
    tr.Commit();
    return row;
}

void FbSession::InsertBlob(const std::string &table, const std::string &idColumn, const std::string &blobColumn,
                           int id, const std::vector<std::string> &segments)
{
    Transaction tr(&db_);
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD blobId{};
    // The blob is created first, in the same transaction as the INSERT, which then stores its id.
    // If a later step fails, the rollback discards both.
    isc_create_blob2(status, &db_, tr.Handle(), &blob, &blobId, 0, nullptr);
    Check(status, "create blob");
    for (const std::string &segment : segments) {
        // Each call writes one segment, so the caller's division is kept. The length is 16 bits
        // wide, which limits a segment to 65535 bytes.
        isc_put_segment(status, &blob, static_cast<unsigned short>(segment.size()), segment.data());
        Check(status, "put segment");
    }
    // The blob has to be closed before its id is stored in a row.
    isc_close_blob(status, &blob);
    Check(status, "close blob");

    Statement st(&db_);
    // Parameters can stand for values only, so the table and column names become part of the SQL
    // text and must be valid identifiers.
    const std::string sql = "INSERT INTO " + table + " (" + idColumn + ", " + blobColumn + ") VALUES (?, ?)";
    isc_dsql_prepare(status, tr.Handle(), &st.handle, 0, sql.c_str(), SQL_DIALECT_V6, nullptr);
    Check(status, sql);
    Sqlda in = MakeSqlda(2);
    isc_dsql_describe_bind(status, &st.handle, SQLDA_VERSION1, in.get());
    Check(status, "describe bind");
    ISC_LONG idValue = id;
    // Replaces the described type with that of the local variable, and the server converts to the
    // column's type. The even type codes mean not nullable, so no indicator is needed. idValue and
    // blobId must outlive the execute call, which reads them through these pointers.
    in->sqlvar[0].sqltype = SQL_LONG;
    in->sqlvar[0].sqldata = reinterpret_cast<char *>(&idValue);
    in->sqlvar[0].sqllen = sizeof idValue;
    in->sqlvar[1].sqltype = SQL_BLOB;
    in->sqlvar[1].sqldata = reinterpret_cast<char *>(&blobId);
    in->sqlvar[1].sqllen = sizeof blobId;
    isc_dsql_execute(status, tr.Handle(), &st.handle, SQLDA_VERSION1, in.get());
    Check(status, sql);
    tr.Commit();
}

} // namespace vel::udf
