/*
 * Chooses where the test databases live and hands out one open session per character set, created
 * at the first request and reused afterwards. The target is decided once, when the first lookup
 * builds the static state: temporary folders for the embedded engine, or a folder on localhost
 * when the environment asks for the server. Sessions and failure messages are kept under the same
 * character set key. At program end the sessions close first, and then the embedded engine's
 * folders are deleted.
 */
#include "SqlTest.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
        // 13 is the length of "ISC_PASSWORD=". One matching pair of quotes around the value is
        // dropped below, so "abc" in quotes becomes abc.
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
        target.folder = MakeTempFolder("velmora-udf-sql");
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
        target.folder = "localhost:" + std::string(dir) + "/db";
    return target;
}

} // namespace

// The databases of this program; embedded ones go with their folder when the program ends.
struct TestDatabases {
    SqlTarget target = ChooseTarget();
    std::map<std::string, std::unique_ptr<FbSession>> sessions;
    std::map<std::string, std::string> failures;
    ~TestDatabases()
    {
        // The sessions must go before the folders, because the embedded engine works on the files
        // inside them.
        sessions.clear();
        std::error_code ignored;
        // An empty user marks the embedded target; a server folder has a localhost: prefix and is
        // no local path to delete.
        if (target.login.user.empty() && !target.folder.empty())
            std::filesystem::remove_all(target.folder, ignored);
        if (!target.lockFolder.empty())
            std::filesystem::remove_all(target.lockFolder, ignored);
    }
};

FbSession *Database(const std::string &charset, std::string *skipReason)
{
    static TestDatabases db;
    if (!db.target.skipReason.empty()) {
        *skipReason = db.target.skipReason;
        return nullptr;
    }
    std::unique_ptr<FbSession> &session = db.sessions[charset];
    std::string &failure = db.failures[charset];
    // A failed creation is remembered, so later tests report the same message without running isql
    // again.
    if (!session && failure.empty()) {
        try {
            const std::string database = db.target.folder + "/udf-" + charset + ".fdb";
            session = std::make_unique<FbSession>(CreateUdfDatabase(database, db.target.login, charset));
        } catch (const std::exception &e) {
            failure = e.what();
        }
    }
    if (!session)
        ADD_FAILURE() << "the " << charset << " test database could not be made: " << failure;
    return session.get();
}

} // namespace vel::udf::test
