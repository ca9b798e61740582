#pragma once
// File systems by filer id: where script files and module files are read from.
// The empty id is the ordinary disk; a host registers others (a project's
// storage, say) under ids of its own.
#include <QIODevice>
#include <QString>
#include <memory>

namespace vel {

class TDCFileSystem {
public:
    virtual ~TDCFileSystem() = default;
    virtual bool FileExists(const QString &FileName) = 0;
    // A stream open for reading (others may read but not write); raises when the file cannot be opened.
    virtual std::unique_ptr<QIODevice> OpenFileRead(const QString &FileName) = 0;
};

// The registry keeps a shared reference; a file system in use stays alive after unregistering.
void RegisterFileSystem(const QString &FilerID, std::shared_ptr<TDCFileSystem> FileSystem);
void UnregisterFileSystem(const QString &FilerID);
// The disk for the empty id; EFOpenError naming the id when none is registered under it.
std::shared_ptr<TDCFileSystem> GetFileSystem(const QString &FilerID);

} // namespace vel
