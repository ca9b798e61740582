#pragma once
// Storage utilities of the project file: opening and creating the file, its root class id,
// and renaming, deleting, moving or copying an element some levels down a storage.
#include "platform/storage/Storage.h"
#include <QString>

namespace vel {

// Opens the file read-write with exclusive sharing, falling back to read-only.
HRESULT OpenRootStorage(const QString &FileName, ComPtr<IStorage> &Storage);
// Creates the file, replacing an existing one, read-write, exclusive.
HRESULT CreateRootStorage(const QString &FileName, ComPtr<IStorage> &Storage);
// The class id of the file's root storage; raises EOleSysError with the status (and the
// file name) when the file cannot be opened.
CLSID GetRootGUID(const QString &FileName);

// Path: "\"-separated sub-storage names below Storage (empty: Storage itself).
// Renames OldName in the storage at Path; a storage that cannot be opened ends it quietly
// and the rename's own status is ignored.
void Rename(IStorage *Storage, const QString &Path, const QString &OldName, const QString &NewName);
// Destroys Name in the storage at Path; a storage that cannot be opened raises.
void Delete(IStorage *Storage, const QString &Path, const QString &Name);
// Moves (MoveIt) or copies Name from the storage at SourcePath into the one at DestPath as
// NewName; raises on failure. The common head of the two paths is opened once.
void Move(IStorage *Storage, const QString &SourcePath, const QString &DestPath, const QString &Name,
          const QString &NewName, bool MoveIt);

} // namespace vel
