// Whether the development environment is the running program.
#include "kernel/KREnvironment.h"
#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(IsIDERunning, ExecutableNamesWithoutRegardToCaseOrExtension)
{
    const struct {
        const char *Path;
        bool IDE;
    } cases[] = {
        {"/opt/velmora/bin/velmoraide", true},
        {"/opt/velmora/bin/VelmoraIDE.exe", true},
        {"C:/Velmora/Bin/VELMORAIDE.EXE", true},
        {"quentaide", true},
        {"/usr/bin/QuentaIDE.Exe", true},
        {"/opt/velmora/bin/velmora", false},
        {"/opt/velmora/bin/velmoraide2", false},
        {"/velmoraide/bin/velmora", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsIDEExecutable(QString::fromUtf8(c.Path)), c.IDE) << c.Path;
}

TEST(IsIDERunning, TheTestProgramIsNotTheEnvironment)
{
    EXPECT_FALSE(IsUnderDesignTool());
    EXPECT_FALSE(IsIDERunning());
}

} // namespace
} // namespace vel
