#pragma once
// Helpers of the application tests: files and a fresh set of globals per test.
#include "project/app/KRApp.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vel::test {

inline QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline void WriteText(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Re-runs the unit's initialisation against a private settings store and trace file,
// and restores the process's own at the end.
class AppFixture : public ::testing::Test {
protected:
    void Restart(const QString &executable = {})
    {
        KRAppFinalize();
        KRAppInitialize({{FDir.filePath("user"), FDir.filePath("machine")},
                         executable.isEmpty() ? FDir.filePath("bin/velmora") : executable,
                         FDir.filePath("krlog.txt")});
    }
    void SetUp() override
    {
        QDir().mkpath(FDir.filePath("bin"));
        Restart();
    }
    void TearDown() override
    {
        PackageLoader->UnRegisterPackages();
        KRAppFinalize();
        KRAppInitialize(TKRAppEnvironment::FromProcess());
    }
    QString Path(const QString &name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

} // namespace vel::test
