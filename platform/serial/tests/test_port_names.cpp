// Port names as settings and forms store them: COM<n> found where the machine's settings say,
// other names used as they stand, and a port component opened by its COM name.
#include "platform/serial/ComPort.h"
#include "platform/serial/SerialPortNames.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

const char *const Variables[] = {"VELMORA_COM3", "CASHREG_COM3", "VELMORA_SERIAL_CONFIG", "CASHREG_CONFIG",
                                 "VELMORA_COM7"};

// The environment of one case, cleared again after it.
struct Environment {
    explicit Environment(std::initializer_list<std::pair<const char *, std::string>> values)
    {
        for (const char *name : Variables)
            unsetenv(name);
        for (const auto &[name, value] : values)
            setenv(name, value.c_str(), 1);
        // Never the machine's own files.
        if (!std::getenv("VELMORA_SERIAL_CONFIG"))
            setenv("VELMORA_SERIAL_CONFIG", "/nonexistent/serial.conf", 1);
        if (!std::getenv("CASHREG_CONFIG"))
            setenv("CASHREG_CONFIG", "/nonexistent/cashreg.conf", 1);
    }
    ~Environment()
    {
        for (const char *name : Variables)
            unsetenv(name);
    }
};

} // namespace

TEST(SerialPortNames, ComNamesAreFoundWhereTheMachineSaysOthersStand)
{
    QTemporaryDir dir;
    const std::string serial = dir.filePath("serial.conf").toStdString();
    const std::string cashreg = dir.filePath("cashreg.conf").toStdString();
    std::ofstream(serial) << "# the site's ports\n COM4 = /dev/ttyUSB4 \ncom6=\n";
    std::ofstream(cashreg) << "COM4=/dev/ttyACM0\nCOM5=/dev/ttyACM5\nReadTimeoutMs=40\n";
    const Environment files({{"VELMORA_SERIAL_CONFIG", serial}, {"CASHREG_CONFIG", cashreg}});
    struct Case {
        const char *Name;
        const char *Device;
    } const cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"COM1", "/dev/ttyS0"},
        {"com12", "/dev/ttyS11"},
        {"\\\\.\\COM10", "/dev/ttyS9"},
        {"COM2:", "/dev/ttyS1"},
        {"COM4", "/dev/ttyUSB4"},
        {"COM5", "/dev/ttyACM5"},
        {"COM6", "/dev/ttyS5"},
        {"COM0", "COM0"},
        {"COMX", "COMX"},
        {"COM1X", "COM1X"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vel::SerialDevicePath(c.Name), c.Device) << c.Name;
    EXPECT_EQ(vel::ComPortDevice(0), "");
}

TEST(SerialPortNames, TheEnvironmentComesFirst)
{
    {
        const Environment env({{"CASHREG_COM3", "/dev/pts/8"}});
        EXPECT_EQ(vel::SerialDevicePath("COM3"), "/dev/pts/8");
    }
    const Environment env({{"VELMORA_COM3", "/dev/pts/9"}, {"CASHREG_COM3", "/dev/pts/8"}});
    EXPECT_EQ(vel::SerialDevicePath("COM3"), "/dev/pts/9");
}

// A port component stored as "COM7" opens the device COM7 stands for and keeps its name.
TEST(SerialPortNames, APortNamedComOpensItsDevice)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const Environment env({{"VELMORA_COM7", name}});
    vel::TComPort port;
    port.SetPort(QStringLiteral("COM7"));
    ASSERT_NO_THROW(port.Open());
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.Port(), "COM7");
    port.WriteStr("$001AGO");
    char got[16] = {};
    fcntl(master, F_SETFL, O_NONBLOCK);
    ssize_t n = -1;
    for (QDeadlineTimer wait(3000); n <= 0 && !wait.hasExpired();) {
        QCoreApplication::processEvents();
        n = read(master, got, sizeof got - 1);
    }
    EXPECT_STREQ(got, "$001AGO");
    port.Close();

    // Where COM7 is not there, the error says where it was looked for.
    setenv("VELMORA_COM7", "/nonexistent/ttyX", 1);
    try {
        port.Open();
        ADD_FAILURE() << "opened a port that is not there";
    } catch (const vel::Exception &e) {
        EXPECT_TRUE(e.Message().startsWith("COM7 (/nonexistent/ttyX): ")) << e.Message().toStdString();
    }
    close(slave);
    close(master);
}
