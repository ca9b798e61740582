// The application object of the turnstile program tests.
#include <QApplication>

namespace {
int argc = 1;
char arg0[] = "turnstile_desk_tests";
char *argv[] = {arg0, nullptr};
QApplication app(argc, argv); // the desk window is built (offscreen)
} // namespace
