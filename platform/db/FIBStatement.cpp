// TFIBStatement: prepare, bind, execute and fetch of one DSQL statement, values converted to and
// from Variants.
#include "platform/db/FIBStatement.h"
#include "platform/db/FIBTransaction.h"
#include "platform/rtl/DroppedError.h"
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vel {

namespace {

// Wraps the Firebird DSQL calls for one statement and converts values between Variants and the
// client's buffers. Prepare allocates the handle and Describe sizes the buffers from what the
// server reports; Execute then binds the values by position and runs the statement. A select
// leaves a cursor for Fetch, and a statement with an output row delivers it at once; both go
// through ReadRow. The descriptors point into the vectors of Buffers, so those must outlive each
// client call. Unprepare frees the handle on the server, while Drop only forgets it.
constexpr int MJDOfDelphiEpoch = 15018; // 1899-12-30 counted from 1858-11-17
constexpr double TimeUnitsPerDay = 864000000.0; // ISC_TIME counts 1/10000 s
constexpr int OctetsCharset = 1;

struct SqldaDeleter {
    void operator()(XSQLDA *p) const { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

SqldaPtr MakeSqlda(int n)
{
    // XSQLDA has room for one variable built in, and its length macro counts from there, so the
    // size is never asked for with 0.
    n = std::max(n, 1);
    auto *p = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (!p)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    p->version = SQLDA_VERSION1;
    // sqln is the room available; the server answers in sqld how many entries it needs, and
    // Describe compares the two.
    p->sqln = short(n);
    return SqldaPtr(p);
}

// The names in an XSQLVAR come with a length and need not end in a zero byte.
QString Name(const char *text, short length) { return QString::fromUtf8(text, length).trimmed(); }

TFIBColumn ColumnOf(const XSQLVAR &v)
{
    TFIBColumn c;
    c.Name = Name(v.aliasname, v.aliasname_length);
    c.SQLName = Name(v.sqlname, v.sqlname_length);
    c.RelName = Name(v.relname, v.relname_length);
    // An expression has no table behind it, so its alias serves as the SQL name too.
    if (c.SQLName.isEmpty() || c.RelName.isEmpty())
        c.SQLName = c.Name;
    // The lowest bit of sqltype is the nullable flag: 449 is SQL_VARYING (448) that may be null.
    // The types are compared without it.
    c.SQLType = short(v.sqltype & ~1);
    c.SubType = v.sqlsubtype;
    c.Scale = v.sqlscale;
    c.Length = v.sqllen;
    c.Nullable = (v.sqltype & 1) != 0;
    return c;
}

qint64 Pow10(int n)
{
    // Gives 1 for zero or a negative n; 18 is the largest power that fits qint64.
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// An exact decimal text ("-12.345") as an integer scaled by 10^digits; false when it is not one.
bool ParseScaled(const QString &text, int digits, qint64 &out)
{
    const QString s = text.trimmed();
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
    const QRegularExpressionMatch m = re.match(s);
    // A sign or separator alone is refused, but "5." and ".5" pass. A comma counts as the decimal
    // separator as well.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    QString frac = m.captured(3);
    // Only the first dropped digit decides. "-12.345" with 2 digits keeps "34", sees the 5, makes
    // 1234 + 1 and returns -1235, so halves round away from zero.
    const bool roundUp = frac.size() > digits && frac[digits] >= QLatin1Char('5');
    frac = frac.left(digits).leftJustified(digits, QLatin1Char('0'));
    bool ok = true;
    // Digits too many for qint64 make the conversion fail, and ScaledValue then goes on to its
    // range check by way of double.
    qint64 v = (m.captured(2) + frac).toLongLong(&ok);
    if (!ok && !(m.captured(2) + frac).isEmpty())
        return false;
    v += roundUp ? 1 : 0;
    out = m.captured(1) == QLatin1String("-") ? -v : v;
    return true;
}

qint64 ScaledValue(const Variant &value, int digits, const QString &what)
{
    const Variant v = value.Value();
    // Exact routes come first and double is the last resort, because a double holds only about 15
    // to 17 significant digits.
    if (digits == 0)
        return v.AsInt64();
    if (v.BaseType() == varCurrency && digits <= 4)
        return v.VCurrency().Value / Pow10(4 - digits); // exact
    if (v.IsString()) {
        qint64 scaled;
        if (ParseScaled(v.VString(), digits, scaled))
            return scaled;
    }
    const double d = std::round(v.AsDouble() * double(Pow10(digits)));
    // The limit lies just under the qint64 maximum of about 9.22e18; converting a larger double,
    // an infinity or a NaN would be undefined.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        throw EDatabaseError(QStringLiteral("The value of %1 is out of range").arg(what));
    return qint64(d);
}

Variant ScaledToVariant(qint64 v, int scale)
{
    if (scale == 0)
        return Variant::FromInt64(v);
    const int digits = -scale;
    // Currency counts in 1/10000, so up to four decimals stay exact: 1235 at scale -2 becomes
    // 123500, which is 12.35. With more decimals the result is a double.
    if (digits <= 4) {
        Currency c;
        c.Value = v * Pow10(4 - digits);
        return Variant(c);
    }
    return Variant(double(v) / double(Pow10(digits)));
}

} // namespace

double DateTimeFromISC(ISC_DATE date, ISC_TIME time)
{
    const double days = double(date) - MJDOfDelphiEpoch;
    const double frac = double(time) / TimeUnitsPerDay;
    // In this format the fraction counts away from zero but still means time after midnight. Day
    // 15017 at 06:00 (216000000 units) gives -1 - 0.25 = -1.25, and DateTimeToISC splits that back
    // into the same pair.
    return days >= 0 ? days + frac : days - frac; // before 1899 the time still counts forward
}

ISC_TIMESTAMP DateTimeToISC(double value)
{
    double days = std::trunc(value);
    double units = std::round(std::fabs(value - days) * TimeUnitsPerDay);
    // ISC_TIME must stay below one full day, but rounding can reach it: 1.99999999999 gives
    // 864000000 units and becomes day 2 at time 0.
    if (units >= TimeUnitsPerDay) {
        units = 0;
        days += value >= 0 ? 1 : -1;
    }
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(days + MJDOfDelphiEpoch);
    ts.timestamp_time = ISC_TIME(units);
    return ts;
}

Variant BytesToVariant(const QByteArray &bytes)
{
    // The bounds are inclusive: three bytes give 0 to 2.
    Variant v = VarArrayCreate({0, int32_t(bytes.size()) - 1}, varByte);
    for (int32_t i = 0; i < bytes.size(); ++i)
        v.ArrayPut({i}, Variant::FromByte(uint8_t(bytes[i])));
    return v;
}

QByteArray VariantToBytes(const Variant &value)
{
    const Variant v = value.Value();
    if (!v.IsArray())
        throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (Array Byte)")
                                        .arg(VarTypeAsText(v.VarType())));
    QByteArray out;
    // Uses the array's own bounds, so it need not start at 0.
    for (int32_t i = v.ArrayLowBound(1); i <= v.ArrayHighBound(1); ++i)
        out += char(v.ArrayGet({i}).AsInteger());
    return out;
}

// The sqldata and sqlind pointers in Out and In refer to the vectors beside them. Describe sets
// those of Out once per prepare, Execute sets those of In on each run; resizing a vector without
// setting them again would leave them dangling.
struct TFIBStatement::Buffers {
    SqldaPtr Out;
    std::vector<std::vector<char>> OutData;
    std::vector<short> OutNull;
    SqldaPtr In;
    std::vector<QByteArray> InData;
    std::vector<short> InNull;
};

TFIBStatement::TFIBStatement(QString ownerName) : FOwner(std::move(ownerName)), FBuf(new Buffers) {}

TFIBStatement::~TFIBStatement()
{
    // Unprepare can raise when the server refuses, and an exception must not leave a destructor.
    try {
        Unprepare();
    } catch (const Exception &) {
        DropError("the statement could not be unprepared; its handle is let go without the server",
                  TDropKind::Noteworthy);
        Drop();
    }
}

QString TFIBStatement::What(const QString &action) const { return action + QLatin1Char(' ') + FOwner; }

bool TFIBStatement::IsSelect() const
{
    return FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd;
}

void TFIBStatement::Prepare(TpFIBDatabase *db, TpFIBTransaction *tr, const QString &sql, bool paramCheck)
{
    // Running the same text again on the same database costs no new prepare. ParamCheck is part of
    // the test because it changes the text sent to the server.
    if (Prepared() && db == FDatabase && sql == FText && paramCheck == FParamCheck)
        return;
    Unprepare();
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("The SQL text of %1 is empty").arg(FOwner));
    db->CheckConnected();
    tr->EnsureActive();
    TParsedSQL parsed;
    if (paramCheck)
        parsed = ParseSQLParams(sql);
    else
        parsed.SQL = sql;
    const QByteArray text = db->Charset().Encode(parsed.SQL, QStringLiteral("the SQL text of ") + FOwner);

    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, db->Handle(), &FHandle);
    db->Check(status, What(QStringLiteral("Cannot prepare")));
    // Set before the prepare call, so that Unprepare below can already report through it.
    FDatabase = db;
    FBuf->Out = MakeSqlda(16);
    if (isc_dsql_prepare(status, tr->Handle(), &FHandle, 0, text.constData(), ushort(db->SQLDialect()), FBuf->Out.get())) {
        ISC_STATUS_ARRAY saved;
        std::copy(status, status + ISC_STATUS_LENGTH, saved);
        // The handle was allocated above, so a failed prepare has to give it back before the error
        // is raised.
        Unprepare();
        db->Check(saved, What(QStringLiteral("Cannot prepare")));
    }
    // Recorded only after the server has accepted the text, so the shortcut at the top cannot
    // match a rejected one.
    FText = sql;
    FParamCheck = paramCheck;
    FParamNames = parsed.Names;
    Describe();
}

void TFIBStatement::Describe()
{
    ISC_STATUS_ARRAY status;
    const char item = isc_info_sql_stmt_type;
    char info[16] = {};
    isc_dsql_sql_info(status, &FHandle, 1, &item, sizeof info, info);
    FDatabase->Check(status, What(QStringLiteral("Cannot prepare")));
    // The reply is one item byte, a two-byte length and the value, low byte first. Item, 4 0, 1 0
    // 0 0 reads as length 4 and value 1.
    FType = info[0] == isc_info_sql_stmt_type ? int(isc_vax_integer(info + 3, short(isc_vax_integer(info + 1, 2)))) : 0;

    XSQLDA *out = FBuf->Out.get();
    // The prepare call fills only what fits. With 20 columns against 16 places, a larger
    // descriptor is made and the columns are described again.
    if (out->sqld > out->sqln) {
        FBuf->Out = MakeSqlda(out->sqld);
        out = FBuf->Out.get();
        isc_dsql_describe(status, &FHandle, 1, out);
        FDatabase->Check(status, What(QStringLiteral("Cannot describe")));
    }
    FColumns.clear();
    // Sized in full before the loop, so the addresses taken there stay valid.
    FBuf->OutData.assign(size_t(out->sqld), {});
    FBuf->OutNull.assign(size_t(out->sqld), 0);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR &v = out->sqlvar[i];
        // Has to run before sqltype is overwritten below, or each column would be recorded as
        // nullable.
        FColumns.push_back(ColumnOf(v));
        const short type = short(v.sqltype & ~1);
        // VARYING puts a two-byte length before its text, so sqllen 40 needs 42 bytes. Other types
        // get at least 8.
        const size_t size = type == SQL_VARYING ? size_t(v.sqllen) + 2 : size_t(std::max<short>(v.sqllen, 8));
        FBuf->OutData[size_t(i)].assign(size, 0);
        v.sqldata = FBuf->OutData[size_t(i)].data();
        // Asking for the nullable form makes the client fill the indicator that ReadRow tests on
        // each column.
        v.sqltype = short(type | 1);
        v.sqlind = &FBuf->OutNull[size_t(i)];
    }

    FBuf->In = MakeSqlda(16);
    isc_dsql_describe_bind(status, &FHandle, 1, FBuf->In.get());
    FDatabase->Check(status, What(QStringLiteral("Cannot describe the parameters of")));
    if (FBuf->In->sqld > FBuf->In->sqln) {
        FBuf->In = MakeSqlda(FBuf->In->sqld);
        isc_dsql_describe_bind(status, &FHandle, 1, FBuf->In.get());
        FDatabase->Check(status, What(QStringLiteral("Cannot describe the parameters of")));
    }
    FParams.clear();
    for (int i = 0; i < FBuf->In->sqld; ++i)
        FParams.push_back(ColumnOf(FBuf->In->sqlvar[i]));
    // Execute looks up a name for each parameter. Text sent with paramCheck off has none, so empty
    // names fill the gap and messages say "parameter 1" instead.
    while (FParamNames.size() < qsizetype(FParams.size()))
        FParamNames << QString();
}

