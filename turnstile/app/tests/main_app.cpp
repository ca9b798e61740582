// The application object of the turnstile program tests.
#include <QCoreApplication>

namespace {
int argc = 1;
char arg0[] = "turnstile_app_tests";
char *argv[] = {arg0, nullptr};
QCoreApplication app(argc, argv);
} // namespace
