// One QApplication for every test of the program; its command line carries switches
// that the command-line routines look for.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 5;
        static char a0[] = "kernel_tests", a1[] = "-user", a2[] = "ivan", a3[] = "/DB", a4[] = "x.fdb";
        static char *argv[] = {a0, a1, a2, a3, a4, nullptr};
        if (!QApplication::instance())
            FApp = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

private:
    QApplication *FApp = nullptr;
};

const auto *const Registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