void TFIBStatement::Unprepare()
{
    if (!FHandle)
        return;
    FCursorOpen = false;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &FHandle, DSQL_drop);
    // The state is cleared before the error check: even when the free fails, the object no longer
    // holds the handle.
    FHandle = 0;
    FText.clear();
    if (StatusFailed(status) && FDatabase)
        FDatabase->Check(status, What(QStringLiteral("Cannot free")));
}

void TFIBStatement::Drop()
{
    FHandle = 0; // the client frees statements of a detached attachment with it
    FCursorOpen = false;
    FText.clear();
}

void TFIBStatement::Execute(TpFIBTransaction *tr, const std::vector<Variant> &values)
{
    if (!Prepared())
        throw EDatabaseError(QStringLiteral("%1 is not prepared").arg(FOwner));
    // A statement whose cursor is still open cannot be executed again.
    if (FCursorOpen)
        CloseCursor();
    tr->EnsureActive();
    TpFIBDatabase *db = FDatabase;
    XSQLDA *in = FBuf->In.get();
    const size_t n = size_t(in->sqld);
    FBuf->InData.assign(n, {});
    FBuf->InNull.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        XSQLVAR &var = in->sqlvar[i];
        const TFIBColumn &desc = FParams[i];
        const QString what = FParamNames[qsizetype(i)].isEmpty() ? QStringLiteral("parameter %1").arg(i + 1)
                                                                  : QStringLiteral("parameter ") + FParamNames[qsizetype(i)];
        // Parameters beyond the end of values are sent as NULL.
        const Variant value = i < values.size() ? values[i].Value() : Variant::Null();
        QByteArray &data = FBuf->InData[i];
        var.sqlind = &FBuf->InNull[i];
        var.sqlscale = desc.Scale;
        var.sqlsubtype = desc.SubType;
        // A fixed-size value as it goes to the server: its bytes, its type (nullable), its length.
        const auto put = [&](const auto &v, int type) {
            // Copies the bytes, because the converted values are locals that are gone by the time
            // the statement is executed.
            data = QByteArray(reinterpret_cast<const char *>(&v), sizeof v);
            var.sqltype = short(type | 1);
            var.sqllen = short(sizeof v);
        };
        if (value.IsNull() || value.IsEmpty()) {
            // The indicator -1 makes it NULL; the buffer is still given a valid size and type. A
            // parameter of type SQL_NULL, as in "? IS NULL", goes as an empty VARYING.
            FBuf->InNull[i] = -1;
            var.sqltype = short(desc.SQLType == SQL_NULL ? SQL_VARYING | 1 : desc.SQLType | 1);
            data = QByteArray(std::max<int>(desc.Length, 8) + 2, '\0');
            var.sqllen = desc.SQLType == SQL_NULL ? 0 : desc.Length;
        } else {
            try {
                switch (desc.SQLType) {
                case SQL_SHORT:
                case SQL_LONG:
                case SQL_INT64: {
                    // All integer widths are sent as INT64 with the parameter's own scale, and the
                    // server converts to the declared type. For scale -2 the text "12.345" is sent
                    // as 1235.
                    const qint64 scaled = ScaledValue(value, -desc.Scale, what);
                    put(scaled, SQL_INT64);
                    break;
                }
                case SQL_FLOAT:
                case SQL_DOUBLE:
                case SQL_D_FLOAT: {
                    const double d = value.AsDouble();
                    put(d, SQL_DOUBLE);
                    break;
                }
                case SQL_TYPE_DATE:
                case SQL_TYPE_TIME:
                case SQL_TIMESTAMP: {
                    // Converted as a whole even for a DATE or TIME, which then takes just its
                    // half.
                    const ISC_TIMESTAMP ts = DateTimeToISC(value.AsDate());
                    if (desc.SQLType == SQL_TYPE_DATE)
                        put(ts.timestamp_date, SQL_TYPE_DATE);
                    else if (desc.SQLType == SQL_TYPE_TIME)
                        put(ts.timestamp_time, SQL_TYPE_TIME);
                    else
                        put(ts, SQL_TIMESTAMP);
                    break;
                }
                case SQL_BOOLEAN: {
                    const char b = value.AsBoolean() ? 1 : 0;
                    put(b, SQL_BOOLEAN);
                    break;
                }
                case SQL_BLOB: {
                    // An array goes byte for byte and subtype 1 is text in the connection's
                    // charset; a string for another subtype is stored as UTF-8.
                    const QByteArray bytes = value.IsArray() ? VariantToBytes(value)
                                                             : (desc.SubType == 1 ? db->Charset().Encode(value.AsString(), what)
                                                                                  : value.AsString().toUtf8());
                    ISC_QUAD id{};
                    isc_blob_handle blob = 0;
                    ISC_STATUS_ARRAY status;
                    isc_create_blob2(status, db->Handle(), tr->Handle(), &blob, &id, 0, nullptr);
                    db->Check(status, What(QStringLiteral("Cannot write a blob of")));
                    // A segment's length is an unsigned short, so the data goes in pieces: 70000
                    // bytes make 32768, 32768 and 4464. Empty data writes no segment and leaves an
                    // empty blob.
                    for (qsizetype pos = 0; pos < bytes.size(); pos += 32768) {
                        const qsizetype len = std::min<qsizetype>(32768, bytes.size() - pos);
                        if (isc_put_segment(status, &blob, ushort(len), bytes.constData() + pos)) {
                            // The cancel gets its own status array, so the error reported next is
                            // still that of the failed write.
                            ISC_STATUS_ARRAY ignored;
                            isc_cancel_blob(ignored, &blob);
                            db->Check(status, What(QStringLiteral("Cannot write a blob of")));
                        }
                    }
                    isc_close_blob(status, &blob);
                    db->Check(status, What(QStringLiteral("Cannot write a blob of")));
                    // What is bound is the blob's id; the content has already been written in the
                    // same transaction.
                    put(id, SQL_BLOB);
                    break;
                }
                default: { // text, and parameters Firebird leaves untyped
                    // For the OCTETS charset each character stands for one byte, hence Latin-1 and
                    // not the connection's charset.
                    const QByteArray bytes = value.IsArray() ? VariantToBytes(value)
                                           : desc.CharsetId() == OctetsCharset && desc.SQLType != SQL_NULL
                                               ? value.AsString().toLatin1()
                                               : db->Charset().Encode(value.AsString(), what);
                    // With its two-byte length the text then takes at most 32767 bytes, and
                    // sqllen, a short, can hold its size.
                    if (bytes.size() > 32765)
                        throw EDatabaseError(QStringLiteral("The text of %1 is too long").arg(what));
                    const quint16 len = quint16(bytes.size());
                    // VARYING layout: the length in native byte order, then the bytes. "abc" takes
                    // 5 bytes, while sqllen says 3.
                    data = QByteArray(reinterpret_cast<const char *>(&len), 2) + bytes;
                    var.sqltype = SQL_VARYING | 1;
                    var.sqllen = short(bytes.size());
                    if (desc.SQLType == SQL_NULL)
                        var.sqlsubtype = 0;
                    break;
                }
                }
            } catch (const EVariantError &e) {
                // Conversion errors know only the value, so the parameter and statement are named
                // here.
                throw EDatabaseError(QStringLiteral("Cannot pass the value of %1 to %2: %3").arg(what, FOwner, e.Message()));
            }
        }
        // Taken last, once data has its final content; a later assignment could move the bytes.
        var.sqldata = data.data();
    }

    ISC_STATUS_ARRAY status;
    FOutputRow.clear();
    if (HasOutputRow()) {
        // The single output row comes back with the call itself, so no cursor is opened.
        isc_dsql_execute2(status, tr->Handle(), &FHandle, ushort(db->SQLDialect()), n ? in : nullptr, FBuf->Out.get());
        // ReadRow opens blobs in FTransaction, so it must be set before the row is read.
        FTransaction = tr;
        db->Check(status, What(QStringLiteral("Cannot execute")));
        ReadRow(FOutputRow);
        return;
    }
    isc_dsql_execute(status, tr->Handle(), &FHandle, ushort(db->SQLDialect()), n ? in : nullptr);
    db->Check(status, What(QStringLiteral("Cannot execute")));
    FTransaction = tr;
    // Reached only when the execution succeeded; Fetch and CloseCursor rely on this flag.
    FCursorOpen = IsSelect();
}

