// The file systems scripts and modules are read from, by filer id.
#include "engine/scripter/FileSystems.h"
#include "platform/rtl/SysUtils.h"
#include <QFile>
#include <QHash>
#include <mutex>

namespace vel {

namespace {

// Finds the file system for a filer id: the disk for the empty id, otherwise whatever was
// registered under the lower-cased id. One lock guards the table, and lookups hand out shared
// references, so removing an entry does not take it from a caller still using it.
class TDiskFileSystem : public TDCFileSystem {
public:
    bool FileExists(const QString &FileName) override { return vel::FileExists(FileName); }
    std::unique_ptr<QIODevice> OpenFileRead(const QString &FileName) override
    {
        auto file = std::make_unique<QFile>(FileName);
        if (!file->open(QIODevice::ReadOnly))
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file->errorString()));
        return file;
    }
};

struct TFileSystems {
    std::mutex Lock;
    QHash<QString, std::shared_ptr<TDCFileSystem>> ById;  // lower-case ids
};

TFileSystems &Systems()
{
    static TFileSystems systems;
    return systems;
}

} // namespace

void RegisterFileSystem(const QString &FilerID, std::shared_ptr<TDCFileSystem> FileSystem)
{
    std::lock_guard lock(Systems().Lock);
    // Registering an id again, in whatever case, replaces the earlier file system.
    Systems().ById.insert(FilerID.toLower(), std::move(FileSystem));
}

void UnregisterFileSystem(const QString &FilerID)
{
    std::lock_guard lock(Systems().Lock);
    Systems().ById.remove(FilerID.toLower());
}

std::shared_ptr<TDCFileSystem> GetFileSystem(const QString &FilerID)
{
    // Answered before the table is consulted, so an entry registered under the empty id is never
    // returned.
    if (FilerID.isEmpty()) {
        static const auto disk = std::make_shared<TDiskFileSystem>();
        return disk;
    }
    std::lock_guard lock(Systems().Lock);
    // The reference is copied while the lock is held; an unknown id gives a null one, which raises
    // below.
    auto fs = Systems().ById.value(FilerID.toLower());
    if (!fs)
        throw EFOpenError(QStringLiteral("No file system is registered under \"%1\"").arg(FilerID));
    return fs;
}

} // namespace vel
