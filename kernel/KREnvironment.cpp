#include "kernel/KREnvironment.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace vel {
namespace {

// The running executable even before (or without) a Qt application object.
QString RunningExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace

bool IsUnderDesignTool()
{
    return false;
}

bool IsIDEExecutable(const QString &ExecutablePath)
{
    QString name = QFileInfo(ExecutablePath).fileName().toUpper();
    if (name.endsWith(QLatin1String(".EXE")))
        name.chop(4);
    return name == QLatin1String("VELMORAIDE") || name == QLatin1String("QUENTAIDE");
}

bool IsIDERunning()
{
    return IsUnderDesignTool() || IsIDEExecutable(RunningExecutable());
}

} // namespace vel