bool TFIBStatement::Fetch(std::vector<Variant> &row)
{
    if (!FCursorOpen)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &FHandle, ushort(FDatabase->SQLDialect()), FBuf->Out.get());
    // 100 is the client's end-of-rows result, not an error. The cursor is closed, and further
    // calls return false.
    if (rc == 100) {
        CloseCursor();
        return false;
    }
    if (rc != 0) {
        // Cleared before raising, so no later call reads on from a failed cursor.
        FCursorOpen = false;
        FDatabase->Check(status, What(QStringLiteral("Cannot fetch a row of")));
    }
    ReadRow(row);
    return true;
}

void TFIBStatement::CloseCursor()
{
    if (!FCursorOpen)
        return;
    FCursorOpen = false;
    ISC_STATUS_ARRAY status;
    // DSQL_close ends the cursor but keeps the statement prepared, unlike the DSQL_drop in
    // Unprepare.
    isc_dsql_free_statement(status, &FHandle, DSQL_close);
    FDatabase->Check(status, What(QStringLiteral("Cannot close the cursor of")));
}

int TFIBStatement::RowsAffected()
{
    const char item = isc_info_sql_records;
    char info[64] = {};
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &FHandle, 1, &item, sizeof info, info);
    FDatabase->Check(status, What(QStringLiteral("Cannot count the rows of")));
    if (info[0] != isc_info_sql_records)
        return 0;
    int count = 0;
    // After the item byte and total length come groups of a code, a two-byte length and a count.
    // Inserts, updates and deletes are added up, so 3 updated and 2 inserted rows give 5; the
    // count of selected rows is skipped.
    for (const char *p = info + 3; *p != isc_info_end;) {
        const char code = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        if (code == isc_info_req_update_count || code == isc_info_req_delete_count || code == isc_info_req_insert_count)
            count += int(isc_vax_integer(p, len));
        p += len;
    }
    return count;
}

