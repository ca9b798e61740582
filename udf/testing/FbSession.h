#pragma once
// A small client of the Firebird C API for the tests and the benchmark of the function
// library: attach or create a database, run statements, read one row as texts.
#include <ibase.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vel::udf {

class FbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Points this process's embedded engine at the private configuration of the build tree
// (UdfAccess restricted to the library's folder) with a lock folder of its own. Must run
// before the first call into the client library. Returns the lock folder it made (empty
// when FIREBIRD_LOCK was set already), for the caller to remove when it is done.
std::string PrepareEmbeddedFirebird();

struct FbLogin {
    std::string user, password; // empty: embedded, no login
};

using FbValue = std::optional<std::string>; // NULL is nullopt

class FbSession {
public:
    // Texts travel as Windows-1251.
    static FbSession Create(const std::string &database, const FbLogin &login = {});
    static FbSession Attach(const std::string &database, const FbLogin &login = {});
    FbSession(FbSession &&other) noexcept;
    ~FbSession();

    void Execute(const std::string &sql);
    // The first row of a query; every column as text (numbers in C notation, doubles with
    // 17 digits, timestamps as YYYY-MM-DD HH:MM:SS.ffff).
    std::vector<FbValue> Row(const std::string &sql);
    FbValue Value(const std::string &sql) { return Row(sql).at(0); }
    // INSERT INTO <table> (<idColumn>, <blobColumn>) VALUES (id, a blob written in these segments).
    void InsertBlob(const std::string &table, const std::string &idColumn, const std::string &blobColumn,
                    int id, const std::vector<std::string> &segments);

private:
    FbSession() = default;
    void Check(const ISC_STATUS *status, const std::string &what) const;

    isc_db_handle db_ = 0;
};

// A new folder under /tmp named <prefix>-XXXXXX.
std::string MakeTempFolder(const std::string &prefix);

// Creates a database (WIN1251 unless another default character set is named) and declares
// every function from the shipped script, through isql-fb as a database administrator
// would; then attaches to it.
FbSession CreateUdfDatabase(const std::string &database, const FbLogin &login = {},
                            const std::string &charset = "WIN1251");

} // namespace vel::udf
