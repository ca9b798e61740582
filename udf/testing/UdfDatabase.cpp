// A test database made with isql in a temporary folder, with the library's functions declared.
#include "udf/testing/FbSession.h"
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char **environ;

namespace vel::udf {

// mkdtemp overwrites the six X in place, so the pattern must be a writable string, and afterwards
// it holds the real path that is returned. The caller owns the folder and has to remove it.
std::string MakeTempFolder(const std::string &prefix)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw FbError("cannot create a temporary folder " + pattern);
    return pattern;
}

namespace {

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
    // These are bare pointers into the strings of env, so they are collected only after the last
    // push_back; a later one could move the strings and leave the pointers dangling.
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
    // With -bail isql stops at the first failing statement and exits with a non-zero code, so a
    // single bad declaration ends up here. Death by a signal counts as failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw FbError("isql-fb failed on " + scriptPath);
}

} // namespace

FbSession CreateUdfDatabase(const std::string &database, const FbLogin &login, const std::string &charset)
{
    const std::string folder = MakeTempFolder("velmora-udf-script");
    const std::string script = folder + "/create.sql";
    std::ofstream(script) << "SET SQL DIALECT 3;\n"
                          << "CREATE DATABASE '" << database << "' DEFAULT CHARACTER SET " << charset << ";\n"
                          << "INPUT '" << CRLUDF_SCRIPT_PATH << "';\n"
                          << "COMMIT;\n";
    // The script folder goes on both paths, and the error from isql still reaches the caller.
    try {
        RunIsql(script, login);
    } catch (...) {
        std::filesystem::remove_all(folder);
        throw;
    }
    std::filesystem::remove_all(folder);
    return FbSession::Attach(database, login);
}

} // namespace vel::udf
