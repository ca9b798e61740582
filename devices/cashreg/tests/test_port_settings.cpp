// Where COM<n> lives and how long a read waits: environment, then configuration file, then
// the defaults.
#include "devices/cashreg/PortSettings.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vel::test {
namespace {

class PortSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side from sharing a file.
        Config = "/tmp/h10-cashreg-" + std::to_string(getpid()) + ".conf";
        // Has a comment line, blanks around a name and its value, and a lower-case name, all of
        // which the reader must accept.
        std::ofstream(Config) << "# printer lines\n COM2 = /dev/ttyUSB0 \ncom3=/dev/ttyACM1\nReadTimeoutMs=40\n";
        setenv("CASHREG_CONFIG", Config.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("CASHREG_CONFIG");
        unsetenv("CASHREG_COM2");
        unsetenv("CASHREG_READ_TIMEOUT_MS");
        std::remove(Config.c_str());
    }
    std::string Config;
};

// COM numbers start at 1 and ttyS at 0, so COM12 becomes ttyS11. Numbers below 1 give an empty
// path. COM2 is in the file, and the variable set later wins over it.
TEST_F(PortSettingsTest, PortNamesComeFromTheEnvironmentTheFileOrTheDefault)
{
    EXPECT_EQ(cashreg::PortDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(cashreg::PortDevicePath(2), "/dev/ttyUSB0");
    EXPECT_EQ(cashreg::PortDevicePath(3), "/dev/ttyACM1");
    EXPECT_EQ(cashreg::PortDevicePath(12), "/dev/ttyS11");
    EXPECT_EQ(cashreg::PortDevicePath(0), "");
    EXPECT_EQ(cashreg::PortDevicePath(-4), "");
    setenv("CASHREG_COM2", "/dev/pts/9", 1);
    EXPECT_EQ(cashreg::PortDevicePath(2), "/dev/pts/9");
}

TEST_F(PortSettingsTest, ReadTimeoutTakesOnlyASensibleNumber)
{
    EXPECT_EQ(cashreg::ReadTimeoutMs(), 40);
    // An empty variable counts as unset, so the file's 40 applies. A bad value, such as "12ms"
    // with its trailing letters, gives the default 130 and does not fall back to the file.
    struct Case {
        const char *Value;
        int Ms;
    } cases[] = {{"15", 15}, {"0", 130}, {"-3", 130}, {"12ms", 130}, {"", 40}, {"999999", 130}};
    for (const Case &c : cases) {
        setenv("CASHREG_READ_TIMEOUT_MS", c.Value, 1);
        EXPECT_EQ(cashreg::ReadTimeoutMs(), c.Ms) << c.Value;
    }
    unsetenv("CASHREG_READ_TIMEOUT_MS");
    unsetenv("CASHREG_CONFIG");
    // A configuration file that cannot be opened is no error; the default is used.
    setenv("CASHREG_CONFIG", "/nonexistent/cashreg.conf", 1);
    EXPECT_EQ(cashreg::ReadTimeoutMs(), cashreg::DefaultReadTimeoutMs);
}

} // namespace
} // namespace vel::test
