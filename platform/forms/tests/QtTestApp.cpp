// One QApplication for every test of the program.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Static because QApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "forms_tests";
        static char *argv[] = {name, nullptr};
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

// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// environment and deletes it.
const auto *const Registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
