// One QApplication for every test of a program (vel_add_tests QT_APP): made before the
// first test, offscreen unless the run names a platform, and deleted after the last one,
// so that nothing of it is left for the leak check. VEL_QT_TEST_ARGS adds switches to its
// command line for tests of the routines that read it.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static char *argv[] = {const_cast<char *>(VEL_QT_TEST_PROGRAM), VEL_QT_TEST_ARGS nullptr};
        static int argc = int(std::size(argv)) - 1;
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
