#pragma once
// The environment of a program run nobody watches, kept in a folder of the test's own.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace vel::test {

// A headless run whose data, settings, logs and runtime folder (for the debug sockets, made
// here, private as a runtime folder must be) are all in Dir.
inline QProcessEnvironment HeadlessEnv(const QTemporaryDir &Dir)
{
    QDir().mkpath(Dir.filePath("run"));
    QFile::setPermissions(Dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELMORA_DIALOGS", "headless");
    env.insert("XDG_DATA_HOME", Dir.filePath("share"));
    env.insert("XDG_CONFIG_HOME", Dir.filePath("config"));
    env.insert("VELMORA_LOG_DIR", Dir.path());
    env.insert("XDG_RUNTIME_DIR", Dir.filePath("run"));
    return env;
}

} // namespace vel::test
