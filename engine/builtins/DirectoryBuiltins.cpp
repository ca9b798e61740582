// Directories: ChDir, GetDir, MkDir, RmDir. Failures are not the script's to see.
#include "engine/builtins/BuiltinTable.h"
#include <QDir>

namespace vel {
namespace {

void ChDirRoutine(const QString &Dir) { QDir::setCurrent(Dir); }
// One file tree here: every drive number gives the current directory.
void GetDirRoutine(quint8, QString &Dir) { Dir = QDir::toNativeSeparators(QDir::currentPath()); }
void MkDirRoutine(const QString &Dir) { QDir().mkdir(Dir); }
void RmDirRoutine(const QString &Dir) { QDir().rmdir(Dir); }

} // namespace

void RegisterDirectoryBuiltins(TBuiltinTable &T)
{
    T.Proc<&ChDirRoutine>(QStringLiteral("ChDir"));
    T.Proc<&GetDirRoutine>(QStringLiteral("GetDir"));
    T.Proc<&MkDirRoutine>(QStringLiteral("MkDir"));
    T.Proc<&RmDirRoutine>(QStringLiteral("RmDir"));
}

} // namespace vel