void TFIBStatement::ReadRow(std::vector<Variant> &row)
{
    const XSQLDA *out = FBuf->Out.get();
    row.resize(size_t(out->sqld));
    const TFIBCharset &cs = FDatabase->Charset();
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR &v = out->sqlvar[i];
        Variant &cell = row[size_t(i)];
        // Describe made each column nullable, so the indicator is there to read whatever the
        // column's declaration.
        if (*v.sqlind == -1) {
            cell = Variant::Null();
            continue;
        }
        const char *d = v.sqldata;
        const TFIBColumn &c = FColumns[size_t(i)];
        switch (c.SQLType) {
        case SQL_TEXT: {
            if (c.CharsetId() == OctetsCharset) {
                cell = BytesToVariant(QByteArray(d, v.sqllen));
                break;
            }
            qsizetype len = v.sqllen;
            // Works on bytes before decoding: "ab" in 12 bytes loses ten blanks and keeps 2.
            // Blanks stored on purpose at the end go too.
            while (len > 0 && d[len - 1] == ' ')
                --len; // CHAR pads with blanks (four per character in UTF8)
            cell = cs.Decode(d, len);
            break;
        }
        case SQL_VARYING: {
            quint16 len;
            // Copied because the buffer is plain char storage, and a cast pointer would assume an
            // alignment and type it does not promise.
            std::memcpy(&len, d, 2);
            cell = c.CharsetId() == OctetsCharset ? BytesToVariant(QByteArray(d + 2, len)) : Variant(cs.Decode(d + 2, len));
            break;
        }
        case SQL_SHORT: {
            qint16 x;
            std::memcpy(&x, d, 2);
            // A scale makes it a decimal: 150 at scale -2 is 1.5. Without one the small integer
            // type is kept.
            cell = c.Scale ? ScaledToVariant(x, c.Scale) : Variant::FromSmallint(x);
            break;
        }
        case SQL_LONG: {
            qint32 x;
            std::memcpy(&x, d, 4);
            cell = c.Scale ? ScaledToVariant(x, c.Scale) : Variant(int(x));
            break;
        }
        case SQL_INT64: {
            qint64 x;
            std::memcpy(&x, d, 8);
            cell = ScaledToVariant(x, c.Scale);
            break;
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, d, 4);
            cell = Variant(double(x));
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, d, 8);
            cell = Variant(x);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, d, sizeof x);
            cell = Variant::FromDate(DateTimeFromISC(x, 0));
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, d, sizeof x);
            // A time alone is the fraction of a day: 216000000 units give 0.25, or 06:00.
            cell = Variant::FromDate(double(x) / TimeUnitsPerDay);
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            std::memcpy(&x, d, sizeof x);
            cell = Variant::FromDate(DateTimeFromISC(x.timestamp_date, x.timestamp_time));
            break;
        }
        case SQL_BOOLEAN:
            cell = Variant(*d != 0);
            break;
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, d, sizeof id);
            ISC_STATUS_ARRAY status;
            isc_blob_handle blob = 0;
            // The row holds just the blob's id, so the content is fetched now, in the transaction
            // that ran the statement.
            isc_open_blob2(status, FDatabase->Handle(), FTransaction->Handle(), &blob, &id, 0, nullptr);
            FDatabase->Check(status, What(QStringLiteral("Cannot read a blob of")));
            QByteArray bytes;
            char segment[32768];
            unsigned short got = 0;
            for (;;) {
                const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
                // isc_segment means that the segment was longer than the buffer; the part received
                // is valid and the next call continues it.
                if (rc != 0 && rc != isc_segment)
                    break;
                bytes.append(segment, got);
            }
            // The loop also ends on errors, and only isc_segstr_eof marks a complete read. On an
            // error the blob is closed with a separate status, which keeps the cause.
            if (status[1] != isc_segstr_eof) {
                ISC_STATUS_ARRAY ignored;
                isc_close_blob(ignored, &blob);
                FDatabase->Check(status, What(QStringLiteral("Cannot read a blob of")));
            }
            isc_close_blob(status, &blob);
            cell = c.SubType == 1 ? Variant(cs.Decode(bytes.constData(), bytes.size())) : BytesToVariant(bytes);
            break;
        }
        default:
            // An unknown type raises an error, as its bytes cannot be interpreted.
            throw EDatabaseError(QStringLiteral("Column %1 of %2 has a type this layer does not read (%3)")
                                     .arg(c.Name, FOwner)
                                     .arg(c.SQLType));
        }
    }
}

} // namespace vel
