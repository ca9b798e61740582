#include "SqlTest.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace vel::udf::test {

namespace {

// The SYSDBA password the Debian package keeps for maintenance scripts; never printed.
std::string SysdbaPassword()
{
    std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("ISC_PASSWORD=", 0) != 0)
            continue;
        std::string value = line.substr(13);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

SqlTarget ChooseTarget()
{
    SqlTarget target;
    const char *server = std::getenv("VELMORA_UDF_SERVER");
    if (!server || std::string(server) != "1") {
        target.lockFolder = PrepareEmbeddedFirebird();
        target.database = MakeTempFolder("velmora-udf-sql") + "/udf.fdb";
        return target;
    }
    const char *dir = std::getenv("VELMORA_UDF_SERVER_DIR");
    if (geteuid() != 0)
        target.skipReason = "the server test needs root (it starts the system's Firebird server)";
    else if (!dir || access((std::string(dir) + "/ready").c_str(), F_OK) != 0)
        target.skipReason = "the Firebird server was not started by the udf_server_setup fixture";
    else
        target.login = {"SYSDBA", SysdbaPassword()};
    if (dir)
        target.database = "localhost:" + std::string(dir) + "/db/udf.fdb";
    return target;
}

} // namespace

// The database of this program; an embedded one goes with its folders when the program ends.
struct TestDatabase {
    SqlTarget target = ChooseTarget();
    std::unique_ptr<FbSession> session;
    ~TestDatabase()
    {
        session.reset();
        if (target.login.user.empty() && !target.database.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(target.database).parent_path(), ignored);
        }
        if (!target.lockFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(target.lockFolder, ignored);
        }
    }
};

FbSession *Database(std::string *skipReason)
{
    static TestDatabase db;
    const SqlTarget &target = db.target;
    std::unique_ptr<FbSession> &session = db.session;
    static std::string failure;
    if (!target.skipReason.empty()) {
        *skipReason = target.skipReason;
        return nullptr;
    }
    if (!session && failure.empty()) {
        try {
            session = std::make_unique<FbSession>(CreateUdfDatabase(target.database, target.login));
        } catch (const std::exception &e) {
            failure = e.what();
        }
    }
    if (!session)
        ADD_FAILURE() << "the test database could not be made: " << failure;
    return session.get();
}

} // namespace vel::udf::test
