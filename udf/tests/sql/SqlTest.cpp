#include "SqlTest.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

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

std::string TempFolder()
{
    char dir[] = "/tmp/velmora-udf-sql-XXXXXX";
    if (!mkdtemp(dir))
        throw FbError("cannot create a temporary folder");
    return dir;
}

SqlTarget ChooseTarget()
{
    SqlTarget target;
    const char *server = std::getenv("VELMORA_UDF_SERVER");
    if (!server || std::string(server) != "1") {
        target.lockFolder = PrepareEmbeddedFirebird();
        target.database = TempFolder() + "/udf.fdb";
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

// Runs isql-fb on a script; the login travels in its environment, not on its command line.
void RunIsql(const std::string &scriptPath, const FbLogin &login)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    if (!login.user.empty()) {
        env.push_back("ISC_USER=" + login.user);
        env.push_back("ISC_PASSWORD=" + login.password);
    }
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "isql-fb", bail = "-bail", quiet = "-q", input = "-i", path = scriptPath;
    char *argv[] = {program.data(), bail.data(), quiet.data(), input.data(), path.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "isql-fb", nullptr, nullptr, argv, envp.data()) != 0)
        throw FbError("cannot start isql-fb");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw FbError("isql-fb failed on " + scriptPath);
}

std::unique_ptr<FbSession> CreateDatabase(const SqlTarget &target)
{
    const std::string folder = TempFolder();
    const std::string script = folder + "/create.sql";
    std::ofstream(script) << "SET SQL DIALECT 3;\n"
                          << "CREATE DATABASE '" << target.database << "' DEFAULT CHARACTER SET WIN1251;\n"
                          << "INPUT '" << CRLUDF_SCRIPT_PATH << "';\n"
                          << "COMMIT;\n";
    RunIsql(script, target.login);
    std::filesystem::remove_all(folder);
    return std::make_unique<FbSession>(FbSession::Attach(target.database, target.login));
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
            session = CreateDatabase(target);
        } catch (const std::exception &e) {
            failure = e.what();
        }
    }
    if (!session)
        ADD_FAILURE() << "the test database could not be made: " << failure;
    return session.get();
}

} // namespace vel::udf::test
