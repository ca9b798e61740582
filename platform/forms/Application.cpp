#include <QCoreApplication>
#include <QString>
namespace vel {
QString ApplicationTitle() { return QCoreApplication::applicationName(); }
}
